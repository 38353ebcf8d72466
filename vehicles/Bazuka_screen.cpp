/*
 * Funnels the four display operations through Show, so the picture and the animation bool change
 * in the same call. Start fills mesh, which Show dereferences, so Start has to run before the
 * first of them. The Animator in goal is looked up anew on each call and may be absent.
 */
#include "vehicles/Bazuka_screen.h"

#include "platform/animation/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

void Bazuka_screen::Describe(TypeBuilder<Bazuka_screen>& t) {
    t.Field("goal", &Bazuka_screen::goal, "the screen's Animator, which receives the bool \"Shot\"");
    t.Field("mesh", &Bazuka_screen::mesh, "set at start to the MeshRenderer of the screen's own object");
    t.Field("screen_tab1", &Bazuka_screen::screen_tab1, "the picture shown while searching (and idle)");
    t.Field("screen_tab2", &Bazuka_screen::screen_tab2, "the picture shown while locked on");
    t.Field("screen_tab3", &Bazuka_screen::screen_tab3, "the picture shown in the frame of a shot");
    t.Field("screen_tab4", &Bazuka_screen::screen_tab4, "the picture shown while reloading");
    t.Op("_Search", &Bazuka_screen::_Search);
    t.Op("_Target", &Bazuka_screen::_Target);
    t.Op("_Shot", &Bazuka_screen::_Shot);
    t.Op("_Off", &Bazuka_screen::_Off);
}

void Bazuka_screen::Start() { mesh = &RequireComponent<MeshRenderer>(gameObject()); }

void Bazuka_screen::_Search() { Show(screen_tab1, false); }
void Bazuka_screen::_Target() { Show(screen_tab2, false); }
// The one operation that passes true; the next call of any of the other three sets the bool back
// to false.
void Bazuka_screen::_Shot() { Show(screen_tab3, true); }
void Bazuka_screen::_Off() { Show(screen_tab4, false); }

void Bazuka_screen::Show(const Asset<Material>& picture, bool shot) {
    mesh->SetMaterial(picture);
    // A screen without an animation shows the pictures only: the weapon and the crash that
    // drive it must not stop at a missing flash.
    if (Animator* flash = goal.TryGet()) flash->SetBool("Shot", shot);
}

}  // namespace vr

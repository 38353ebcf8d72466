#pragma once
// The bazooka's screen (its object tagged "Bazuka_screen"): shows what the weapon is doing by
// swapping its renderer's picture and setting the animation bool "Shot" of `goal`:
//
//     _Search   screen_tab1, Shot false     searching (and idle)
//     _Target   screen_tab2, Shot false     locked on
//     _Shot     screen_tab3, Shot true      the frame of a shot
//     _Off      screen_tab4, Shot false     reloading
//
// The renderer is the MeshRenderer on its own object, taken at start. Without an Animator in
// `goal` only the pictures change.

#include "platform/render/Material.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Animator;
class MeshRenderer;

class Bazuka_screen : public Component {
    VR_COMPONENT(Bazuka_screen)
public:
    Ref<Animator> goal;                 // receives the bool "Shot"; may be empty
    Ref<MeshRenderer> mesh;             // the screen's renderer, taken from its own object at start
    Asset<Material> screen_tab1;        // searching
    Asset<Material> screen_tab2;        // locked on
    Asset<Material> screen_tab3;        // shot
    Asset<Material> screen_tab4;        // off (reloading)

    void _Search();
    void _Target();
    void _Shot();
    void _Off();

    void Start() override;

private:
    void Show(const Asset<Material>& picture, bool shot);
};

}  // namespace vr

/*
 * Picks one page at start from the stored scene name, hiding the candidates first and switching on
 * the winner last, so that a page listed twice still ends up shown.
 */
#include "flow/ChosenScenePage.h"

#include "platform/scene/Engine.h"

namespace vr {

void ChosenScenePage::Describe(TypeBuilder<ChosenScenePage>& t) {
    t.Field("pages", &ChosenScenePage::pages, "one page per scene, each named after its scene; the chosen one shows");
    t.Field("otherwise", &ChosenScenePage::otherwise, "the page shown when no page is named after the chosen scene");
}

void ChosenScenePage::Start() {
    Settings& settings = engine().settings();
    const std::string chosen = settings.HasKey("NeedScene") ? settings.GetString("NeedScene") : "";
    GameObject* shown = nullptr;
    for (const Ref<GameObject>& page : pages) {
        GameObject* object = page.TryGet();
        if (!object) continue;
        object->SetActive(false);
        // The first match wins, but the loop runs on so that later pages are hidden too.
        if (!shown && !chosen.empty() && object->name == chosen) shown = object;
    }
    if (GameObject* fallback = otherwise.TryGet()) {
        // `otherwise` may also be the matched page; line order matters here, as the final
        // SetActive(true) undoes this hiding.
        fallback->SetActive(false);
        if (!shown) shown = fallback;
    }
    if (shown) shown->SetActive(true);
}

}  // namespace vr

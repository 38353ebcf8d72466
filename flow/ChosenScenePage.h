#pragma once
// Shows the page of the scene the player chose: when it starts it hides every page of `pages`
// and `otherwise`, then shows the page whose object is named like the scene stored under
// "NeedScene" (LoadScene.Load stores it), or `otherwise` when no page is named so or nothing has
// been chosen yet. The briefing uses it to brief the chosen mission:
//
//     {"type": "ChosenScenePage", "fields": {"pages": ["Orders/ActionScene", "Orders/ActionScene2"],
//                                            "otherwise": "Orders/ActionScene"}}
//
// Names are compared exactly. Empty entries are skipped; with no page to show nothing is shown.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class ChosenScenePage : public Component {
    VR_COMPONENT(ChosenScenePage)
public:
    std::vector<Ref<GameObject>> pages;  // one page per scene, each named after its scene
    Ref<GameObject> otherwise;           // shown when no page is named after the chosen scene

    void Start() override;
};

}  // namespace vr

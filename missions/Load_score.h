#pragma once
// A results display: shows the stored ints "Point" and "Destruction_point" (0 when absent)
// behind "Point: " and "Destruction: " when it starts.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Load_score : public Component {
    VR_COMPONENT(Load_score)
public:
    Ref<GameObject> PT_TextBox;  // 3D text for the points
    Ref<GameObject> D_TextBox;   // 3D text for the destruction count

    int Point = 0;               // read at start
    int Destruction_point = 0;   // read at start

    void Start() override;
};

}  // namespace vr

#pragma once
// A 3D text in the scene: `text` (UTF-8, several lines with '\n', Cyrillic included) drawn on the
// object's XY plane, facing -Z, in `color`. Each line is `characterSize` metres high; the anchor
// says which point of the text block sits at the object's origin.
//
//     hpMesh->GetComponent<TextMesh>()->text = "HP: " + std::to_string(HP);

#include <string>

#include "platform/render/Font.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

// Where a text block sits relative to its origin (shared by 3D texts and overlay labels).
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                        LowerLeft, LowerCenter, LowerRight };
// How the lines of a block line up with each other.
enum class TextAlignment { Left, Center, Right };

class TextMesh : public Component {
    VR_COMPONENT(TextMesh)
public:
    std::string text;
    Color color;
    float characterSize = 0.1f;  // metres per line
    float lineSpacing = 1;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    Asset<Font> font;            // empty: DejaVu Sans

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace vr

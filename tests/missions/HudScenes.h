#pragma once
// The head-up display object tagged "UI" with its three texts, an end screen (camera off,
// message and count texts) and a helicopter "Verto", for the mission tests.

#include <string>

namespace vr::test {

inline std::string HudObjects(const std::string& hudFields = "") {
    return R"({"name": "UI", "tag": "UI", "components": [
        {"type": "AudioSource", "fields": {"playOnAwake": false}},
        {"type": "_UI", "fields": {"HP_mesh": "UI/HP", "PT_TextBox": "UI/Points", "D_TextBox": "UI/Destruction",
          "UI_canvas": "UI", "Verto": "Verto", "TheEndDotCamera": "EndCamera",
          "StringValue": "End/Message", "D_point": "End/Destruction", "P_point": "End/Points")" +
           hudFields + R"(}}],
       "children": [
         {"name": "HP", "components": [{"type": "TextMesh"}]},
         {"name": "Points", "components": [{"type": "TextMesh", "fields": {"text": "Point: 0"}}]},
         {"name": "Destruction", "components": [{"type": "TextMesh", "fields": {"text": "Destruction: 0"}}]}]},
      {"name": "EndCamera", "components": [{"type": "Camera", "enabled": false, "fields": {"depth": 5}}]},
      {"name": "End", "children": [
         {"name": "Message", "components": [{"type": "TextMesh"}]},
         {"name": "Destruction", "components": [{"type": "TextMesh"}]},
         {"name": "Points", "components": [{"type": "TextMesh"}]}]},
      {"name": "Verto"})";
}

}  // namespace vr::test

/*
 * Reads two stored counts once at start and writes them to their 3D texts.
 */
#include "missions/Load_score.h"

#include <string>

#include "missions/HudText.h"
#include "platform/scene/Engine.h"

namespace vr {

void Load_score::Describe(TypeBuilder<Load_score>& t) {
    t.Field("PT_TextBox", &Load_score::PT_TextBox, "object with the 3D text that shows the stored \"Point\"");
    t.Field("D_TextBox", &Load_score::D_TextBox, "object with the 3D text that shows the stored \"Destruction_point\"");
}

void Load_score::Start() {
    const Settings& settings = engine().settings();
    Point = settings.HasKey("Point") ? settings.GetInt("Point") : 0;
    ShowText(PT_TextBox, "Point: " + std::to_string(Point));
    // Reached only if the point text could be written: ShowText throws on a missing object, and
    // the destruction count then stays 0.
    Destruction_point = settings.HasKey("Destruction_point") ? settings.GetInt("Destruction_point") : 0;
    ShowText(D_TextBox, "Destruction: " + std::to_string(Destruction_point));
}

}  // namespace vr

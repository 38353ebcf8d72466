/*
 * Keeps the chosen difficulty both in the component and in the stored settings, writing the two
 * together so that the menu's value and the one later scenes read agree.
 */
#include "progress/Difficulty.h"

#include "platform/scene/Engine.h"

namespace vr {

void Difficulty::Describe(TypeBuilder<Difficulty>& t) {
    t.Field("difficulty", &Difficulty::difficulty, "the level set last, a health multiplier (smaller is harder); 1 after start");
    t.Op("SetDifficulty", &Difficulty::SetDifficulty);
}

void Difficulty::Start() {
    difficulty = 1;
    engine().settings().SetFloat("Difficulty", 1);
}

void Difficulty::SetDifficulty(float value) {
    difficulty = value;
    engine().settings().SetFloat("Difficulty", value);
    engine().log.Write("Click Difficulty");
}

}  // namespace vr

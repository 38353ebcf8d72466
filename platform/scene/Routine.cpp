/*
 * Keeps the one game time that WaitSeconds counts from.
 */
#include "platform/scene/Routine.h"

namespace vr {

namespace {
double g_routineClock = 0;
}

double RoutineClock() { return g_routineClock; }
void SetRoutineClock(double now) { g_routineClock = now; }

}  // namespace vr

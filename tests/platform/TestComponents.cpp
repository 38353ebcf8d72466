#include "tests/platform/TestComponents.h"

namespace vr::test {

Routine Recorder::Steps() {
    Note("RoutineBegin");
    co_await NextFrame();
    Note("RoutineNextFrame");
    co_await WaitSeconds(1.0f);
    Note("RoutineAfterSecond");
}

void Recorder::Describe(TypeBuilder<Recorder>& t) {
    t.Field("calls", &Recorder::calls);
    t.Op("Ping", &Recorder::Ping);
}

void Everything::Describe(TypeBuilder<Everything>& t) {
    t.Enum<Mode>("Mode", {{"Idle", Mode::Idle}, {"Chase", Mode::Chase}, {"Flee", Mode::Flee}});
    t.Field("flag", &Everything::flag);
    t.Field("count", &Everything::count);
    t.Field("speed", &Everything::speed);
    t.Field("label", &Everything::label);
    t.Field("offset", &Everything::offset);
    t.Field("tint", &Everything::tint);
    t.Field("mode", &Everything::mode);
    t.Field("weights", &Everything::weights);
    t.Field("target", &Everything::target);
    t.Field("recorder", &Everything::recorder);
    t.Field("points", &Everything::points);
    t.Field("onFire", &Everything::onFire);
    t.Op("SetInt", &Everything::SetInt);
    t.Op("SetFloat", &Everything::SetFloat);
    t.Op("SetBool", &Everything::SetBool);
    t.Op("SetString", &Everything::SetString);
    t.Op("SetObject", &Everything::SetObject);
    t.Op("Tick", &Everything::Tick);
    t.Op("Fire", &Everything::Fire);
}

void Spawner::Describe(TypeBuilder<Spawner>& t) {
    t.Field("prefab", &Spawner::prefab);
    t.Field("atFrame", &Spawner::atFrame);
}

void RegisterTestComponents() {
    Registry& r = Registry::Global();
    r.Add<Recorder>();
    r.Add<Everything>();
    r.Add<Spawner>();
}

}  // namespace vr::test

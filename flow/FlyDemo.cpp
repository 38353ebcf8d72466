#include "flow/FlyDemo.h"

#include <cmath>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace vr {

void FlyDemo::Describe(TypeBuilder<FlyDemo>& t) {
    t.Field("Speed", &FlyDemo::Speed, "time scale: one swing takes 2 pi x Speed seconds");
    t.Field("Height", &FlyDemo::Height, "amplitude of the swing along local z, local units");
    t.Field("t", &FlyDemo::t, "internal: the object that swings (its own, taken at start)");
    t.Field("time", &FlyDemo::time, "internal: seconds since the component started");
}

void FlyDemo::Start() { t = &gameObject(); }

void FlyDemo::Update() {
    time += engine().time.deltaTime;
    // Speed 0 would divide by zero and put the object at NaN; it holds still at +Height, where
    // every swing starts.
    const float phase = Speed != 0 ? time / Speed : 0;
    t->SetLocalPosition(Vec3(0, 0, Height * std::cos(phase)));
}

}  // namespace vr

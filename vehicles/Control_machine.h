#pragma once
// A machine's driver: once `Active_move` is set (by a Control_machine_active start trigger), it
// heads for the waypoints `dot1`, `dot2`, `dot3` in turn. Each frame it faces the current
// waypoint and covers the fraction `Speed` x frame time (clamped to 0..1) of its remaining
// distance to it, so it slows down as it nears it; when the waypoint's Control_machine_dot has
// been reached by any target, the next one is used from the next frame on. After the third it
// stops for good (`iter_target` 4). At start `Speed` becomes 1 and `iter_target` 1, whatever the
// designer set. A waypoint left empty (or gone) is passed over; one without a
// Control_machine_dot is driven to but never reached (said once in the log). The driver does
// not stop at a crash: a wreck that carries it is still moved.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Control_machine : public Component {
    VR_COMPONENT(Control_machine)
public:
    Ref<GameObject> dot1;      // the first waypoint (with a Control_machine_dot)
    Ref<GameObject> dot2;      // the second
    Ref<GameObject> dot3;      // the third
    float Speed = 0;           // fraction of the remaining distance covered per second; 1 at start
    int iter_target = 0;       // number of the current waypoint; 1 at start
    bool Active_move = false;  // the machine drives

    void Start() override;
    void Update() override;
};

}  // namespace vr

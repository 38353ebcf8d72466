#pragma once
// The health record shared by the player, the ground enemies and the destructible objects: the
// current health and the starting health, which is also the ceiling for healing. A plain value,
// owned by the component that creates it.

namespace vr {

class Hp {
public:
    // Current and starting health both `hp`.
    explicit Hp(float hp = 0.0f) : hp_(hp), startHp_(hp) {}

    // Takes `hp` damage; health never falls below 0. A negative amount raises health and is not
    // capped by the starting value.
    void SetDamage(float hp) { hp_ = hp_ - hp > 0.0f ? hp_ - hp : 0.0f; }
    // Heals `hp`; a sum at or above the starting health becomes exactly the starting health.
    void AddHp(float hp) {
        hp_ += hp;
        if (hp_ >= startHp_) hp_ = startHp_;
    }

    float GetHp() const { return hp_; }
    float GetStartHp() const { return startHp_; }

private:
    float hp_;
    float startHp_;
};

}  // namespace vr

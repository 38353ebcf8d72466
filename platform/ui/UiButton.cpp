/*
 * Presses a button once the gaze has rested on it for dwellTime. Each Update casts the gaze ray,
 * colours the face, then resets, waits or adds the frame's time to dwell_. A full dwell calls
 * Press, which fires onClick, and the gaze must then leave before time counts again.
 */
#include "platform/ui/UiButton.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/view/Gaze.h"

namespace vr {

void UiButton::Describe(TypeBuilder<UiButton>& t) {
    t.Field("onClick", &UiButton::onClick, "what a press does: the bindings run in order");
    t.Field("dwellTime", &UiButton::dwellTime, "seconds the gaze must rest on the button to press it");
    t.Field("gazeDistance", &UiButton::gazeDistance, "metres the gaze ray reaches for the button");
    t.Field("interactable", &UiButton::interactable, "false: the button ignores the gaze");
    t.Field("highlightColor", &UiButton::highlightColor, "colour of the button's face while the gaze rests on it");
    t.Op("Press", &UiButton::Press);
}

void UiButton::Press() {
    ++presses_;
    onClick.Fire();
}

bool UiButton::GazeRests() {
    GameObject* head = head_.TryGet();
    // The head is kept between frames and looked up again once it is gone or inactive.
    if (!head || !head->activeInHierarchy()) {
        head = FindHeadCamera(scene());
        head_ = head;
        if (!head) return false;
    }
    RaycastHit hit;
    if (!CastGaze(*head, hit, gazeDistance)) return false;
    const GameObject* met = hit.gameObject.TryGet();
    // A hit on a child counts too, so the button's face may be a separate object below it.
    return met && (met == &gameObject() || met->IsChildOf(&gameObject()));
}

void UiButton::Update() {
    gazed_ = interactable && GazeRests();
    // If the gaze is already there at the first update, it must leave first, or the button would
    // press itself.
    if (!looked_) {
        looked_ = true;
        waitForLeave_ = gazed_;
    }
    Highlight(gazed_);
    if (!gazed_) {
        dwell_ = 0;
        waitForLeave_ = false;
        return;
    }
    if (waitForLeave_) return;
    dwell_ += engine().time.deltaTime;
    // A little slack, so that ten frames of 0.1 s make the second they add up to.
    if (dwell_ + 1e-5f < dwellTime) {
        ShowGazeProgress(*head_, dwellTime > 0 ? dwell_ / dwellTime : 1);
        return;
    }
    // Set before Press, so that an OnDisable caused by a binding is not overwritten afterwards.
    dwell_ = 0;
    waitForLeave_ = true;
    Press();
}

void UiButton::OnDisable() {
    Highlight(false);
    gazed_ = false;
    dwell_ = 0;
    waitForLeave_ = false;
}

void UiButton::Highlight(bool on) {
    // Acts on changes only: a second pass while lit would save highlightColor as the face's own
    // colour.
    if (on == highlighted_) return;
    if (on) {
        face_ = gameObject().GetComponentInChildren<MeshRenderer>();
        if (MeshRenderer* face = face_.TryGet()) {
            faceColor_ = face->drawnMaterial().color;
            face->SetColor(highlightColor);
        }
    } else if (MeshRenderer* face = face_.TryGet()) {
        face->SetColor(faceColor_);
    }
    highlighted_ = on;
}

}  // namespace vr

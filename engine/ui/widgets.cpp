/*
 * Gives the UI components their behaviour: pointer events drive sliders, buttons and sticks, and
 * setters filter or compare values before storing them. A pressed widget keeps the id of the
 * pointer that pressed it and ignores others until it is let go, so a down must come before a drag
 * or an up counts. Canvases and focus groups join the UI system on enable and leave it on disable.
 * Slider values pass through normalize when stored, stick values through axis when read.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"

namespace nw {

// --- Canvas -----------------------------------------------------------------------------
void Canvas::describe(FieldTable<Canvas>& t) {
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("sortOrder", &Canvas::sortOrder);
}
void Canvas::onEnable() {
    // Without a UiSystem the canvas simply stays unregistered, and onDisable makes the same test.
    if (auto* ui = engine().system<UiSystem>()) ui->addCanvas(this);
}
void Canvas::onDisable() {
    if (auto* ui = engine().system<UiSystem>()) ui->removeCanvas(this);
}

// --- RectTransform ----------------------------------------------------------------------
void RectTransform::describe(FieldTable<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("sizeDelta", &RectTransform::sizeDelta);
}
// The anchored position has no storage of its own: it is the x and y of the transform's local
// position.
vec2 RectTransform::anchoredPosition() const {
    return vec2(transform().localPosition());
}
void RectTransform::setAnchoredPosition(vec2 p) {
    // Carries the old z over, so moving in the plane doesn't change depth.
    transform().setLocalPosition(vec3(p, transform().localPosition().z));
}

// --- Image ------------------------------------------------------------------------------
void Image::describe(FieldTable<Image>& t) {
    t.field("color", &Image::color_);
    t.field("sprite", &Image::sprite_);
    t.field("fillAmount", &Image::fillAmount_);
    t.field("fillMethod", &Image::fillMethod_);
    t.field("fillOrigin", &Image::fillOrigin_);
    t.field("fillClockwise", &Image::fillClockwise_);
    t.field("preserveAspect", &Image::preserveAspect_);
    t.field("raycastTarget", &Image::raycastTarget_);
}
// Checks again on reading, because the field table is given the member itself and not the setter.
float Image::fillAmount() const {
    return std::isnan(fillAmount_) ? 0.0f : clamp01(fillAmount_);
}
void Image::setFillAmount(float v) {
    fillAmount_ = std::isnan(v) ? 0.0f : clamp01(v);
}

// --- Text -------------------------------------------------------------------------------
void Text::describe(FieldTable<Text>& t) {
    t.field("text", &Text::text_);
    t.field("color", &Text::color_);
    t.field("fontSize", &Text::fontSize_);
    t.field("alignment", &Text::alignment_);
    t.field("wrap", &Text::wrap_);
    t.field("bold", &Text::bold_);
    t.field("shadow", &Text::shadow_);
}
void Text::setText(std::string_view s) {
    // Unchanged text returns before dirty_ is set, so setting the same string every frame marks
    // nothing for rework.
    if (s == text_) return;
    text_.assign(s.data(), s.size());
    dirty_ = true;
}
void Text::setFontSize(float s) {
    if (s == fontSize_) return;
    fontSize_ = s;
    dirty_ = true;
}
void Text::setAlignment(TextAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    dirty_ = true;
}

// --- Slider -----------------------------------------------------------------------------
void Slider::describe(FieldTable<Slider>& t) {
    t.field("minValue", &Slider::minValue_);
    t.field("maxValue", &Slider::maxValue_);
    t.field("value", &Slider::value_);
    t.field("wholeNumbers", &Slider::wholeNumbers_);
    t.field("interactable", &Slider::interactable_);
    t.field("onValueChanged", &Slider::onValueChanged_);
}
// Brings a value into the slider's range; every write to value_ in these methods goes through
// here.
float Slider::normalize(float v) const {
    // The bounds may be authored in reverse, and std::clamp needs the lower one first.
    const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    // Comparisons with NaN are all false, so clamping can't be relied on to remove it.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_) v = std::round(v);
    return v;
}
void Slider::setValueWithoutNotify(float v) {
    value_ = normalize(v);
}
// Compares after normalizing, so dragging past an end or within one whole-number step notifies
// nobody.
void Slider::setValue(float v) {
    const float n = normalize(v);
    if (n == value_) return;
    // Stored before the notification, so a handler that reads the slider sees the new value.
    value_ = n;
    onValueChanged_();
}
void Slider::step(int direction) {
    // A step is a twentieth of the range: 0 to 1 moves by 0.05.
    float d = (maxValue_ - minValue_) / 20.0f;
    // Whole-number sliders move by at least 1, or rounding could undo the step: 0 to 10 gives 0.5,
    // raised to 1, and 0 to 100 gives 5.
    if (wholeNumbers_) d = std::max(1.0f, std::round(std::fabs(d)));
    if (!interactable_) return;
    setValue(value_ + static_cast<float>(direction) * d);
}
// The signed span also serves reversed bounds: from 10 to 0, a value of 2.5 gives -7.5 / -10 =
// 0.75. Equal bounds give 0 instead of a division by zero.
float Slider::normalizedValue() const {
    const float span = maxValue_ - minValue_;
    return span == 0 ? 0.0f : clamp01((value_ - minValue_) / span);
}
void Slider::onEnable() {
    // Corrects a stored value that is out of range or fractional, without calling the handlers.
    value_ = normalize(value_);
}
void Slider::onDisable() {
    // Drops the held pointer, so a slider disabled in mid-drag can be pressed again later.
    pointer_.reset();
}
void Slider::onPointerDown(const PointerEvent& e) {
    if (!interactable_ || pointer_) return;
    // Must be set before pointerDrag, which ignores any pointer that isn't the held one. The value
    // then jumps to the pressed point.
    pointer_ = e.pointerId;
    pointerDrag(e);
}
void Slider::onPointerUp(const PointerEvent& e) {
    if (pointer_ != e.pointerId) return;
    // Applies the final position while the pointer is still held; after the reset this call would
    // do nothing.
    pointerDrag(e);
    pointer_.reset();
}
void Slider::pointerDrag(const PointerEvent& e) {
    if (pointer_ != e.pointerId || !isActiveAndEnabled()) return;
    // The handle's centre travels between the track's ends inset by the handle's radius.
    const UiRect& r = screenRect();
    // Capped at a quarter of the width, so at least half the track is left to travel even on a
    // short, tall slider.
    const float inset = std::min(r.size().y * 0.5f, r.size().x * 0.25f);
    const float span = r.size().x - 2 * inset;
    // On a track 200 wide and 40 high the inset is 20 and the span 160, so a touch 100 from the
    // left gives 80 / 160 = 0.5.
    const float t = span > 0 ? clamp01((e.position.x - r.min.x - inset) / span) : 0.0f;
    setValue(minValue_ + (maxValue_ - minValue_) * t);
}

// --- Button -----------------------------------------------------------------------------
void Button::describe(FieldTable<Button>& t) {
    t.field("onClick", &Button::onClick_);
    t.field("interactable", &Button::interactable_);
}
// A button with no Image on its object counts as visible; a disabled Image hides it from presses
// even while the button itself is enabled.
bool Button::visible() const {
    const Image* img = gameObject().getComponent<Image>();
    return isActiveAndEnabled() && (!img || img->enabled());
}
void Button::onPointerDown(const PointerEvent& e) {
    if (pointer_ || !interactable_ || !visible()) return;
    pointer_ = e.pointerId;
}
void Button::onPointerUp(const PointerEvent& e) {
    if (pointer_ != e.pointerId) return;
    // Let go before the tap test, so a release outside the button still frees it for the next
    // press.
    pointer_.reset();
    // A tap: released over the button, which is still shown and usable.
    if (interactable_ && visible() && screenRect().contains(e.position)) click();
}
// Calls the handlers in list order and checks nothing itself; onPointerUp does the checks for
// taps.
void Button::click() {
    for (const Handler& h : onClick_) h();
}

// --- FocusGroup -------------------------------------------------------------------------
void FocusGroup::describe(FieldTable<FocusGroup>& t) {
    t.field("first", &FocusGroup::first);
    t.field("cancel", &FocusGroup::cancel);
}
void FocusGroup::onEnable() {
    if (auto* ui = engine().system<UiSystem>()) ui->addFocusGroup(this);
}
void FocusGroup::onDisable() {
    if (auto* ui = engine().system<UiSystem>()) ui->removeFocusGroup(this);
}

// --- VirtualJoystick --------------------------------------------------------------------
void VirtualJoystick::describe(FieldTable<VirtualJoystick>& t) {
    t.field("knob", &VirtualJoystick::knob);
    t.field("range", &VirtualJoystick::range);
    t.field("snapX", &VirtualJoystick::snapX);
    t.field("snapY", &VirtualJoystick::snapY);
    t.field("axisOptions", &VirtualJoystick::axisOptions);
    t.field("deadZone", &VirtualJoystick::deadZone);
}
void VirtualJoystick::onPointerDown(const PointerEvent& e) {
    if (pointer_) return;  // a second finger on the stick is ignored
    pointer_ = e.pointerId;
    pointerDrag(e);
}
void VirtualJoystick::onPointerUp(const PointerEvent& e) {
    if (pointer_ == e.pointerId) release();
}
void VirtualJoystick::pointerDrag(const PointerEvent& e) {
    if (pointer_ != e.pointerId) return;
    // Falls back to 1 so that a canvas scale of zero can't be divided by.
    const float scale = canvasScale() > 0 ? canvasScale() : 1.0f;
    vec2 d = (e.position - screenRect().centre()) / scale;  // reference pixels
    // The locked axis is cleared before the length is taken, so sideways travel doesn't use up the
    // range.
    if (axisOptions == AxisOptions::Horizontal) d.y = 0;
    if (axisOptions == AxisOptions::Vertical) d.x = 0;
    const float r = range > 0 ? range : 1.0f;
    const float len = glm::length(d);
    // Shortens the offset to the range but keeps its direction: with range 100, (300, 400) has
    // length 500 and becomes (60, 80), so value_ is (0.6, 0.8).
    if (len > r) d *= r / len;
    if (knob) knob->setLocalPosition(vec3(d, knob->localPosition().z));
    value_ = d / r;
    // Only the value is zeroed in the dead zone; the knob has already moved and still follows the
    // finger.
    if (glm::length(value_) < deadZone) value_ = vec2(0);
}
// Centres the stick at once and keeps the knob's own z.
void VirtualJoystick::release() {
    pointer_.reset();
    value_ = vec2(0);
    if (knob) knob->setLocalPosition(vec3(0, 0, knob->localPosition().z));
}
float VirtualJoystick::axis(float v, bool snap) const {
    if (std::isnan(v)) return 0;
    v = std::clamp(v, -1.0f, 1.0f);
    // Snapping keeps only the sign, so 0.3 reads as 1 and -0.3 as -1; zero stays zero.
    if (snap) return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
    return v;
}
vec2 VirtualJoystick::liveValue() const {
    // A finger on the stick wins; otherwise a gamepad's left stick stands in for it while
    // the stick is on screen (the pause takes both away) and no screen has the pad.
    if (pointer_ || !isActiveAndEnabled() || engine().input().padNavigating()) return value_;
    return engine().input().padStick(true);
}
float VirtualJoystick::horizontal() const {
    const auto& o = engine().input().joystickOverride;
    // The axis lock is applied here too because the gamepad's stick doesn't pass through
    // pointerDrag. An override skips the lock, but is still clamped and snapped by axis.
    if (!o && axisOptions == AxisOptions::Vertical) return 0;
    return axis(o ? o->x : liveValue().x, snapX);
}
float VirtualJoystick::vertical() const {
    const auto& o = engine().input().joystickOverride;
    if (!o && axisOptions == AxisOptions::Horizontal) return 0;
    return axis(o ? o->y : liveValue().y, snapY);
}

}  // namespace nw

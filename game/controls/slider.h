#pragma once

#include "game/core/events.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

namespace zandor_interactive {

// The horizontal value control of the options: a rail in three pieces and a
// knob the player drags, keeping a value in a range and telling its owner of
// every change. Its owner forwards the mouse to it, draws it, ends drags (on
// mouse up and when the mouse leaves) and deletes it. The five pictures and
// the rail pieces' sizes are shared by every slider of the program.
class Slider
{
public:
    // Only the rectangle's left, top and right count: the slider is as tall
    // as its tallest rail piece.
    Slider(const QL50::str& name, QL50::TRect rect);
    Slider(const Slider&) = delete;
    Slider& operator=(const Slider&) = delete;
    ~Slider();

    // The knob's travel for the current rectangle and offset; the owner
    // calls it after moving the offset.
    void UpdateTravel();
    // Clamped into the range (NaN counts as the minimum, a minimum above the
    // maximum wins); tells the subscribers even when nothing changed.
    void SetValue(float value);
    void Draw();
    // A press on the knob starts a drag, any other press ends one.
    void OnMouseDown(const QL50::TPoint& point);
    // Hover, and while dragging the value under the mouse.
    void OnMouseMove(const QL50::TPoint& point);

    // The knob's centre for the value; meaningless for an empty range.
    float KnobX() const;

    // Frees the shared pictures; the next slider loads them again.
    static void ReleaseSharedImages();

    QL50::str name;
    bool enabled = true;
    bool visible = true;
    QL50::TRect rect;
    // The owner's place: added when drawing, taken off mouse points.
    QL50::TPoint offset;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float value = 0.0f;
    bool hover = false;
    bool dragging = false;
    float travelStart = 0.0f;
    float travelEnd = 0.0f;
    float travelLength = 0.0f;
    float alpha = 1.0f;
    // Fired with the slider (Slider*).
    Event Changed;

private:
    bool Contains(const QL50::TPoint& point) const;
    // A range to drag over: a non-empty value range and a positive travel.
    bool HasTravel() const { return minimum != maximum && travelLength > 0.0f; }
};

} // namespace zandor_interactive

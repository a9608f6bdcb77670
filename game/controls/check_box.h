#pragma once

#include "game/core/events.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <cstdint>

namespace zandor_interactive {

// The two-state switch of the dialogue contents: a picture that shows checked
// or not, lights up under the mouse and toggles on a press. Its owner
// forwards the mouse to it, draws it after its own items and deletes it. The
// four pictures are shared by every box of the program.
class CheckBox
{
public:
    // Only the rectangle's left and top count: the box is as large as its
    // unchecked picture, and empty when that picture is missing.
    CheckBox(const QL50::str& name, QL50::TRect rect);
    CheckBox(const CheckBox&) = delete;
    CheckBox& operator=(const CheckBox&) = delete;
    ~CheckBox();

    void Draw();
    // Hover follows the mouse while the box is enabled.
    void OnMouseMove(const QL50::TPoint& point);
    // Toggles and tells the subscribers when the press lands on an enabled,
    // visible box.
    void OnMouseDown(const QL50::TPoint& point);
    // Tells the subscribers even when the state stays as it was.
    void SetChecked(bool checked);

    // Frees the shared pictures; the next box loads them again.
    static void ReleaseSharedImages();

    QL50::str name;
    bool enabled = true;
    bool visible = true;
    QL50::TRect rect;
    // The owner's place: added when drawing, taken off mouse points.
    QL50::TPoint offset;
    int32_t width = 0;
    int32_t height = 0;
    // Writing it directly tells nobody.
    bool checked = false;
    bool hover = false;
    float alpha = 1.0f;
    // Fired with the box (CheckBox*).
    Event Changed;

private:
    bool Contains(const QL50::TPoint& point) const;
};

} // namespace zandor_interactive

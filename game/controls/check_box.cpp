/*
 * Implements a toggle drawn with one of four pictures that all boxes share. The constructor loads
 * the pictures not yet there and takes the box's size from the unchecked one. Mouse points and
 * drawing both apply the owner's offset, so the area that reacts is the area that shows.
 */
#include "game/controls/check_box.h"

#include "game/surfaces/image.h"

#include <array>
#include <memory>

namespace zandor_interactive {

using QL50::str;
using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;

namespace {

// The order must match kFaceFiles, which is indexed by these values.
enum Face
{
    kUnchecked,
    kUncheckedHover,
    kChecked,
    kCheckedHover,
    kFaceCount
};

constexpr const char* kFaceFiles[kFaceCount] = {
    "gui/controls/checkbox/images/checkbox_pr_normal.png",
    "gui/controls/checkbox/images/checkbox_pr_normalmo.png",
    "gui/controls/checkbox/images/checkbox_pr_checked.png",
    "gui/controls/checkbox/images/checkbox_pr_checkedmo.png",
};

std::array<std::unique_ptr<Image>, kFaceCount>& Faces()
{
    static std::array<std::unique_ptr<Image>, kFaceCount> faces;
    return faces;
}

} // namespace

CheckBox::CheckBox(const str& boxName, TRect area) : name(boxName), rect(area)
{
    for (int face = 0; face < kFaceCount; ++face)
        if (!Faces()[size_t(face)])
            Faces()[size_t(face)] = std::make_unique<Image>(kFaceFiles[face], "");
    // A missing picture has been logged by the asset layer; its size of 0
    // leaves the box empty, so it takes no press.
    const TVec2 size = Faces()[kUnchecked]->GetSize();
    width = int32_t(size.x);
    height = int32_t(size.y);
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

CheckBox::~CheckBox() = default;

void CheckBox::ReleaseSharedImages()
{
    for (std::unique_ptr<Image>& face : Faces())
        face.reset();
}

bool CheckBox::Contains(const TPoint& point) const
{
    const int x = point.x - offset.x;
    const int y = point.y - offset.y;
    // Left and top belong to the box, right and bottom do not. With left 100, width 24 and offset
    // 50, x 173 becomes 123 and hits, while 174 becomes 124 and misses.
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

void CheckBox::Draw()
{
    if (!visible)
        return;
    Image* face =
        Faces()[size_t(checked ? (hover ? kCheckedHover : kChecked) : (hover ? kUncheckedHover : kUnchecked))]
            .get();
    // A box that outlives ReleaseSharedImages finds no picture here and draws nothing until
    // another box loads them.
    if (face == nullptr)
        return;
    // Drawing goes by the centre: left 100, offset 50 and width 24 give 162.
    const TVec2 centre(float(rect.left + offset.x) + float(width) / 2.0f,
                       float(rect.top + offset.y) + float(height) / 2.0f);
    face->DrawAtScaled(centre, 1.0f, alpha);
}

void CheckBox::OnMouseMove(const TPoint& point)
{
    if (enabled)
        hover = Contains(point);
}

void CheckBox::OnMouseDown(const TPoint& point)
{
    if (!enabled || !visible || !Contains(point))
        return;
    checked = !checked;
    FireParametric<CheckBox*>(Changed, this);
}

void CheckBox::SetChecked(bool state)
{
    checked = state;
    FireParametric<CheckBox*>(Changed, this);
}

} // namespace zandor_interactive

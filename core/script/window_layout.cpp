/*
 * Turns the x, y, w, h and align entries of a window table into the window's rectangle. Layout
 * runs LayoutAxis for the horizontal axis and then for the vertical one; LayoutAxis reads the
 * table and hands the numbers to AlignAxis, which decodes them against the parent's size. It is
 * built to run in two passes: a non-zero position or size already in the rectangle is kept, so the
 * second pass fills in what is still zero.
 */
#include "core/script/window.h"

#include "core/script/window_style.h"

namespace QL50 {

namespace {

// A coordinate of the encoding decoded against the parent's size P and the
// window's own size S.
int DecodePosition(int value, int size, int parentSize)
{
    if (value < TWindow::kCentred) {
        return value;
    }
    // The offset counts from the centred position: with a parent of 800 and a size of 200, 80010
    // gives 300 + 10 = 310.
    if (value < TWindow::kFarEdge) {
        return (parentSize - size) / 2 + (value - TWindow::kCentre);
    }
    return parentSize + (value - TWindow::kFar);
}

// A size that reaches out to the far edge.
void ResolveFarSize(int& position, int& size, int parentSize)
{
    if (position < TWindow::kCentred) {
        size = parentSize + (size - TWindow::kFar) - position;
    } else if (position >= TWindow::kFarEdge) {
        position = parentSize + (position - TWindow::kFar);
        size = parentSize + (size - TWindow::kFar) - position;
    } else {
        // Moving the centre costs size on both sides, so the edge it moves towards keeps half the
        // margin. Parent 800, centre offset 50 and margin -20 give position 110 and size 680,
        // ending at 790.
        const int centre = position - TWindow::kCentre;
        const int margin = size - TWindow::kFar;
        if (centre >= 0) {
            position = 2 * centre - margin / 2;
            size = margin - 2 * centre + parentSize;
        } else {
            position = -(margin / 2);
            size = margin + 2 * centre + parentSize;
        }
    }
}

} // namespace

void TWindow::AlignAxis(int& position, int& size, int parentSize, bool hasParent, bool centreAligned,
                        bool farAligned)
{
    if (position < kCentred || position >= kFarEdge) {
        if (centreAligned) {
            position -= size / 2;
        } else if (farAligned) {
            position -= size;
        }
        if ((centreAligned || farAligned) && size == 0) {
            return;
        }
    }
    if (!hasParent) {
        return;
    }
    if (size >= kFarEdge) {
        ResolveFarSize(position, size, parentSize);
    } else if (size < 0) {
        // A negative size makes the coordinate the far end: position 300 with size -100 becomes
        // position 200 with size 100.
        size = -size;
        if (size < kFarEdge) {
            position = DecodePosition(position, size, parentSize) - size;
        } else {
            // A far-edge size written negative reads as the positive one.
            ResolveFarSize(position, size, parentSize);
        }
    } else {
        position = DecodePosition(position, size, parentSize);
    }
}

void TWindow::LayoutAxis(const TWindowStyle& style, bool secondPass, bool vertical)
{
    const int currentPosition = vertical ? m_rect.top : m_rect.left;
    const int currentSize = vertical ? GetHeight() : GetWidth();
    int position = style.GetInt(vertical ? "y" : "x", 0);
    int size = style.GetInt(vertical ? "h" : "w", currentSize);
    int align = style.GetInt("align", -1);
    // -1 has all its bits set and would otherwise read as every alignment at once.
    if (align == -1) {
        align = 0;
    }
    const bool centreAligned = (align & (vertical ? 4 : 1)) != 0;
    const bool farAligned = (align & (vertical ? 8 : 2)) != 0;
    const bool relative = size < 0 || size >= kFarEdge || position >= kCentred || centreAligned || farAligned;
    const int parentSize =
        m_parent == nullptr ? 0 : (vertical ? m_parent->GetHeight() : m_parent->GetWidth());

    if (m_parent != nullptr && relative && parentSize == 0) {
        return;
    }
    // Without a size, a centred or aligned window waits for the second pass,
    // after its children may have sized it.
    if (!secondPass && size == 0 && (centreAligned || farAligned || position >= kCentred)) {
        return;
    }
    AlignAxis(position, size, parentSize, m_parent != nullptr, centreAligned, farAligned);

    // Zero counts as unset here; a value from an earlier pass or from other code wins over the
    // table.
    const int newPosition = currentPosition != 0 ? currentPosition : position;
    const int newSize = currentSize != 0 ? currentSize : size;
    if (vertical) {
        SetPosition(m_rect.left, newPosition);
        SetSize(GetWidth(), newSize);
    } else {
        SetPosition(newPosition, m_rect.top);
        SetSize(newSize, GetHeight());
    }
}

void TWindow::Layout(const TWindowStyle& style, bool secondPass)
{
    LayoutAxis(style, secondPass, false);
    LayoutAxis(style, secondPass, true);
}

} // namespace QL50

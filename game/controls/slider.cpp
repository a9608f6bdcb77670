/*
 * Maps mouse positions to a value and a value to a knob position, both along one stretch of travel
 * between the centres of the rail's two caps. The constructor fills a table of pictures and rail
 * sizes that the sliders share, then derives the travel from those widths. A press decides whether
 * a drag begins; moves of a drag go through SetValue, which clamps, refreshes the travel and fires
 * the event.
 */
#include "game/controls/slider.h"

#include "game/surfaces/image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace zandor_interactive {

using QL50::str;
using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;

namespace {

// The rail pieces come first because the constructor measures the pieces up to kRailRight; the
// order must match kPieceFiles, which these values index.
enum Piece
{
    kRailLeft,
    kRailMiddle,
    kRailRight,
    kKnob,
    kKnobHover,
    kPieceCount
};

constexpr const char* kPieceFiles[kPieceCount] = {
    "gui/controls/slider/images/slider_pr_railleft.png",
    "gui/controls/slider/images/slider_pr_railmiddle.png",
    "gui/controls/slider/images/slider_pr_railright.png",
    "gui/controls/slider/images/slider_pr_sliderna.png",
    "gui/controls/slider/images/slider_pr_slidermo.png",
};

struct SharedPiece
{
    std::unique_ptr<Image> image;
    // Displayed size in whole pixels, kept for the rail pieces.
    int width = 0;
    int height = 0;
};

std::array<SharedPiece, kPieceCount>& Pieces()
{
    static std::array<SharedPiece, kPieceCount> pieces;
    return pieces;
}

const SharedPiece& Get(Piece piece)
{
    return Pieces()[size_t(piece)];
}

} // namespace

Slider::Slider(const str& sliderName, TRect area) : name(sliderName), rect(area)
{
    for (int piece = 0; piece < kPieceCount; ++piece) {
        SharedPiece& shared = Pieces()[size_t(piece)];
        if (shared.image)
            continue;
        // A missing picture has been logged by the asset layer and counts
        // as 0 x 0.
        shared.image = std::make_unique<Image>(kPieceFiles[piece], "");
        if (piece <= kRailRight) {
            const TVec2 size = shared.image->GetSize();
            shared.width = int(size.x);
            shared.height = int(size.y);
        }
    }
    rect.bottom =
        rect.top + std::max({Get(kRailLeft).height, Get(kRailMiddle).height, Get(kRailRight).height});
    UpdateTravel();
}

Slider::~Slider() = default;

// Sliders keep no picture of their own: one that outlives this call draws nothing until another
// slider fills the table, and an UpdateTravel before then counts the caps as 0 wide.
void Slider::ReleaseSharedImages()
{
    for (SharedPiece& piece : Pieces())
        piece = SharedPiece();
}

void Slider::UpdateTravel()
{
    // The length gives up 2 pixels, one at each end, and KnobX adds the first back with its + 1.
    // With 10-pixel caps and a rail from 100 to 300 the travel is 105 to 295, the length 188 and
    // the knob's centre runs from 106 to 294.
    travelStart = float(rect.left + offset.x) + float(Get(kRailLeft).width) * 0.5f;
    travelEnd = float(rect.right + offset.x) - float(Get(kRailRight).width) * 0.5f;
    travelLength = travelEnd - travelStart - 2.0f;
}

void Slider::SetValue(float newValue)
{
    // NaN would pass both comparisons below and reach the owner (a sound
    // volume) unclamped.
    value = std::isnan(newValue) ? minimum : newValue;
    // The minimum is checked last, so it beats a smaller maximum: with a range of 1 to 0, a value
    // of 0.5 is cut to 0 and then raised to 1.
    if (value > maximum)
        value = maximum;
    if (minimum > value)
        value = minimum;
    UpdateTravel();
    FireParametric<Slider*>(Changed, this);
}

float Slider::KnobX() const
{
    // Without travel the knob rests at its start instead of dividing by a
    // length of nothing.
    if (!HasTravel())
        return travelStart + 1.0f;
    return travelStart + (value - minimum) * travelLength / (maximum - minimum) + 1.0f;
}

bool Slider::Contains(const TPoint& point) const
{
    const int x = point.x - offset.x;
    const int y = point.y - offset.y;
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

void Slider::Draw()
{
    if (!visible)
        return;
    const float railY = float(rect.top + offset.y) + float(Get(kRailLeft).height) * 0.5f;
    if (Image* left = Get(kRailLeft).image.get())
        left->DrawAt(TVec2(1.0f, 1.0f), TVec2(travelStart, railY), alpha, 0.0f, 0);
    if (Image* middle = Get(kRailMiddle).image.get()) {
        const float halfControl = float(rect.bottom - rect.top) * 0.5f;
        const float halfMiddle = float(Get(kRailMiddle).height) * 0.5f;
        const TRect band(int(travelStart + float(Get(kRailLeft).width) * 0.5f),
                         int(float(rect.top + offset.y) + halfControl - halfMiddle),
                         int(travelEnd - float(Get(kRailRight).width) * 0.5f),
                         int(float(rect.bottom + offset.y) - halfControl + halfMiddle));
        middle->DrawTiled(band, 1.0f);
    }
    if (Image* right = Get(kRailRight).image.get())
        right->DrawAt(TVec2(1.0f, 1.0f), TVec2(travelEnd, railY), alpha, 0.0f, 0);
    if (minimum == maximum)
        return;
    if (Image* knob = Get(hover || dragging ? kKnobHover : kKnob).image.get())
        knob->DrawAtScaled(TVec2(KnobX(), railY), 1.0f, alpha);
}

void Slider::OnMouseDown(const TPoint& point)
{
    if (!enabled || minimum == maximum)
        return;
    if (!HasTravel()) {
        dragging = false;
        return;
    }
    const float knobX = KnobX();
    const float half = float(Get(kRailMiddle).width) * 0.5f;
    const int x = point.x - offset.x;
    const int y = point.y - offset.y;
    // The box is as wide as the middle rail piece, right edge excluded: 10 pixels around a centre
    // of 106 take x from 101 to 110.
    const int from = int(knobX - half - float(offset.x));
    const int to = int(knobX + half - float(offset.x));
    dragging = from <= x && x < to && rect.top <= y && y < rect.bottom;
}

void Slider::OnMouseMove(const TPoint& point)
{
    if (!enabled)
        return;
    hover = Contains(point);
    if (!dragging)
        return;
    // The travel includes the offset, so the ends are compared with the raw mouse; the formula
    // takes the offset off instead. On a rail from 100 with 10-pixel pieces, x = 200 gives 95 /
    // 188, and x = 294 gives 189 / 188, which SetValue clamps.
    const float px = float(point.x);
    if (travelStart >= px)
        SetValue(minimum);
    else if (px >= travelEnd)
        SetValue(maximum);
    else if (travelLength > 0.0f)
        SetValue(minimum +
                 (float(point.x - offset.x) - (float(rect.left) + float(Get(kRailMiddle).width) * 0.5f)) *
                     (maximum - minimum) / travelLength);
}

} // namespace zandor_interactive

#pragma once

#include "game/surfaces/surface_types.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/text/text_graphic.h"

#include <memory>

namespace zandor_interactive {

class Image;
class Sequencer;
class VisualItemManager;
class VisualItemSet;

// A speech or hint bubble: a localised text in a frame put together from the
// first items of five picture sets of its surface, with an arrow pointing at
// an anchor on the screen and an optional close button. The body always lies
// toward the middle of the screen from the anchor. It fades in when made and
// fades out when hidden, both over one 500 ms timeline that its surface
// updates every frame (the balloon never advances it itself).
//
// The surface's items must provide "balloons_pr_topborder",
// "balloons_pr_bottomborder", "balloons_pr_middlecontent",
// "balloons_pr_arrow" and "balloons_pr_closebutton", each with a picture in
// its first item; a missing one ends the game.
class Balloon : public std::enable_shared_from_this<Balloon>
{
public:
    // Drawing flags of the arrow, as the layout gives them.
    static constexpr int kMirrorHorizontal = 1;
    static constexpr int kMirrorVertical = 2;
    static constexpr uint32_t kFadeMs = 500;

    // Starts appearing at once.
    explicit Balloon(VisualItemManager& items);
    ~Balloon();
    Balloon(const Balloon&) = delete;
    Balloon& operator=(const Balloon&) = delete;

    // Shows the key's localised text and measures it.
    void SetTextKey(const QL50::str& key);
    QL50::str GetTextKey() const { return m_textKey; }
    // The logical item of the scene the balloon belongs to.
    void SetSceneItemName(const QL50::str& name) { m_sceneItemName = name; }
    const QL50::str& GetSceneItemName() const { return m_sceneItemName; }
    // While set, a click does not close a balloon whose scene item is in
    // state 1.
    void SetKeptOpenBySceneItem(bool kept) { m_keptOpenBySceneItem = kept; }
    bool IsKeptOpenBySceneItem() const { return m_keptOpenBySceneItem; }
    void SetAnchor(const QL50::TPoint& anchor) { m_anchor = anchor; }
    const QL50::TPoint& GetAnchor() const { return m_anchor; }
    void SetShowsCloseButton(bool shows) { m_showsCloseButton = shows; }
    bool ShowsCloseButton() const { return m_showsCloseButton; }
    void SetShowsArrow(bool shows) { m_showsArrow = shows; }
    bool ShowsArrow() const { return m_showsArrow; }

    ElementVisibility::Visibility GetVisibility() const { return m_visibility; }
    const std::shared_ptr<Sequencer>& GetSequencer() const { return m_sequencer; }
    // The measured text: width and height of its bounds.
    const QL50::TPoint& GetTextSize() const { return m_textSize; }

    // The screen rectangles of the parts and the arrow's mirror flags.
    void GetLayout(QL50::TRect& top, QL50::TRect& bottom, QL50::TRect& content, QL50::TRect& arrow,
                   QL50::TRect& close, int& mirror) const;
    // 0 hidden, 1 shown, the fade's progress while appearing and its rest
    // while disappearing.
    float GetOpacity() const;
    // The caller is drawing in 2D.
    void Draw();
    // Whether the point lies on a part, the arrow and the close button
    // counting even while they are not shown.
    bool HitTest(const QL50::TPoint& point) const;
    // A release that nothing took, on a shown balloon, is taken; it closes
    // the balloon unless the balloon is kept open by its scene item.
    void OnMouseUp(const QL50::TPoint& point, bool& handled);
    // Tells the guides that the player clicked the balloon away.
    void NotifyClicked();
    // Fades out from the opacity reached; a balloon already hidden or
    // fading out is left alone.
    void Hide();
    void OnFadeFinished(std::shared_ptr<Sequencer> sequencer);

private:
    ElementVisibility::Visibility m_visibility = ElementVisibility::kAppearing;
    std::shared_ptr<Sequencer> m_sequencer;
    QL50::str m_textKey;
    QL50::TPoint m_anchor;
    VisualItemSet* m_topBorder;
    VisualItemSet* m_bottomBorder;
    VisualItemSet* m_middleContent;
    VisualItemSet* m_arrow;
    VisualItemSet* m_closeButton;
    std::unique_ptr<QL50::TTextGraphic> m_text;
    QL50::TPoint m_textSize;
    QL50::TPoint m_topSize;
    QL50::TPoint m_bottomSize;
    QL50::TPoint m_arrowSize;
    QL50::TPoint m_closeSize;
    QL50::TPoint m_closeOffset;
    bool m_showsCloseButton = false;
    bool m_showsArrow = true;
    QL50::str m_sceneItemName;
    bool m_keptOpenBySceneItem = false;
};

} // namespace zandor_interactive

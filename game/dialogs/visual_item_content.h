#pragma once

#include "game/dialogs/dialogue_content.h"

#include "core/platform/rect.h"

#include <cstddef>
#include <memory>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class EffectList;
class Image;
class VisualItem;
class VisualItemManager;

// A dialog built from visual items: its configuration script
// ("visual_item_content", told apart by "GetContentRoot") describes its
// pictures and regions under "content_items" (pictures in the root's
// "images/"), its texts under "content_texts", and their animations under
// the same keys followed by "_animations". Any of them may be missing.
//
// Item positions in the tables are relative to the content's top-left
// corner, which starts at (0, 0).
class VisualItemContent : public DialogueContent
{
public:
    explicit VisualItemContent(const QL50::str& root);
    ~VisualItemContent() override;

    // Every item's picture and text box together; zero without any.
    QL50::TRect GetBounds() const override;
    // Moves every item by the change from the last position.
    void SetPosition(const QL50::TPoint& topLeft) override;
    // Reads the configuration and makes the items, under clock 1.
    void Build() override;
    void Update() override;
    void Draw() override;
    void SetClock(int clockId) override;
    // Fades every enabled set in or out over the number of update steps.
    virtual void FadeIn(int steps);
    virtual void FadeOut(int steps);

    VisualItemManager& GetItemManager() const { return *m_items; }
    EffectList& GetEffectList() const { return *m_effects; }
    const QL50::TPoint& GetPosition() const { return m_position; }

protected:
    // The height of the item's laid-out text at scale 1; 0 without a text.
    virtual int MeasureTextHeight(const VisualItem& item) const;
    // Items and effects, in the order every content draws them.
    void DrawItems();
    // The configuration's table once its items are loaded, for a content
    // that reads more of it.
    virtual void ReadConfiguration(QL50::TLuaTable& table) { (void)table; }

private:
    QL50::TPoint m_position;
    std::unique_ptr<VisualItemManager> m_items;
    std::unique_ptr<EffectList> m_effects;
};

// A text set and the region set it is fitted into.
struct FittedText
{
    const char* text;
    const char* region;
};

// Fits each text into its region (VisualItemManager::AdjustTextPosition), in
// order.
void FitTexts(VisualItemManager& items, const FittedText* texts, size_t count);
template <size_t N> void FitTexts(VisualItemManager& items, const FittedText (&texts)[N])
{
    FitTexts(items, texts, N);
}

// The first item of the set, which must exist (fatal "Set with name '%s' not
// found" otherwise); null when the set has no item.
VisualItem* GetFirstItemOfSet(const VisualItemManager& items, const QL50::str& setName);
// The picture of the set's first item: a set that is missing, has no item or
// whose first item has no picture is fatal, naming the set.
Image& GetFirstPictureOfSet(const VisualItemManager& items, const QL50::str& setName);

} // namespace zandor_interactive

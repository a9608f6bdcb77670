/*
 * Builds a dialogue's pictures, texts and effects from a configuration script, then moves,
 * updates, fades and draws them. Build fills the item manager and the effect list from one table
 * and passes that table on to ReadConfiguration, where a derived content can read more. Both
 * containers exist from construction, so the other methods have something to work on even before
 * Build. The free functions fit texts and look up a set's first item or picture by name.
 */
#include "game/dialogs/visual_item_content.h"

#include "game/animation/effect_list.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// Contents are built under this clock, whose animations the dialogue
// surface then moves onto its own.
constexpr int kBuildClock = 1;
const char* const kItemsKey = "content_items";
const char* const kTextsKey = "content_texts";
// Text pictures of every content come from this one folder.
const char* const kTextImagesPath = "map_menu/map/images/";

// The manager keeps the clock current when it is made for its particles:
// the build's.
std::unique_ptr<VisualItemManager> MakeItemManager()
{
    const ClockScope clock(kBuildClock);
    return std::make_unique<VisualItemManager>();
}

} // namespace

VisualItemContent::VisualItemContent(const str& root)
    : DialogueContent(root), m_items(MakeItemManager()), m_effects(std::make_unique<EffectList>())
{
}

// Defined here because unique_ptr needs the complete types of the manager and the effect list to
// delete them, and the header only declares them.
VisualItemContent::~VisualItemContent() = default;

TRect VisualItemContent::GetBounds() const
{
    return m_items->GetBounds();
}

void VisualItemContent::SetPosition(const TPoint& topLeft)
{
    // The items move by the difference, so m_position must keep the old corner until this is done:
    // going from (10, 10) to (30, 15) moves them by (20, 5).
    m_items->MoveItems(TVec2(float(topLeft.x - m_position.x), float(topLeft.y - m_position.y)));
    m_position = topLeft;
}

void VisualItemContent::Build()
{
    const ClockScope clock(kBuildClock);
    std::unique_ptr<TLuaTable> table = LoadContentConfiguration(*this, "visual_item_content");
    // Without a configuration the content stays empty, and ReadConfiguration is not called.
    if (!table)
        return;
    const str images = Format("%simages/", GetContentRoot());
    LoadVisualItemsFromTable(*m_items, *table, kItemsKey, images, -1, false);
    // Items are loaded before the animations of the same key. Only the animations of the pictures
    // are given the effect list; those of the texts get none.
    LoadVisualItemAnimations(*m_items, *table, kItemsKey, false, m_effects.get());
    LoadVisualItemsFromTable(*m_items, *table, kTextsKey, kTextImagesPath, -1, false);
    LoadVisualItemAnimations(*m_items, *table, kTextsKey, false, nullptr);
    ReadConfiguration(*table);
}

void VisualItemContent::Update()
{
    m_items->Update();
    m_effects->Update();
}

void VisualItemContent::Draw()
{
    DrawItems();
}

void VisualItemContent::DrawItems()
{
    m_items->Draw();
    // Drawn after the items, so the effects lie on top of them.
    m_effects->PreDraw();
    m_effects->Draw();
}

void VisualItemContent::SetClock(int clockId)
{
    m_items->SetAnimationClock(clockId);
}

void VisualItemContent::FadeIn(int steps)
{
    m_items->FadeAllSets(true, uint32_t(steps));
}

void VisualItemContent::FadeOut(int steps)
{
    m_items->FadeAllSets(false, uint32_t(steps));
}

int VisualItemContent::MeasureTextHeight(const VisualItem& item) const
{
    ZdTextGraphic* text = item.GetTextGraphic();
    if (text == nullptr)
        return 0;
    TRect bounds;
    text->GetTextBounds(bounds, 1.0f);
    return bounds.Height();
}

void FitTexts(VisualItemManager& items, const FittedText* texts, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        items.AdjustTextPosition(texts[i].text, texts[i].region);
}

VisualItem* GetFirstItemOfSet(const VisualItemManager& items, const str& setName)
{
    return items.GetSet(setName, false)->GetItem(0);
}

Image& GetFirstPictureOfSet(const VisualItemManager& items, const str& setName)
{
    VisualItem* item = GetFirstItemOfSet(items, setName);
    // The item is tested before its picture, so an empty set ends in the named error too. The
    // dereference below relies on FatalError not returning.
    if (item == nullptr || item->GetImage() == nullptr)
        FatalError(Format("Set with name '%s' has no picture", setName));
    return *item->GetImage();
}

} // namespace zandor_interactive

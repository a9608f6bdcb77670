/*
 * Shows a list of full-screen pictures one at a time and fades from the old one to the new.
 * LoadConfig reads the page names and sets up the buttons. After that, opening, Prev and Next work
 * alike: they set the page index and call ShowPage, which derives the textures, the crossfade, the
 * arrows and the counter from it. Update moves the crossfade on, DrawContent draws by its
 * progress, and its end releases the old page. Pages must be loaded before the index is used.
 */
#include "game/dialogs/strategy_guide_surface.h"

#include "game/core/events.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/renderer/texture.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using ButtonHandler = ParametricHandler<StrategyGuideSurface, const std::shared_ptr<ItemButton>&>;
using CrossfadeHandler = ParametricHandler<StrategyGuideSurface, std::shared_ptr<Sequencer>>;
using Click = void (StrategyGuideSurface::*)(const std::shared_ptr<ItemButton>&);

constexpr const char* kCounterSet = "txtCounter";
constexpr const char* kCounterRegion = "ui_strategy_guide_rg_counterregion";
constexpr const char* kPageSound = "strategy_guide_next_image";

struct GuideButton
{
    // The key under which ShowPage looks the button up again.
    const char* name;
    // The start of the names of the button's item sets. LoadConfig appends "na", "down" and "mo",
    // for example "ui_strategy_guide_pr_buttonprevna".
    const char* prefix;
    Click click;
};

const GuideButton kGuideButtons[] = {
    {"Prev", "ui_strategy_guide_pr_buttonprev", &StrategyGuideSurface::OnPrevClicked},
    {"Next", "ui_strategy_guide_pr_buttonnext", &StrategyGuideSurface::OnNextClicked},
    {"Home", "ui_strategy_guide_pr_buttonhome", &StrategyGuideSurface::OnHomeClicked},
};

void PlaySound(const char* name)
{
    PlaySoundFromDatabase(name, 1.0f, false, 0, 0);
}

} // namespace

StrategyGuideSurface::StrategyGuideSurface(const str& root) : ButtonSurfaceTemplate<VisualItemSurface>(root)
{
}

StrategyGuideSurface::~StrategyGuideSurface()
{
    // The handler holds a plain pointer to this surface, so it is unsubscribed before the surface
    // goes.
    DropCrossfade();
    m_pages.clear();
    m_previousPage.reset();
    m_currentPage.reset();
}

// The kinds are listed here without asking the base class, so a kind added there has to be added
// here too.
bool StrategyGuideSurface::IsOfKind(int kind) const
{
    return kind == kKind || kind == SurfaceKind::kVisualItem || kind == SurfaceKind::kBasic;
}

void StrategyGuideSurface::LoadConfig()
{
    VisualItemSurface::LoadConfig();
    {
        std::unique_ptr<TLuaTable> description = LoadConfigScript(*this, "basic_surface");
        // A missing description or a missing list counts as zero pages and ends in the fatal error
        // below, not in a null access.
        std::unique_ptr<TLuaTable> config = description ? description->GetTable("config") : nullptr;
        const unsigned count = config ? config->GetLength() : 0;
        // Lua lists start at 1, so three pages are read at 1, 2 and 3 and stored at 0, 1 and 2.
        for (unsigned i = 1; i <= count; ++i)
            m_pages.push_back(config->GetStringAt(i, str()));
    }
    if (m_pages.empty())
        FatalError(Format("The strategy guide at %s names no pages", GetRoot()));
    VisualItemManager& items = *GetItemManager();
    for (const GuideButton& b : kGuideButtons) {
        const str normal = str(b.prefix) + "na";
        const str prefix = b.prefix;
        GetButtons().AddTextButton(b.name, true, items, normal, prefix + "down", prefix + "mo", str(), str(),
                                   "menu_mouse_over", new ButtonHandler(this, b.click), str());
    }
    items.DisableRegionSets();
    items.AdjustTextPosition(kCounterSet, kCounterRegion);
    ShowPage();
}

void StrategyGuideSurface::ShowPage()
{
    // On the first call, from LoadConfig, there is no old page and no fade begins. Activate then
    // calls again, so the book opens by fading its first page into itself.
    m_previousPage = m_currentPage;
    const str name = m_pageIndex >= 0 && size_t(m_pageIndex) < m_pages.size() ? m_pages[m_pageIndex] : str();
    m_currentPage = TTexture::Get(Format("%spages/%s", GetRoot(), name));
    if (m_currentPage)
        m_currentPage->LoadNow();
    if (m_previousPage) {
        // A click during a fade ends that fade first. Otherwise the old sequencer's end could
        // release the page that has only now begun to fade.
        DropCrossfade();
        m_crossfade = CreateBasicSequencer(kCrossfadeMs, true, false);
        Subscribe(new CrossfadeHandler(this, &StrategyGuideSurface::OnCrossfadeFinished),
                  m_crossfade->Finished);
    }
    const int32_t count = int32_t(m_pages.size());
    GetButtons().GetButton("Prev", true)->SetVisibilityImmediately(m_pageIndex > 0);
    // Of three pages, index 0 shows Next, 1 shows both arrows and 2 shows Prev; a single page
    // shows neither.
    GetButtons().GetButton("Next", true)->SetVisibilityImmediately(m_pageIndex < count - 1);
    const str counter = GetLocalizedText("strategy_guide@dlc@counter", Format("%d", m_pageIndex + 1),
                                         Format("%d", count), str());
    GetItemManager()->GetSet(kCounterSet, false)->GetItem(0)->SetText(counter);
}

void StrategyGuideSurface::OnPrevClicked(const std::shared_ptr<ItemButton>&)
{
    // There is no range check here: the step relies on ShowPage hiding Prev on the first page.
    // Next relies on the same for the last.
    --m_pageIndex;
    PlaySound(kPageSound);
    ShowPage();
}

void StrategyGuideSurface::OnNextClicked(const std::shared_ptr<ItemButton>&)
{
    ++m_pageIndex;
    PlaySound(kPageSound);
    ShowPage();
}

void StrategyGuideSurface::OnHomeClicked(const std::shared_ptr<ItemButton>&)
{
    PlaySound("button_click2");
    // Without a current sequence or its script helper, the click makes its sound and nothing else
    // happens.
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        if (ScriptHelper* helper = sequence->GetScriptHelper())
            helper->PrecacheAndSwitchTo("ui_menu");
}

void StrategyGuideSurface::OnCrossfadeFinished(std::shared_ptr<Sequencer>)
{
    // With the old page released, DrawContent skips it. The finished sequencer stays until the
    // next ShowPage or the destructor drops it.
    m_previousPage.reset();
}

void StrategyGuideSurface::DropCrossfade()
{
    if (!m_crossfade)
        return;
    // The new handler names the same object and method as the one subscribed in ShowPage, which is
    // how that one is identified.
    Unsubscribe(new CrossfadeHandler(this, &StrategyGuideSurface::OnCrossfadeFinished),
                m_crossfade->Finished);
    m_crossfade.reset();
}

void StrategyGuideSurface::Update()
{
    VisualItemSurface::Update();
    if (m_crossfade)
        m_crossfade->Update();
}

void StrategyGuideSurface::DrawContent()
{
    constexpr float kCentreX = 512.0f;
    constexpr float kCentreY = 384.0f;
    if (m_currentPage)
        m_currentPage->DrawSprite(kCentreX, kCentreY, 1.0f, 1.0f, 0.0f, 0);
    // Drawn over the current page, which is fully opaque, so the new page shows through as this
    // one fades. The items come last, on top of both.
    if (m_previousPage)
        m_previousPage->DrawSprite(kCentreX, kCentreY, GetPreviousPageOpacity(), 1.0f, 0.0f, 0);
    VisualItemSurface::DrawContent();
}

float StrategyGuideSurface::GetPreviousPageOpacity() const
{
    return m_crossfade ? float(1.0 - m_crossfade->GetProgress()) : 0.0f;
}

void StrategyGuideSurface::Activate()
{
    VisualItemSurface::Activate();
    // The texture last seen is still held as the current page, so ShowPage fades from it to the
    // first page.
    m_pageIndex = 0;
    ShowPage();
}

void RegisterStrategyGuideSurfaceType()
{
    RegisterSurfaceType("strategy_guide_surface",
                        [](const str& root) { return std::make_shared<StrategyGuideSurface>(root); });
}

} // namespace zandor_interactive

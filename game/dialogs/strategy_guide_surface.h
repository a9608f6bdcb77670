#pragma once

#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/str.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {
class TTexture;
}

namespace zandor_interactive {

class ItemButton;
class Sequencer;

// A paged picture book: one full-screen page at a time from the surface's
// "pages/" folder, in the order of the "config" list of its description,
// with "Prev" and "Next" (each shown only while it leads to a page), a page
// counter, a 200 ms crossfade from the old page to the new one and "Home"
// back to the main menu. Every activation opens the book at its first page.
class StrategyGuideSurface : public ButtonSurfaceTemplate<VisualItemSurface>
{
public:
    static constexpr int kKind = SurfaceKind::kStrategyGuide;
    static constexpr uint32_t kCrossfadeMs = 200;

    explicit StrategyGuideSurface(const QL50::str& root);
    ~StrategyGuideSurface() override;

    bool IsOfKind(int kind) const override;
    // Fatal when the description names no page, naming the surface's root.
    void LoadConfig() override;
    void Update() override;
    void DrawContent() override;
    void Activate() override;

    // Shows the page at the page index, fading out the one shown before.
    void ShowPage();
    void OnPrevClicked(const std::shared_ptr<ItemButton>& button);
    void OnNextClicked(const std::shared_ptr<ItemButton>& button);
    void OnHomeClicked(const std::shared_ptr<ItemButton>& button);
    void OnCrossfadeFinished(std::shared_ptr<Sequencer> sequencer);

    // The fading page's opacity: 1 minus the crossfade's progress.
    float GetPreviousPageOpacity() const;

    int GetPageIndex() const { return m_pageIndex; }
    const std::vector<QL50::str>& GetPages() const { return m_pages; }
    const std::shared_ptr<QL50::TTexture>& GetCurrentPage() const { return m_currentPage; }
    const std::shared_ptr<QL50::TTexture>& GetPreviousPage() const { return m_previousPage; }

private:
    void DropCrossfade();

    std::shared_ptr<QL50::TTexture> m_currentPage;
    std::shared_ptr<QL50::TTexture> m_previousPage;
    int32_t m_pageIndex = 0;
    std::vector<QL50::str> m_pages;
    std::shared_ptr<Sequencer> m_crossfade;
};

// Registers "strategy_guide_surface" with the surface factory.
void RegisterStrategyGuideSurfaceType();

} // namespace zandor_interactive

#pragma once

#include "game/hud/journal_manager.h"
#include "game/hud/journal_record_drawers.h"
#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

class ItemButton;
class KeyedAnimation;
class VisualItemSet;
struct KeyedAnimationEventArg;

// The player's journal: a book of two facing pages showing one article of a
// character's journal at a time, with buttons to turn to the previous or
// next article, to the index, and to close the journal. Page turns run the
// game-wide animations "TurnPageLeft" or "TurnPageRight" and "ExchangePage";
// the new article replaces the old when "ExchangePage" reaches its key
// "exchange".
//
// Its description must provide the regions "ui_journal_rg_leftpageregion"
// and "ui_journal_rg_rightpageregion" (the first item's picture is the
// page), the navigation sets "ui_journal_pr_navigation{left,right,close,
// index}" with their "cl" and "mo" looks, and for each character the sets
// "ui_journal_pr_exchangablebg{top,bottom,left,right}<name>".
class JournalSurface : public ButtonSurfaceTemplate<VisualItemSurface>
{
public:
    using RecordDrawer = JournalRecordDrawer;
    using ArticleDrawersHolder = JournalArticleDrawers;

    explicit JournalSurface(const QL50::str& root);
    ~JournalSurface() override;

    void LoadConfig() override;
    // Each switch-in opens the held character's journal at its current page.
    void ResetStart() override;
    // The back button goes back again by default.
    void OnSwitchedOut() override;
    void Activate() override;
    void OnActivating() override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    virtual void DrawPages();

    void ShowArticle(JournalManager::Article* article, bool animated);
    void ShowArticle(JournalManager::Article* article) { ShowArticle(article, false); }
    void ApplyCharacterBackground(Character::Type character);
    // The drawer last drawn over the point, or null.
    RecordDrawer* FindDrawerAt(const QL50::TPoint& point);

    Character::Type GetCharacter() const { return m_character; }
    QL50::str GetShownArticleName() const { return m_shownArticle; }
    QL50::str GetPendingArticleName() const { return m_pendingArticle; }
    ArticleDrawersHolder* GetDrawers() const { return m_drawers.get(); }
    QL50::TRect GetLeftPageArea() const;
    QL50::TRect GetRightPageArea() const;

    // The page turn's moment: a pending article is shown at the key
    // "exchange".
    void OnExchangeKey(const KeyedAnimationEventArg& key);

private:
    void OnMoveLeft(const std::shared_ptr<ItemButton>& button);
    void OnMoveRight(const std::shared_ptr<ItemButton>& button);
    void OnIndex(const std::shared_ptr<ItemButton>& button);
    void OnCloseClicked(const std::shared_ptr<ItemButton>& button);
    void StartTurn(const QL50::str& article, const char* animation);
    void Unsubscribe();

    std::unique_ptr<ArticleDrawersHolder> m_drawers;
    QL50::str m_pendingArticle;
    QL50::str m_shownArticle;
    Character::Type m_character = Character::Edith;
    VisualItemSet* m_leftRegion = nullptr;
    VisualItemSet* m_rightRegion = nullptr;
    // The game-wide page exchange whose key events this surface hears; it
    // may outlive the surface.
    std::weak_ptr<KeyedAnimation> m_exchange;
};

// The game window's main surface as the journal; empty when it is not.
std::shared_ptr<JournalSurface> GetJournalSurface();

} // namespace zandor_interactive

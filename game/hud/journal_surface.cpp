/*
 * Runs the journal screen, which shows one article across two page regions and turns between
 * articles with animations. LoadConfig finds the regions, hooks up the handlers and adds the
 * buttons; ResetStart relies on that when it picks a character and shows its current article. A
 * click does not swap the article itself: StartTurn stores the name in m_pendingArticle and starts
 * the animations, and OnExchangeKey does the swap when the exchange key arrives. DrawPages draws
 * both pages on the left region's render event, using the drawers that ShowArticle laid out.
 */
#include "game/hud/journal_surface.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/motion_manager.h"
#include "game/controls/cursor.h"
#include "game/core/ambient_sound_manager.h"
#include "game/core/character.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_window_interface.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/session.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/platform/format.h"
#include "core/script/sprite.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kLeftRegion = "ui_journal_rg_leftpageregion";
constexpr const char* kRightRegion = "ui_journal_rg_rightpageregion";
constexpr const char* kBackgroundPrefix = "ui_journal_pr_exchangablebg";
// The first %s takes the prefix and the second the character's name; for a name "x" the first
// format gives "ui_journal_pr_exchangablebgtopx".
constexpr const char* kBackgroundFormats[] = {"%stop%s", "%sbottom%s", "%sleft%s", "%sright%s"};
constexpr const char* kExchangeAnimation = "ExchangePage";
constexpr const char* kExchangeKey = "exchange";
constexpr const char* kTurnLeft = "TurnPageLeft";
constexpr const char* kTurnRight = "TurnPageRight";
constexpr const char* kMoveLeft = "MoveLeft";
constexpr const char* kMoveRight = "MoveRight";

using ExchangeHandler = ParametricHandler<JournalSurface, const KeyedAnimationEventArg&>;
using ClickHandler = ParametricHandler<JournalSurface, const std::shared_ptr<ItemButton>&>;

// Ends in a fatal error instead of handing back null, so callers use the result unchecked.
JournalManager& Journal()
{
    JournalManager* journal = GetJournalManager();
    if (journal == nullptr)
        FatalError("The journal is shown without a journal manager");
    return *journal;
}

VisualItem* FirstItem(const VisualItemSet& set)
{
    VisualItem* item = set.GetItem(0);
    if (item == nullptr)
        FatalError(Format("Journal set '%s' has no item", set.GetName()));
    return item;
}

// The screen rectangle of the region's first picture.
TRect PageArea(const VisualItemSet* region)
{
    // A missing region or an item without an image yields a default rectangle, while a region
    // without any item is fatal in FirstItem.
    if (region == nullptr)
        return TRect();
    Image* image = FirstItem(*region)->GetImage();
    return image != nullptr ? image->GetScreenRect() : TRect();
}

// Takes the alpha of the sprite or, failing an image, of the text colour; an item with neither
// counts as 0. DrawPages hands it to the drawers, so the page contents fade together with their
// region.
float ItemOpacity(const VisualItem& item)
{
    if (Image* image = item.GetImage())
        return image->GetSprite() ? image->GetSprite()->GetParams().alpha : 0.0f;
    if (ZdTextGraphic* text = item.GetTextGraphic())
        return text->GetColor().a;
    return 0.0f;
}

void RestartAnimation(const char* name)
{
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation(name);
}

} // namespace

JournalSurface::JournalSurface(const str& root) : ButtonSurfaceTemplate<VisualItemSurface>(root)
{
    // The page turns keep their state when the journal is shown again.
    if (MotionManager* motions = GetMotionManager())
        motions->SetPersistent(true);
}

JournalSurface::~JournalSurface()
{
    Unsubscribe();
}

// Used by the destructor and by LoadConfig. The animation is held weakly, so one that is already
// gone needs no unsubscribing, and the reset at the end makes a second call do nothing.
void JournalSurface::Unsubscribe()
{
    if (const std::shared_ptr<KeyedAnimation> exchange = m_exchange.lock())
        zandor_interactive::Unsubscribe(new ExchangeHandler(this, &JournalSurface::OnExchangeKey),
                                        exchange->KeyEvent);
    m_exchange.reset();
}

void JournalSurface::LoadConfig()
{
    // What an earlier load left is dropped before the base class loads again. Without the
    // Unsubscribe, a second load that finds the same animation would add another exchange handler
    // to it.
    GetButtons().Clear();
    Unsubscribe();
    m_drawers.reset();
    ButtonSurfaceTemplate<VisualItemSurface>::LoadConfig();
    VisualItemManager& items = *GetItemManager();
    items.DisableRegionSets();

    AnimationManager* animations = GetAnimationManager();
    const std::shared_ptr<KeyedAnimation> exchange =
        animations != nullptr ? animations->GetAnimation(kExchangeAnimation, true) : nullptr;
    // Fatal because the article is swapped only on this animation's key: without it a turn would
    // never arrive at its new page.
    if (!exchange)
        FatalError(Format("Can not locate animation with name %s", str(kExchangeAnimation)));
    Subscribe(new ExchangeHandler(this, &JournalSurface::OnExchangeKey), exchange->KeyEvent);
    m_exchange = exchange;

    m_leftRegion = items.GetSet(kLeftRegion, false);
    m_rightRegion = items.GetSet(kRightRegion, false);
    // Only the left region's item triggers the drawing, and DrawPages covers both pages from
    // there.
    Subscribe(new SimpleHandler<JournalSurface>(this, &JournalSurface::DrawPages),
              FirstItem(*m_leftRegion)->RenderEvent);
    // The result is not used: the call makes a right region without an item fatal at load time and
    // not at the first draw.
    FirstItem(*m_rightRegion);

    // One row for each button, with the click method as a member pointer, so that the loop below
    // can wire them all alike. ShowArticle finds the two arrows again by the names given here.
    const struct
    {
        const char* name;
        const char* look;
        const char* caption;
        void (JournalSurface::*click)(const std::shared_ptr<ItemButton>&);
    } buttons[] = {
        {kMoveLeft, "ui_journal_pr_navigationleft", "ui_journal_txt_navigationleft",
         &JournalSurface::OnMoveLeft},
        {kMoveRight, "ui_journal_pr_navigationright", "ui_journal_txt_navigationright",
         &JournalSurface::OnMoveRight},
        {"Close", "ui_journal_pr_navigationclose", "ui_journal_txt_navigationclose",
         &JournalSurface::OnCloseClicked},
        {"Index", "ui_journal_pr_navigationindex", "ui_journal_txt_navigationindex",
         &JournalSurface::OnIndex},
    };
    for (const auto& button : buttons) {
        const str look(button.look);
        // A caption comes and goes with its tab: left behind on a page
        // without the tab it would stand on the bare binding.
        const str caption = items.GetSet(button.caption, true) != nullptr ? str(button.caption) : str();
        // The look name also yields two more set names, with "cl" and "mo" appended:
        // "ui_journal_pr_navigationclose" leads to "ui_journal_pr_navigationclosecl" and
        // "ui_journal_pr_navigationclosemo".
        GetButtons().AddTextButton(button.name, true, items, look, look + "cl", look + "mo", str(), str(),
                                   str(), new ClickHandler(this, button.click), caption);
    }
}

void JournalSurface::ResetStart()
{
    ButtonSurfaceTemplate<VisualItemSurface>::ResetStart();
    JournalManager& journal = Journal();
    // A target character set in the journal goes before the character of the current episode.
    Character::Type character = journal.TakeTargetCharacter();
    if (character == Character::None)
        character = static_cast<Character::Type>(GetCurrentEpisodeCharacter());
    // Relies on Roland and Silas being the ends of the playable range in the enum. A character
    // placed outside them would be replaced by Edith here.
    if (character < Character::Roland || character > Character::Silas) {
        // Without a story there is no episode's character to open at.
        LogWarning("JOURNAL", Format("The journal has no character to open at (%d): it opens at edith's",
                                     int(character)));
        character = Character::Edith;
    }
    m_character = character;
    // Marked before ShowArticle, because the current article may be the index itself, which is
    // then rebuilt there.
    if (JournalManager::IndexArticle* index = journal.GetIndexArticle(character, true))
        index->SetDirty();
    ApplyCharacterBackground(character);
    // No page is turning at this point, so the arrows take their state at once and do not fade.
    ShowArticle(journal.GetCurrentArticle(character), false);
}

void JournalSurface::OnSwitchedOut()
{
    ButtonSurfaceTemplate<VisualItemSurface>::OnSwitchedOut();
    // A destination holds for one visit only: after leaving, the close button means going back
    // again until something sets another one.
    if (JournalManager* journal = GetJournalManager())
        journal->SetBackButtonDest(JournalManager::bbdGoBack);
}

void JournalSurface::OnActivating()
{
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        if (auto surface = std::dynamic_pointer_cast<BasicSurface>(hud))
            surface->SetVisible(false);
}

void JournalSurface::Activate()
{
    ButtonSurfaceTemplate<VisualItemSurface>::Activate();
    if (AmbientSoundManager* sounds = GetAmbientSounds())
        sounds->SetEnabled(true);
    Cursor::SetSecondaryCursor(str(), false);
    Journal().HideJournalHudFx();
    GetSceneLogicInterface().CloseZoomin();
}

void JournalSurface::ApplyCharacterBackground(Character::Type character)
{
    VisualItemManager& items = *GetItemManager();
    VisualItemSetList all;
    items.FindSetsWithPrefix(all, kBackgroundPrefix);
    // All characters' backgrounds go off before the four of this one go on; in the other order the
    // new ones would be switched off as well.
    SetSetListEnabled(all, false);
    const str name = GetCharacterName(character);
    for (const char* format : kBackgroundFormats)
        items.GetSet(Format(format, str(kBackgroundPrefix), name), false)->SetEnabled(true);
}

// Needs m_character to be set, as the layout and the search for neighbouring articles both use it.
void JournalSurface::ShowArticle(JournalManager::Article* article, bool animated)
{
    JournalManager& journal = Journal();
    // The old drawers point at records, possibly those of this very index, so they go before
    // Rebuild changes them.
    m_drawers.reset();
    if (article->GetType() == JournalManager::atIndex)
        static_cast<JournalManager::IndexArticle*>(article)->Rebuild(journal);
    m_drawers = LayOutJournalArticle(GetLeftPageArea(), *article, GetRightPageArea(), m_character);
    m_shownArticle = article->GetName();

    const std::shared_ptr<ItemButton> left = GetButtons().GetButton(kMoveLeft, true);
    const std::shared_ptr<ItemButton> right = GetButtons().GetButton(kMoveRight, true);
    // The index gets no arrows; an ordinary article gets one for each side on which it has a
    // neighbour.
    const bool page = article->GetType() == JournalManager::atArticle;
    const bool showLeft = page && journal.GetPreviousArticle(m_character) != nullptr;
    const bool showRight = page && journal.GetNextArticle(m_character) != nullptr;
    if (animated) {
        left->SetVisibility(showLeft);
        right->SetVisibility(showRight);
    } else {
        left->SetVisibilityImmediately(showLeft);
        right->SetVisibilityImmediately(showRight);
    }
}

// Nothing changes on the pages until the exchange key arrives. Another click before that
// overwrites the pending name, so the last one wins; two quick presses on the right arrow both ask
// for the article after the same current one and move on by one, not two.
void JournalSurface::StartTurn(const str& article, const char* animation)
{
    m_pendingArticle = article;
    RestartAnimation(animation);
    RestartAnimation(kExchangeAnimation);
}

void JournalSurface::OnMoveLeft(const std::shared_ptr<ItemButton>&)
{
    // A fading arrow still takes clicks; at the first page there is nowhere
    // to turn to.
    if (JournalManager::Article* previous = Journal().GetPreviousArticle(m_character))
        StartTurn(previous->GetName(), kTurnLeft);
}

void JournalSurface::OnMoveRight(const std::shared_ptr<ItemButton>&)
{
    // Null at the last article, where a click on the fading arrow does nothing.
    if (JournalManager::Article* next = Journal().GetNextArticle(m_character))
        StartTurn(next->GetName(), kTurnRight);
}

void JournalSurface::OnIndex(const std::shared_ptr<ItemButton>&)
{
    JournalManager& journal = Journal();
    JournalManager::IndexArticle* index = journal.GetIndexArticle(m_character, false);
    // Besides sparing a pointless turn, this keeps the Rebuild below from running while drawers on
    // show point at the index's records.
    if (m_shownArticle.Compare(index->GetName(), str::kIgnoreCase) == 0)
        return;
    index->Rebuild(journal);
    StartTurn(index->GetName(), kTurnLeft);
}

// Leaves the journal for where its back button leads.
void JournalSurface::OnCloseClicked(const std::shared_ptr<ItemButton>&)
{
    JournalManager& journal = Journal();
    switch (journal.GetBackButtonDest()) {
    // Going back runs through the current sequence; without one the journal stays open and only a
    // warning is logged.
    case JournalManager::bbdGoBack:
        if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
            sequence->GoBack();
        else
            LogWarning("JOURNAL", "The journal has no scene to go back to");
        break;
    case JournalManager::bbdActHub:
        if (GameFlowManager* flow = GetGameFlowManager())
            flow->EnterCurrentActHub();
        break;
    case JournalManager::bbdScene:
        GetSceneLogicInterface().EnterArea(journal.GetBackButtonSceneName());
        break;
    default:
        FatalError("Unknown back button destination");
    }
}

void JournalSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    ButtonSurfaceTemplate<VisualItemSurface>::OnMouseDown(point, handled);
    RecordDrawer* drawer = FindDrawerAt(point);
    // The type is checked before the cast: only drawers made for rtIndexLink records report it.
    // The record holds its target as a name, which OnExchangeKey looks up later.
    if (drawer != nullptr && drawer->GetType() == JournalManager::rtIndexLink)
        StartTurn(static_cast<const JournalManager::IndexLinkRecord*>(drawer->GetRecord())->target,
                  kTurnRight);
}

JournalSurface::RecordDrawer* JournalSurface::FindDrawerAt(const TPoint& point)
{
    // There are no drawers until ShowArticle has run, and then no press can hit one.
    return m_drawers ? m_drawers->FindDrawerAt(point, GetLeftPageArea(), GetRightPageArea()) : nullptr;
}

void JournalSurface::OnExchangeKey(const KeyedAnimationEventArg& key)
{
    // The animation can reach its key with no turn requested, and it can carry other keys; neither
    // may touch the pages.
    if (m_pendingArticle.IsEmpty() || key.keyName != kExchangeKey)
        return;
    JournalManager& journal = Journal();
    JournalManager::Article* article = journal.FindArticle(m_pendingArticle, false);
    // Comes before ShowArticle, which asks the journal for neighbours by character alone and so
    // needs the new article to be the current one.
    journal.SetCurrentArticle(article);
    ShowArticle(article, true);
    // Cleared so that a further exchange key does not show the same article again.
    m_pendingArticle = str();
}

void JournalSurface::DrawPages()
{
    // The region can be rendered after LoadConfig but before ResetStart has shown an article.
    if (!m_drawers)
        return;
    const struct
    {
        // A reference, because DrawJournalPage stores the width it used in the page itself.
        JournalPage& page;
        VisualItemSet* region;
    } pages[] = {{m_drawers->left, m_leftRegion}, {m_drawers->right, m_rightRegion}};
    for (const auto& page : pages)
        DrawJournalPage(page.page, PageArea(page.region), ItemOpacity(*FirstItem(*page.region)));
}

TRect JournalSurface::GetLeftPageArea() const
{
    return PageArea(m_leftRegion);
}

TRect JournalSurface::GetRightPageArea() const
{
    return PageArea(m_rightRegion);
}

// Null while the main surface is something other than the journal.
std::shared_ptr<JournalSurface> GetJournalSurface()
{
    return std::dynamic_pointer_cast<JournalSurface>(GetGameWindowInterface().GetMainSurface());
}

} // namespace zandor_interactive

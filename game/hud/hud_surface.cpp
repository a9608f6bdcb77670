// The HUD's making, loading and unmaking: its parts, the regions of its
// activity stack, its Lua functions and the game-wide events it hears.
#include "game/hud/hud_surface.h"

#include "game/hud/hud_bonus_buttons.h"
#include "game/hud/hud_character_buttons.h"
#include "game/hud/hud_coins.h"
#include "game/hud/hud_command_buttons.h"
#include "game/hud/hud_control_slot.h"
#include "game/hud/hud_counters.h"
#include "game/hud/hud_hints.h"
#include "game/hud/hud_inventory_bar.h"
#include "game/hud/hud_journal_buttons.h"
#include "game/hud/hud_pick_flights.h"
#include "game/hud/hud_status_line.h"

#include "game/animation/animation_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/profile_manager.h"
#include "game/core/session.h"
#include "game/core/storage_manager.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"

#include <lua.hpp>

namespace zandor_interactive {

using namespace QL50;

namespace {

// The HUD's regions are hit by their rectangles, though they are disabled
// and not shown.
constexpr uint8_t kRegionHitFlags =
    VisualItem::kHitBoundsOnly | VisualItem::kHitWhenDisabled | VisualItem::kHitWhenNotSelectable;

// The three globals carry the number of their binding, never the HUD's
// address: a copy a script kept reaches nothing once the HUD is gone.
LuaFunctionBinding g_coins("UpdateHudCoinsCounter");
LuaFunctionBinding g_jewels2("UpdateHudJewelCounter2");
LuaFunctionBinding g_jewelVisible("SetJewelCounterVisible");

// The cast relies on RegisterLuaFunctions, which binds these globals with a HudSurface as owner.
// The thunks test the result for null and then do nothing.
HudSurface* Owner(const LuaFunctionBinding& binding, lua_State* L)
{
    return static_cast<HudSurface*>(binding.GetOwner(L));
}

int CoinsThunk(lua_State* L)
{
    // lua_toboolean gives 0 for an argument that was not passed, so a script that leaves out
    // trailing arguments gets false for them.
    if (HudSurface* hud = Owner(g_coins, L)) {
        HudInterface& face = *hud;
        face.UpdateHudCoinsCounter(lua_toboolean(L, 1) != 0, lua_toboolean(L, 2) != 0,
                                   lua_toboolean(L, 3) != 0);
    }
    return 0;
}

int Jewels2Thunk(lua_State* L)
{
    if (HudSurface* hud = Owner(g_jewels2, L))
        hud->GetCounters().UpdateSecondJewels();
    return 0;
}

int JewelVisibleThunk(lua_State* L)
{
    if (HudSurface* hud = Owner(g_jewelVisible, L))
        hud->GetCounters().SetJewelsVisible(lua_toboolean(L, 1) != 0);
    return 0;
}

// The two arrays run in step: kBindings[i] is bound to kThunks[i], and m_luaBindings[i] later
// holds the number for the same i. A new function needs an entry at the same position in both.
LuaFunctionBinding* const kBindings[] = {&g_coins, &g_jewels2, &g_jewelVisible};
const lua_CFunction kThunks[] = {&CoinsThunk, &Jewels2Thunk, &JewelVisibleThunk};

// The game-wide animations the HUD's parts use right away.
const char* const kLoadAnimations[] = {"BadClickEffect", "StatusMessageAnimation", "JournalProgress",
                                       "JournalOpenedGlow"};

} // namespace

// Some parts take references to others: the coins need the hints, the pick flights need the
// counters, coins and inventory bar, and the command buttons need the bonus buttons. C++
// initialises members in the order of their declaration, not of this list, so the class must
// declare each part after those it refers to. GetButtons belongs to the base, which is complete by
// then.
HudSurface::HudSurface(const str& root)
    : ButtonSurfaceTemplate<VisualItemSurface>(root), m_counters(std::make_unique<HudCounters>(*this)),
      m_bonusButtons(std::make_unique<HudBonusButtons>(*this, GetButtons())),
      m_journalButtons(std::make_unique<HudJournalButtons>(*this, GetButtons())),
      m_statusLine(std::make_unique<HudStatusLine>(*this)),
      m_hints(std::make_unique<HudHints>(*this, GetButtons())),
      m_coins(std::make_unique<HudCoins>(*this, *m_hints)),
      m_inventoryBar(std::make_unique<HudInventoryBar>(*this, GetButtons())),
      m_pickFlights(std::make_unique<HudPickFlights>(*this, *m_counters, *m_coins, *m_inventoryBar)),
      m_controls(std::make_unique<HudControlSlot>(*this)),
      m_characterButtons(std::make_unique<HudCharacterButtons>(*this)),
      m_commandButtons(std::make_unique<HudCommandButtons>(*this, GetButtons(), *m_bonusButtons))
{
}

HudSurface::~HudSurface()
{
    // The parts leave the game-wide animations they listen to as they go.
    ReleaseLuaFunctions();
    // The m_listensTo flags record which events LoadConfig really joined, so a HUD destroyed
    // before loading leaves none. Each manager is also checked, since it may be gone before the
    // HUD.
    Session* session = GetSession();
    if (m_listensToSession && session != nullptr) {
        Unsubscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnTexturesRestored),
                    session->TexturesRestoredEvent);
        Unsubscribe(new SimpleHandler<HudSurface>(this, &HudSurface::ResetTimeCounter), session->ResumeEvent);
    }
    ProfileManager* profiles = GetProfileManager();
    if (m_listensToProfiles && profiles != nullptr) {
        Unsubscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnProfileSwitched),
                    profiles->AfterUserSwitch);
    }
    StorageManager* storage = GetStorageManager();
    if (m_listensToStorage && storage != nullptr)
        Unsubscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnProfileSwitched),
                    storage->StoryRestarted);
    // The region anchors' render events point at this HUD: the items are the
    // base's and go with it, but nothing may draw through them meanwhile.
    for (const char* anchor : {"hud_rg_inventoryshowregion", "hud_rg_hocontainer"}) {
        // Each step of the lookup is checked for null, so this also passes when the items were not
        // loaded.
        VisualItemSet* set = GetItemManager() != nullptr ? GetItemManager()->GetSet(anchor, true) : nullptr;
        if (set != nullptr && set->GetItem(0) != nullptr)
            set->GetItem(0)->RenderEvent.clear();
    }
}

bool HudSurface::IsOfKind(int kind) const
{
    return kind == kHudSurfaceKind || ButtonSurfaceTemplate<VisualItemSurface>::IsOfKind(kind);
}

str HudSurface::GetSetText(const str& setName) const
{
    VisualItemSet* set = GetItemManager()->GetSet(setName, true);
    // A missing set and a set without a first item both read as an empty text.
    return set != nullptr && set->GetItem(0) != nullptr ? set->GetItem(0)->GetText() : str();
}

void HudSurface::AddHubRegion(const str& name, Character::Type character)
{
    VisualItemSet* set = GetItemManager()->GetSet(name, false);
    // The set's address is the key to its character, so the entry has meaning only as long as the
    // item manager keeps that set.
    hubRegions[set] = character;
    PushRegion(set);
}

void HudSurface::PushRegion(VisualItemSet* region)
{
    // Regions are disabled once loaded and never drawn: the hit test must
    // look through that, or the mouse never finds them.
    GetActivityStack()->PushActivity(
        ActivityRecord{kRegionHitFlags, ActivityStack::kHover | ActivityStack::kClick, 1}, region);
}

void HudSurface::LoadConfig()
{
    // The base loads first because the rest of this method looks up its items by name. Later steps
    // also lean on earlier ones, so move them with care.
    ButtonSurfaceTemplate<VisualItemSurface>::LoadConfig();
    VisualItemManager& items = *GetItemManager();
    items.DisableRegionSets();

    // The bar is loaded before its show and hide regions are fetched and pushed further down.
    m_inventoryBar->Load();
    // The inventory bar and the control slot are drawn from the render events of these two
    // anchors. Both sets must exist and have a first item, as the results are used unchecked.
    Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnInventoryRegionRender),
              items.GetSet("hud_rg_inventoryshowregion", false)->GetItem(0)->RenderEvent);
    Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnControlRegionRender),
              items.GetSet("hud_rg_hocontainer", false)->GetItem(0)->RenderEvent);

    if (ProfileManager* profiles = GetProfileManager()) {
        // A profile switch and a restarted story share one handler, which resets the selected
        // bonus, the stored flight and the journal's look.
        Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnProfileSwitched),
                  profiles->AfterUserSwitch);
        m_listensToProfiles = true;
    }
    // A story started again leaves the HUD as a new player finds it: the
    // journal button's news of the old story goes with the old story.
    if (StorageManager* storage = GetStorageManager()) {
        Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnProfileSwitched),
                  storage->StoryRestarted);
        m_listensToStorage = true;
    }

    // Some texts share a frame: time and location use one region, and the two jewel values
    // another. For the first pair, the end of this method hides the time and shows the location.
    const std::pair<const char*, const char*> frames[] = {
        {"hud_txt_inventory", "hud_rg_txtinventoryvalue"},
        {"hud_txt_score_value", "hud_rg_txtscorevalue"},
        {"hud_txt_time_value", "hud_rg_txttimevalue"},
        {"hud_txt_location_value", "hud_rg_txttimevalue"},
        {"hud_txt_jewel_value", "hud_rg_txtjewelvalue"},
        {"hud_txt_jewel_value2", "hud_rg_txtjewelvalue"},
        {"hud_txt_jbshard_value", "hud_rg_txtshardvalue"},
        {"hud_txt_status_message", "hud_rg_txtstatusmessage"}};
    for (const auto& [text, region] : frames)
        items.AdjustTextPosition(text, region);

    AddHubRegion("hud_rg_hubregionedith", Character::Edith);
    AddHubRegion("hud_rg_hubregionroland", Character::Roland);
    AddHubRegion("hud_rg_hubregionsilas", Character::Silas);
    for (VisualItemSet* region : {m_inventoryBar->GetShowRegion(), m_inventoryBar->GetHideRegion()})
        PushRegion(region);

    m_counters->Load();
    m_coins->Load();

    // The control slot starts out with no control in it.
    m_controls->SwitchControl(nullptr);

    m_commandButtons->Load();
    m_hints->Load();
    m_characterButtons->Load();
    m_journalButtons->Load();
    m_bonusButtons->Load();
    // The pickers are added to the button container after the buttons of the parts loaded above.
    m_journalButtons->LoadPickers();

    RegisterLuaFunctions();
    if (Session* session = GetSession()) {
        Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::ResetTimeCounter), session->ResumeEvent);
        Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnTexturesRestored),
                  session->TexturesRestoredEvent);
        // Set only when a session was there to join, so the destructor knows whether it has
        // handlers to remove.
        m_listensToSession = true;
    }
    HudBonusButtons::DropBadSelected();
    m_bonusButtons->Update(false);
    SubscribeAnimations();
    ResetToBaseState();

    // This must follow the journal buttons' Load, which made the two looks it fetches by name and
    // left them hidden.
    m_journalButtons->ShowStoredLook();
    if (AnimationManager* animations = GetAnimationManager()) {
        animations->PatternHalfAnimHide("TimeCounterVisibility");
        animations->PatternHalfAnimShow("LocationNameVisibility");
    }
    // Set last, because the session's events are joined earlier: until now OnTexturesRestored does
    // nothing, so it cannot refresh character buttons in a HUD that is half loaded.
    m_loaded = true;
}

void HudSurface::SubscribeAnimations()
{
    // Without an animation manager nothing is checked or joined. With one, the names are checked
    // before the parts subscribe, because the status line and the journal buttons return silently
    // when their animation is missing and would then never hear it.
    AnimationManager* animations = GetAnimationManager();
    if (animations == nullptr)
        return;
    // Each must exist: the HUD uses their sequencers right away.
    for (const char* name : kLoadAnimations)
        if (!animations->GetAnimation(name, true))
            FatalError(Format("Can not locate animation with name %s", name));
    m_counters->Subscribe();
    m_statusLine->Subscribe();
    m_journalButtons->Subscribe();
}

void HudSurface::RegisterLuaFunctions()
{
    // Releasing first keeps one number per binding. Otherwise a second call would leave six
    // numbers for three bindings, and ReleaseLuaFunctions would read past the end of kBindings at
    // i = 3.
    ReleaseLuaFunctions();
    // With no Lua state the list stays empty, and a later release has nothing to do.
    if (GetGameLuaState() == nullptr)
        return;
    for (size_t i = 0; i < std::size(kBindings); ++i)
        m_luaBindings.push_back(kBindings[i]->Bind(this, kThunks[i]));
}

void HudSurface::ReleaseLuaFunctions()
{
    // Each number goes back to the binding that issued it. Clearing the list afterwards lets this
    // run again without effect, as happens when the destructor follows an earlier release.
    for (size_t i = 0; i < m_luaBindings.size(); ++i)
        kBindings[i]->Release(m_luaBindings[i]);
    m_luaBindings.clear();
}

void HudSurface::OnTexturesRestored()
{
    // The composed looks lived in render targets, which a device reset
    // empties.
    if (m_loaded)
        m_characterButtons->RefreshCharacterButtons();
}

void HudSurface::OnProfileSwitched()
{
    HudBonusButtons::DropBadSelected();
    // An item stored for a flight belongs to the game being left, so it is dropped before it can
    // fly into the new one's bar.
    m_pickFlights->SetItemFlyingToInventory(nullptr);
    // Refresh reads the stored flag again, so the button follows the state now in force and not
    // the one shown before.
    m_journalButtons->Refresh();
}

void HudSurface::OnControlRegionRender()
{
    m_controls->Draw();
}

void HudSurface::OnInventoryRegionRender()
{
    m_inventoryBar->Draw();
}

void InstallHudSurface()
{
    // The check makes repeated calls harmless: the type is registered once, and later calls leave
    // that registration in place.
    if (!IsSurfaceTypeRegistered(HudSurface::kTypeName))
        RegisterSurfaceType(HudSurface::kTypeName,
                            [](const str& root) { return std::make_shared<HudSurface>(root); });
}

} // namespace zandor_interactive

#include "game/hud/hud_surface.h"

#include "game/hud/ho_container.h"
#include "game/hud/hud_board_face.h"
#include "game/hud/hud_bonus_buttons.h"
#include "game/hud/hud_counters.h"
#include "game/hud/hud_helpers.h"
#include "game/hud/hud_journal_buttons.h"
#include "game/hud/inventory_container_hud_drawer.h"
#include "game/hud/journal_manager.h"

#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/motion_manager.h"
#include "game/controls/cursor.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/profile_manager.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/renderer/proxy_texture.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"

#include <lua.hpp>

namespace zandor_interactive {

using namespace QL50;

namespace {

// The three globals carry the number of their binding, never the HUD's
// address: a copy a script kept reaches nothing once the HUD is gone.
LuaFunctionBinding g_coins("UpdateHudCoinsCounter");
LuaFunctionBinding g_jewels2("UpdateHudJewelCounter2");
LuaFunctionBinding g_jewelVisible("SetJewelCounterVisible");

HudSurface* Owner(const LuaFunctionBinding& binding, lua_State* L)
{
    return static_cast<HudSurface*>(binding.GetOwner(L));
}

int CoinsThunk(lua_State* L)
{
    if (HudSurface* hud = Owner(g_coins, L))
        hud->UpdateHudCoinsCounter(lua_toboolean(L, 1) != 0, lua_toboolean(L, 2) != 0,
                                   lua_toboolean(L, 3) != 0);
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
        hud->SetJewelCounterVisible(lua_toboolean(L, 1) != 0);
    return 0;
}

LuaFunctionBinding* const kBindings[] = {&g_coins, &g_jewels2, &g_jewelVisible};
const lua_CFunction kThunks[] = {&CoinsThunk, &Jewels2Thunk, &JewelVisibleThunk};

// The game-wide animations whose sequencer's end the HUD hears.
const char* const kBadClickAnimation = "BadClickEffect";
const char* const kStatusAnimation = "StatusMessageAnimation";
const char* const kJournalProgress = "JournalProgress";
const char* const kJournalGlow = "JournalOpenedGlow";

} // namespace

HudSurface::HudSurface(const str& root)
    : ButtonSurfaceTemplate<VisualItemSurface>(root), m_counters(std::make_unique<HudCounters>(*this)),
      m_bonusButtons(std::make_unique<HudBonusButtons>(*this, GetButtons())),
      m_journalButtons(std::make_unique<HudJournalButtons>(*this, GetButtons()))
{
    SetInventoryHideDelay(kInventoryHideDelayMs);
}

HudSurface::~HudSurface()
{
    ReleaseLuaFunctions();
    UnsubscribeAnimations();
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
    if (activeControl) {
        Unsubscribe(new ParametricHandler<HudSurface, const std::shared_ptr<IControl>&>(
                        this, &HudSurface::OnControlHidden),
                    activeControl->Hidden);
    }
    // The region anchors' render events point at this HUD: the items are the
    // base's and go with it, but nothing may draw through them meanwhile.
    for (const char* anchor : {"hud_rg_inventoryshowregion", "hud_rg_hocontainer"}) {
        VisualItemSet* set = GetItemManager() != nullptr ? GetItemManager()->GetSet(anchor, true) : nullptr;
        if (set != nullptr && set->GetItem(0) != nullptr)
            set->GetItem(0)->RenderEvent.clear();
    }
    characterButtons.Clear();
    hintEffects.clear();
    activeControl.reset();
    pendingControl.reset();
    inventoryDrawer.reset();
}

bool HudSurface::IsOfKind(int kind) const
{
    return kind == kHudSurfaceKind || ButtonSurfaceTemplate<VisualItemSurface>::IsOfKind(kind);
}

VisualItemSet* HudSurface::Set(const str& name) const
{
    return GetItemManager()->GetSet(name, false);
}

str HudSurface::GetSetText(const str& setName) const
{
    VisualItemSet* set = GetItemManager()->GetSet(setName, true);
    return set != nullptr && set->GetItem(0) != nullptr ? set->GetItem(0)->GetText() : str();
}

std::shared_ptr<ItemButton> HudSurface::Button(const str& name) const
{
    return GetButtons().GetButton(name, true);
}

std::shared_ptr<ItemButton> HudSurface::CreateHudButton(const str& name, ButtonHandler handler)
{
    const str text = Format("hud_txt_%s", name.c_str());
    const str effect = Format("hud_ef_%s", name.c_str());
    const str picture = Format("hud_pr_%s", name.c_str());
    GetItemManager()->AdjustTextPosition(text, picture);
    std::shared_ptr<ItemButton> button = GetButtons().AddTextButton(
        name, true, *GetItemManager(), picture, picture + "cl", picture + "mo", str(), str(), str(),
        new ParametricHandler<HudSurface, const std::shared_ptr<ItemButton>&>(this, handler), text);
    if (VisualItemSet* background = GetItemManager()->GetSet(effect + "bg", true))
        button->GetLook(ItemButton::kLookSpare).push_back(background);
    return button;
}

void HudSurface::CreateCharacterButtons()
{
    // The state masks only serve as sources of the composed looks.
    VisualItemSet* masks[] = {Set("hud_ef_charactermaskhovered"), Set("hud_ef_charactermaskclicked"),
                              Set("hud_ef_charactermaskdisabled")};
    for (VisualItemSet* mask : masks)
        mask->SetEnabled(false);
    const char* const suffixes[] = {"mo", "cl", "disabled"};
    const std::pair<const char*, ButtonHandler> characters[] = {
        {"roland", &HudSurface::OnRolandButtonClicked},
        {"edith", &HudSurface::OnEdithButtonClicked},
        {"silas", &HudSurface::OnSilasButtonClicked}};
    // The cells lie side by side, two transparent pixels apart.
    m_characterLooks.clear();
    int right = 0, bottom = 1;
    for (const auto& character : characters) {
        VisualItemSet* picture = Set(Format("hud_pr_character%s", character.first));
        for (int k = 0; k < 3; ++k) {
            Image* portrait = picture->GetItem(0) != nullptr ? picture->GetItem(0)->GetImage() : nullptr;
            Image* cover = masks[k]->GetItem(0) != nullptr ? masks[k]->GetItem(0)->GetImage() : nullptr;
            if (portrait == nullptr || cover == nullptr)
                FatalError(Format("The character picture %s or its mask %s has no picture",
                                  picture->GetName(), masks[k]->GetName()));
            const TRect a = portrait->GetScreenRect(), b = cover->GetScreenRect();
            const int width = std::max(std::max(a.right - a.left, b.right - b.left), 1);
            const int height = std::max(std::max(a.bottom - a.top, b.bottom - b.top), 1);
            CharacterLook look;
            look.picture = picture;
            look.mask = masks[k];
            look.cell = TRect(right, 0, right + width, height);
            look.name = Format("%s_%s", character.first, suffixes[k]);
            m_characterLooks.push_back(look);
            right += width + 2;
            bottom = std::max(bottom, height);
        }
    }
    m_characterPageSize = TPoint(std::max(right, 1), bottom);
    const std::shared_ptr<TTexture> page = DrawCharacterLooks();
    size_t index = 0;
    for (const auto& character : characters) {
        VisualItemSet* picture = Set(Format("hud_pr_character%s", character.first));
        VisualItemSet* hover = CreateMaskedSet(m_characterLooks[index++], page);
        VisualItemSet* pressed = CreateMaskedSet(m_characterLooks[index++], page);
        VisualItemSet* off = CreateMaskedSet(m_characterLooks[index++], page);
        characterButtons.AddButton(
            character.first, true, {picture}, {pressed}, {hover}, {off}, {}, picture, str(),
            new ParametricHandler<HudSurface, const std::shared_ptr<ItemButton>&>(this, character.second));
    }
}

VisualItemSet* HudSurface::CreateMaskedSet(CharacterLook& look, const std::shared_ptr<TTexture>& page)
{
    look.item = new VisualItem(look.name);
    ShowCharacterLook(look, page);
    auto* set = new VisualItemSet(look.name);
    set->AddItem(look.item);
    const Image* portrait = look.picture->GetItem(0)->GetImage();
    set->SetPosition(TVec2(portrait->GetPosition().x + portrait->GetOffset().x,
                           portrait->GetPosition().y + portrait->GetOffset().y));
    return GetItemManager()->AddSet(set, look.picture);
}

void HudSurface::ShowCharacterLook(const CharacterLook& look, const std::shared_ptr<TTexture>& page)
{
    if (!page || look.item == nullptr)
        return;
    if (std::shared_ptr<TProxyTexture> cell = TProxyTexture::Create(
            Format("hud_character_looks/%s", look.name.c_str()), look.cell, page, false))
        look.item->SetImage(new Image(cell));
}

std::shared_ptr<TTexture> HudSurface::DrawCharacterLooks()
{
    std::shared_ptr<TTexture> page = TTexture::Create(m_characterPageSize.x, m_characterPageSize.y, true, 1);
    if (!page)
        return nullptr;
    page->Clear();
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr || !renderer->BeginRenderTarget(page)) {
        // The looks stay transparent; the portraits' own looks are unharmed.
        LogWarning("HUD", "The character buttons' looks could not be drawn");
        return page;
    }
    if (renderer->Begin2d()) {
        for (const CharacterLook& look : m_characterLooks) {
            const TVec2 centre(float(look.cell.left) + float(look.cell.right - look.cell.left) / 2.0f,
                               float(look.cell.top) + float(look.cell.bottom - look.cell.top) / 2.0f);
            look.picture->GetItem(0)->GetImage()->DrawAt(TVec2(1.0f, 1.0f), centre, 1.0f, 0.0f, 0);
            look.mask->GetItem(0)->GetImage()->DrawAt(TVec2(1.0f, 1.0f), centre, 1.0f, 0.0f, 0);
        }
        renderer->End2d();
    }
    renderer->EndRenderTarget();
    return page;
}

void HudSurface::RefreshCharacterButtons()
{
    const std::shared_ptr<TTexture> page = DrawCharacterLooks();
    for (const CharacterLook& look : m_characterLooks)
        ShowCharacterLook(look, page);
}

void HudSurface::AddHubRegion(const str& name, Character::Type character)
{
    VisualItemSet* set = Set(name);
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
    ButtonSurfaceTemplate<VisualItemSurface>::LoadConfig();
    VisualItemManager& items = *GetItemManager();
    items.DisableRegionSets();

    VisualItemSetList slots;
    items.FindSetsWithPrefix(slots, "hud_rg_caseslot");
    inventoryDrawer = std::make_shared<InventoryContainerHudDrawer>(
        std::vector<VisualItemSet*>(slots.begin(), slots.end()));

    Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnInventoryRegionRender),
              Set("hud_rg_inventoryshowregion")->GetItem(0)->RenderEvent);
    Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnControlRegionRender),
              Set("hud_rg_hocontainer")->GetItem(0)->RenderEvent);

    if (ProfileManager* profiles = GetProfileManager()) {
        Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnProfileSwitched),
                  profiles->AfterUserSwitch);
        m_listensToProfiles = true;
    }

    for (const char* side : {"left", "right"}) {
        const str picture = Format("hud_pr_inventoryarrow%s", side);
        const bool left = str(side) == "left";
        std::shared_ptr<ItemButton> arrow = GetButtons().AddTextButton(
            Format("inventoryarrow%s", side), true, items, picture, picture + "cl", picture + "mo",
            picture + "disabled", str(), str(),
            new ParametricHandler<HudSurface, const std::shared_ptr<ItemButton>&>(
                this, left ? &HudSurface::OnInventoryArrowLeft : &HudSurface::OnInventoryArrowRight),
            str());
        arrow->GetLook(ItemButton::kLookSpare).push_back(Set(Format("hud_ef_inventoryarrow%sbg", side)));
        if (left)
            inventoryDrawer->SetLeftArrow(arrow);
        else
            inventoryDrawer->SetRightArrow(arrow);
    }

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

    inventoryShowRegion = Set("hud_rg_inventoryshowregion");
    inventoryHideRegion = Set("hud_rg_inventoryhideregion");
    AddHubRegion("hud_rg_hubregionedith", Character::Edith);
    AddHubRegion("hud_rg_hubregionroland", Character::Roland);
    AddHubRegion("hud_rg_hubregionsilas", Character::Silas);
    for (VisualItemSet* region : {inventoryShowRegion, inventoryHideRegion})
        PushRegion(region);

    m_counters->Load();
    for (int i = 0; i < 3; ++i) {
        coinIcons[i] = Set(Format("hud_pr_coins%d", i + 1));
        goldCoinIcons[i] = Set(Format("hud_pr_gcoin%d", i + 1));
    }
    hintBackground = Set("hud_pr_hintbg");
    for (int i = 0; i < 3; ++i) {
        goldCoinIcons[i]->SetEnabled(false);
        coinIcons[i]->SetEnabled(false);
    }
    hintBackground->SetEnabled(false);
    hintText = Set("hud_txt_hint");
    hintText->SetEnabled(false);
    hintMask = Set("hud_ef_hintmask");
    hintMask->SetEnabled(false);

    SwitchControl(nullptr);

    CreateHudButton("pause", &HudSurface::OnPauseClicked);
    CreateHudButton("reset", &HudSurface::OnResetClicked);
    CreateHudButton("skip", &HudSurface::OnSkipClicked);
    CreateHudButton("menu", &HudSurface::OnMenuButtonClicked);
    CreateHudButton("back", &HudSurface::OnBackClicked);

    items.AdjustTextPosition("hud_txt_hint", "hud_pr_hint");
    std::shared_ptr<ItemButton> hint =
        GetButtons().AddTextButton("hint", true, items, "hud_pr_hint", "hud_pr_hintcl", "hud_pr_hintmo",
                                   "hud_pr_hintdisabled", str(), str(),
                                   new ParametricHandler<HudSurface, const std::shared_ptr<ItemButton>&>(
                                       this, &HudSurface::OnHintClicked),
                                   "hud_txt_hint");
    hint->GetLook(ItemButton::kLookSpare).push_back(Set("hud_pr_hintbgshade"));
    hint->GetLook(ItemButton::kLookSpare).push_back(hintMask);

    CreateCharacterButtons();

    m_journalButtons->Load();
    m_bonusButtons->Load();
    m_journalButtons->LoadPickers();

    RegisterLuaFunctions();
    if (Session* session = GetSession()) {
        Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::ResetTimeCounter), session->ResumeEvent);
        Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnTexturesRestored),
                  session->TexturesRestoredEvent);
        m_listensToSession = true;
    }
    HudBonusButtons::DropBadSelected();
    m_bonusButtons->Update(false);
    SubscribeAnimations();
    ResetToBaseState();

    m_journalButtons->ShowStoredLook();
    if (AnimationManager* animations = GetAnimationManager()) {
        animations->PatternHalfAnimHide("TimeCounterVisibility");
        animations->PatternHalfAnimShow("LocationNameVisibility");
    }
    m_loaded = true;
}

void HudSurface::SubscribeAnimations()
{
    AnimationManager* animations = GetAnimationManager();
    if (animations == nullptr)
        return;
    // Each must exist: the HUD uses their sequencers right away.
    for (const char* name : {kBadClickAnimation, kStatusAnimation, kJournalProgress, kJournalGlow})
        if (!animations->GetAnimation(name, true))
            FatalError(Format("Can not locate animation with name %s", name));
    std::shared_ptr<Sequencer> badClick = animations->GetAnimation(kBadClickAnimation, true)->GetSequencer();
    Subscribe(new ParametricHandler<HudSurface, std::shared_ptr<Sequencer>>(
                  this, &HudSurface::OnBadClickEffectEnded),
              badClick->Finished);
    std::shared_ptr<Sequencer> status = animations->GetAnimation(kStatusAnimation, true)->GetSequencer();
    Subscribe(new ParametricHandler<HudSurface, std::shared_ptr<Sequencer>>(
                  this, &HudSurface::OnStatusMessageAnimationEnded),
              status->Finished);
    m_animationSequencers = {badClick, status};
    m_journalButtons->Subscribe();
}

void HudSurface::UnsubscribeAnimations()
{
    // The animations are game-wide and outlive a HUD whose window is made
    // again: leave every one of them.
    if (m_animationSequencers.size() == 2) {
        if (std::shared_ptr<Sequencer> badClick = m_animationSequencers[0].lock()) {
            Unsubscribe(new ParametricHandler<HudSurface, std::shared_ptr<Sequencer>>(
                            this, &HudSurface::OnBadClickEffectEnded),
                        badClick->Finished);
        }
        if (std::shared_ptr<Sequencer> status = m_animationSequencers[1].lock()) {
            Unsubscribe(new ParametricHandler<HudSurface, std::shared_ptr<Sequencer>>(
                            this, &HudSurface::OnStatusMessageAnimationEnded),
                        status->Finished);
        }
    }
    m_animationSequencers.clear();
}

void HudSurface::RegisterLuaFunctions()
{
    ReleaseLuaFunctions();
    if (GetGameLuaState() == nullptr)
        return;
    for (size_t i = 0; i < std::size(kBindings); ++i)
        m_luaBindings.push_back(kBindings[i]->Bind(this, kThunks[i]));
}

void HudSurface::ReleaseLuaFunctions()
{
    for (size_t i = 0; i < m_luaBindings.size(); ++i)
        kBindings[i]->Release(m_luaBindings[i]);
    m_luaBindings.clear();
}

void HudSurface::OnTexturesRestored()
{
    // The composed looks lived in render targets, which a device reset
    // empties.
    if (m_loaded)
        RefreshCharacterButtons();
}

void HudSurface::OnProfileSwitched()
{
    HudBonusButtons::DropBadSelected();
    pendingFlightItem = nullptr;
    m_journalButtons->Refresh();
}

void HudSurface::OnControlRegionRender()
{
    if (activeControl)
        activeControl->Draw();
}

void HudSurface::OnInventoryRegionRender()
{
    if (inventoryDrawer)
        inventoryDrawer->Draw();
}

void HudSurface::OnItemHook0(std::shared_ptr<BasicSurface>, VisualItemSet* set)
{
    // A press on what the hint pointed at ends the hint's aim.
    if (set != nullptr && set == hintTargetSet)
        ShowStarHints(nullptr);
}

Event* HudSurface::GetInventoryEntryClicked()
{
    return inventoryDrawer ? &inventoryDrawer->EntryClicked : nullptr;
}

bool HudSurface::HasInventoryDrawer(const void* entry) const
{
    return inventoryDrawer &&
           inventoryDrawer->FindDrawer(static_cast<const InventoryEntry*>(entry)) != nullptr;
}

std::shared_ptr<SceneHud::HoList> HudSurface::GetHoList()
{
    for (const std::shared_ptr<IControl>& control : {activeControl, pendingControl})
        if (control && control->GetType() == IControl::kHoList)
            return std::dynamic_pointer_cast<HoContainer>(control);
    // A scene that asks for its list before it handed the HUD one gets a
    // fresh list shown in the list's place.
    std::shared_ptr<IControl> list = CreateHoContainer();
    SwitchControl(list);
    return std::dynamic_pointer_cast<HoContainer>(list);
}

std::shared_ptr<SceneHud::HoList> HudSurface::NewHoList()
{
    // The list shown may still be hiding; asking for the shown list would
    // then hand back its old lines.
    std::shared_ptr<IControl> list = CreateHoContainer();
    SwitchControl(list);
    return std::dynamic_pointer_cast<HoContainer>(list);
}

std::shared_ptr<IControl> HudSurface::CreateHoContainer()
{
    return std::make_shared<HoContainer>(
        Set("hud_rg_hocontainer"), [this] { return GetItemManager()->GetSet("hud_pr_tooltipdot", true); });
}

void InstallHudSurface()
{
    if (!IsSurfaceTypeRegistered(HudSurface::kTypeName))
        RegisterSurfaceType(HudSurface::kTypeName,
                            [](const str& root) { return std::make_shared<HudSurface>(root); });
}

} // namespace zandor_interactive

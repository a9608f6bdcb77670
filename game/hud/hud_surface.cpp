#include "game/hud/hud_surface.h"

#include "game/hud/ho_container.h"
#include "game/hud/hud_board_face.h"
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
        hud->UpdateHudJewelCounter2();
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

HudSurface::HudSurface(const str& root) : ButtonSurfaceTemplate<VisualItemSurface>(root)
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

void HudSurface::SetText(VisualItemSet* set, const str& text)
{
    // The counters are written every frame; a text lays itself out anew
    // when set, so only a change is written.
    VisualItem* item = set != nullptr ? set->GetItem(0) : nullptr;
    if (item != nullptr && item->GetText() != text)
        item->SetText(text);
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

std::shared_ptr<BasicSurface> HudSurface::MainSurface() const
{
    return GetDialogsInterface().GetMainSurface();
}

bool HudSurface::MainSurfaceIs(int kind) const
{
    std::shared_ptr<BasicSurface> main = MainSurface();
    return main && main->IsOfKind(kind);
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

std::shared_ptr<TTexture> HudSurface::ComposeStateTexture(VisualItemSet* picture, VisualItemSet* mask)
{
    Image* portrait = picture->GetItem(0) != nullptr ? picture->GetItem(0)->GetImage() : nullptr;
    Image* cover = mask->GetItem(0) != nullptr ? mask->GetItem(0)->GetImage() : nullptr;
    if (portrait == nullptr || cover == nullptr)
        FatalError(Format("The character picture %s or its mask %s has no picture", picture->GetName(),
                          mask->GetName()));
    const TRect a = portrait->GetScreenRect(), b = cover->GetScreenRect();
    const int width = std::max(a.right - a.left, b.right - b.left);
    const int height = std::max(a.bottom - a.top, b.bottom - b.top);
    std::shared_ptr<TTexture> canvas = TTexture::Create(std::max(width, 1), std::max(height, 1), true, 1);
    TRenderer* renderer = TRenderer::GetInstance();
    if (!canvas)
        return nullptr;
    canvas->Clear();
    if (renderer == nullptr || !renderer->BeginRenderTarget(canvas)) {
        // The look stays transparent; the portrait's own look is unharmed.
        LogWarning("HUD",
                   Format("The %s look of %s could not be drawn", mask->GetName(), picture->GetName()));
        return canvas;
    }
    if (renderer->Begin2d()) {
        const TVec2 centre(float(width) / 2.0f, float(height) / 2.0f);
        portrait->DrawAt(TVec2(1.0f, 1.0f), centre, 1.0f, 0.0f, 0);
        cover->DrawAt(TVec2(1.0f, 1.0f), centre, 1.0f, 0.0f, 0);
        renderer->End2d();
    }
    renderer->EndRenderTarget();
    return canvas;
}

VisualItemSet* HudSurface::CreateMaskedSet(const str& name, VisualItemSet* picture, VisualItemSet* mask)
{
    auto* item = new VisualItem(name);
    if (std::shared_ptr<TTexture> texture = ComposeStateTexture(picture, mask))
        item->SetImage(new Image(texture));
    auto* set = new VisualItemSet(name);
    set->AddItem(item);
    const Image* portrait = picture->GetItem(0)->GetImage();
    set->SetPosition(TVec2(portrait->GetPosition().x + portrait->GetOffset().x,
                           portrait->GetPosition().y + portrait->GetOffset().y));
    return GetItemManager()->AddSet(set, picture);
}

std::shared_ptr<ItemButton> HudSurface::CreateCharacterButton(const str& name, ButtonHandler handler)
{
    // The state masks only serve as sources of the composed looks.
    VisualItemSet* hovered = Set("hud_ef_charactermaskhovered");
    VisualItemSet* clicked = Set("hud_ef_charactermaskclicked");
    VisualItemSet* disabled = Set("hud_ef_charactermaskdisabled");
    for (VisualItemSet* mask : {hovered, clicked, disabled})
        mask->SetEnabled(false);
    VisualItemSet* picture = Set(Format("hud_pr_character%s", name.c_str()));
    VisualItemSet* hover = CreateMaskedSet(Format("%s_mo", name.c_str()), picture, hovered);
    VisualItemSet* pressed = CreateMaskedSet(Format("%s_cl", name.c_str()), picture, clicked);
    VisualItemSet* off = CreateMaskedSet(Format("%s_disabled", name.c_str()), picture, disabled);
    return characterButtons.AddButton(
        name, true, {picture}, {pressed}, {hover}, {off}, {}, picture, str(),
        new ParametricHandler<HudSurface, const std::shared_ptr<ItemButton>&>(this, handler));
}

void HudSurface::RefreshCharacterButtons()
{
    const std::pair<int, const char*> looks[] = {{ItemButton::kLookHover, "hud_ef_charactermaskhovered"},
                                                 {ItemButton::kLookPressed, "hud_ef_charactermaskclicked"},
                                                 {ItemButton::kLookDisabled, "hud_ef_charactermaskdisabled"}};
    for (const char* name : {"edith", "roland", "silas"}) {
        VisualItemSet* picture = Set(Format("hud_pr_character%s", name));
        std::shared_ptr<ItemButton> button = characterButtons.GetButton(name, true);
        for (const auto& [look, mask] : looks) {
            VisualItemSetList& sets = button->GetLook(look);
            VisualItem* item = sets.empty() ? nullptr : sets.front()->GetItem(0);
            if (item == nullptr)
                continue;
            if (std::shared_ptr<TTexture> texture = ComposeStateTexture(picture, Set(mask)))
                item->SetImage(new Image(texture));
        }
    }
}

void HudSurface::AddJournalPicker(int index)
{
    const str name = Format("journalpicker%d", index);
    const str region = Format("hud_rg_journalballoonuser%d", index);
    const char* suffixes[] = {"na", "down", "mo", "disabled"};
    str texts[4];
    for (int i = 0; i < 4; ++i) {
        texts[i] = Format("txt_hud_journalpicker%d%s", index, suffixes[i]);
        GetItemManager()->AdjustTextPosition(texts[i], region);
    }
    std::shared_ptr<ItemButton> button = GetButtons().AddTextButton(
        name, true, *GetItemManager(), texts[0], texts[1], texts[2], texts[3], str(), str(),
        new ParametricHandler<HudSurface, const std::shared_ptr<ItemButton>&>(
            this, &HudSurface::OnJournalPickerClicked),
        str());
    button->SetEnabled(false);
    // The pickers show with the balloon only.
    button->SetVisibilityImmediately(false);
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

    scoreText = Set("hud_txt_score_value");
    timeText = Set("hud_txt_time_value");
    locationText = Set("hud_txt_location_value");
    jewelText = Set("hud_txt_jewel_value");
    shardText = Set("hud_txt_jbshard_value");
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

    CreateCharacterButton("roland", &HudSurface::OnRolandButtonClicked);
    CreateCharacterButton("edith", &HudSurface::OnEdithButtonClicked);
    CreateCharacterButton("silas", &HudSurface::OnSilasButtonClicked);

    for (const char* look : {"closed", "opened"}) {
        const str base = Format("hud_pr_journal%s", look);
        const bool closed = str(look) == "closed";
        std::shared_ptr<ItemButton> journal =
            GetButtons().AddTextButton(Format("journal_%s", look), true, items, base + "na", base + "cl",
                                       base + "mo", closed ? base + "disabled" : str(), str(), str(),
                                       new ParametricHandler<HudSurface, const std::shared_ptr<ItemButton>&>(
                                           this, &HudSurface::OnJournalButtonClicked),
                                       str());
        journal->SetVisibilityImmediately(false);
    }

    for (int n = 1; n <= 4; ++n)
        items.AdjustTextPosition(Format("txt_hud_jbbonus%d", n), Format("hud_pr_jbbonus%d", n));
    for (int n = 1; n <= 4; ++n) {
        const str picture = Format("hud_pr_jbbonus%d", n);
        GetButtons().AddTextButton(Format("jbbonus%d", n), false, items, picture, picture + "cl",
                                   picture + "mo", str(), str(), "menu_mouse_over",
                                   new ParametricHandler<HudSurface, const std::shared_ptr<ItemButton>&>(
                                       this, &HudSurface::OnJbBonusButtonClicked),
                                   Format("txt_hud_jbbonus%d", n));
    }
    for (int n = 0; n < 3; ++n)
        AddJournalPicker(n);

    RegisterLuaFunctions();
    if (Session* session = GetSession()) {
        Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::ResetTimeCounter), session->ResumeEvent);
        Subscribe(new SimpleHandler<HudSurface>(this, &HudSurface::OnTexturesRestored),
                  session->TexturesRestoredEvent);
        m_listensToSession = true;
    }
    DropBadSelectedBonus();
    UpdateJbBonusButtons(false);
    SubscribeAnimations();
    ResetToBaseState();

    AnimationManager* animations = GetAnimationManager();
    GameStateStore* state = GetGameStateStore();
    if (animations != nullptr)
        animations->SeekAnimationToKey(kJournalProgress, "journal_closed_begin_appear");
    if (state != nullptr && state->JournalHudFxActive->Peek()) {
        Button("journal_opened")->SetVisibilityImmediately(true);
        if (animations != nullptr)
            if (std::shared_ptr<KeyedAnimation> glow = animations->GetAnimation(kJournalGlow, true))
                glow->GetSequencer()->Resume();
    } else {
        UpdateJournalClosedButton();
        Button("journal_closed")->SetVisibilityImmediately(true);
    }
    if (animations != nullptr) {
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
    std::shared_ptr<KeyedAnimation> progress = animations->GetAnimation(kJournalProgress, true);
    Subscribe(new ParametricHandler<HudSurface, const KeyedAnimationEventArg&>(
                  this, &HudSurface::OnJournalProgressKey),
              progress->KeyEvent);
    m_journalProgress = progress;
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
    if (std::shared_ptr<KeyedAnimation> progress = m_journalProgress.lock()) {
        Unsubscribe(new ParametricHandler<HudSurface, const KeyedAnimationEventArg&>(
                        this, &HudSurface::OnJournalProgressKey),
                    progress->KeyEvent);
    }
    m_journalProgress.reset();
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
    DropBadSelectedBonus();
    RefreshJournalButton();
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

/*
 * Runs the title screen: it ties the menu's buttons to handlers that open dialogs, start the story
 * or open the publisher's address. Play reaches StartGame directly, after a first profile has been
 * created, or after the player agrees to reset a completed game. A click on the logo leaves a
 * watch that Update polls until the opener reports an outcome. Changes of visibility trigger the
 * start notice and the return to the premium page, and decide whether a failed link is still told
 * to the player.
 */
#include "game/dialogs/main_menu_surface.h"

#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/info_content.h"
#include "game/dialogs/premium_content.h"
#include "game/dialogs/question_contents.h"
#include "game/dialogs/score_table.h"
#include "game/dialogs/visual_item_content.h"

#include "game/animation/animation_manager.h"
#include "game/core/episode.h"
#include "game/core/events.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_preferences_store.h"
#include "game/core/game_state_store.h"
#include "game/core/profile_manager.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/core/storage_manager.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"
#include "game/surfaces/activity_stack.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using ButtonHandler = ParametricHandler<MainMenuSurface, const std::shared_ptr<ItemButton>&>;
using MenuHandler = SimpleHandler<MainMenuSurface>;

const char* const kNewProfileScript = "scripts/new_profile_dialog.lua";
const char* const kReallyExitScript = "scripts/window/really_exit_window.lua";
const char* const kProfilesScript = "scripts/window/profiles_window.lua";
const char* const kReallyExitName = "really_exit";
const char* const kNoticeScript = "scripts/window/notice_dialog.lua";
const char* const kNoticeName = "notice";
const char* const kCheatRegion = "ui_menu_rg_cheatregion";
// Hover, press and release; hit on the picture's rectangle.
constexpr uint32_t kCheatRegionActivity = 7;
constexpr uint32_t kCheatRegionHitTest = 2;

void PlaySound(const char* name, int fadeInMs = 0)
{
    PlaySoundFromDatabase(name, 1.0f, false, 0, fadeInMs);
}

// Without a store the game counts as not completed, so Play starts the story without asking about
// a reset.
bool IsGameCompleted()
{
    GameStateStore* store = GetGameStateStore();
    return store != nullptr && store->GameCompleted->Peek();
}

// The opener lives in a function's static variable, so it is constructed on first use and shared
// by all menus. While it is empty, OpenUrl falls back to the platform's own opener.
MainMenuSurface::UrlOpener& UrlOpenerSlot()
{
    static MainMenuSurface::UrlOpener opener;
    return opener;
}

TLinkWatch OpenUrl(const str& url)
{
    return UrlOpenerSlot() ? UrlOpenerSlot()(url) : OpenURLWatched(url);
}

void DisplayDialog(const char* script, const char* name)
{
    // Without its script the dialog's modal window would stay on top for
    // good, waiting for a close nobody sends, and the menu below it dead.
    if (!FileExists(script)) {
        LogError("DIALOG", Format("The window script %s is missing; the dialog %s is not shown", str(script),
                                  str(name)));
        return;
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->DisplayDialog(script, str(), str(), name);
}

} // namespace

MainMenuSurface::MainMenuSurface(const str& root) : ButtonSurfaceTemplate<ParalaxSurface>(root)
{
}

MainMenuSurface::~MainMenuSurface()
{
    // The events belong to the profile manager, so without one there is nothing to leave. Each
    // flag tells whether its subscription was made; the handlers hold a plain pointer to this menu
    // and must not outlive it. Unsubscribe gets a newly built handler, which therefore has to
    // match by object and method, not by address.
    if (ProfileManager* profiles = GetProfileManager()) {
        if (m_subscribedToSwitches)
            Unsubscribe(new MenuHandler(this, &MainMenuSurface::UpdateProfileText),
                        profiles->AfterUserSwitch);
        if (m_waitingForProfile)
            Unsubscribe(new MenuHandler(this, &MainMenuSurface::OnProfileCreated), profiles->UserCreated);
    }
}

bool MainMenuSurface::IsOfKind(int kind) const
{
    return kind == kKind || ParalaxSurface::IsOfKind(kind);
}

// The name given here is also the key for finding the button later, as UpdateProfileText does with
// "profiles". The three picture names are item sets from the menu's configuration, so the items
// must be loaded before a button is added.
void MainMenuSurface::AddMenuButton(const char* name, const char* normal, const char* pressed,
                                    const char* hover,
                                    void (MainMenuSurface::*click)(const std::shared_ptr<ItemButton>&))
{
    GetButtons().AddTextButton(name, true, *GetItemManager(), normal, pressed, hover, str(), str(),
                               "menu_mouse_over", new ButtonHandler(this, click), str());
}

void MainMenuSurface::LoadConfig()
{
    // The base class goes first: the item manager and the sets used by all the following steps
    // come from the configuration it loads.
    ParalaxSurface::LoadConfig();
    VisualItemManager& items = *GetItemManager();
    items.DisableRegionSets();
    AddMenuButton("play", "ui_menu_pr_buttonplayna", "ui_menu_pr_buttonplaycl", "ui_menu_pr_buttonplaymo",
                  &MainMenuSurface::OnPlayClicked);
    AddMenuButton("options", "ui_menu_pr_buttonoptionsna", "ui_menu_pr_buttonoptionscl",
                  "ui_menu_pr_buttonoptionsmo", &MainMenuSurface::OnOptionsClicked);
    AddMenuButton("exit", "ui_menu_pr_buttonquitna", "ui_menu_pr_buttonquitcl", "ui_menu_pr_buttonquitmo",
                  &MainMenuSurface::OnExitClicked);
    AddMenuButton("scores", "ui_menu_pr_buttonscoresna", "ui_menu_pr_buttonscorescl",
                  "ui_menu_pr_buttonscoresmo", &MainMenuSurface::OnScoresClicked);
    AddMenuButton("rules", "ui_menu_pr_buttonrulesna", "ui_menu_pr_buttonrulescl", "ui_menu_pr_buttonrulesmo",
                  &MainMenuSurface::OnRulesClicked);
    // This button is a text, not a picture, so the same set serves all three states and its look
    // does not change under the mouse.
    AddMenuButton("profiles", "txtProfiles", "txtProfiles", "txtProfiles",
                  &MainMenuSurface::OnProfilesClicked);
    items.AdjustTextPosition("txtProfiles", "ui_menu_rg_profilestextregion");
    // Must follow the adding of the "profiles" button, which it looks up to show or hide.
    UpdateProfileText();
    SetUpPremiumAndLogo();
    if (ProfileManager* profiles = GetProfileManager()) {
        Subscribe(new MenuHandler(this, &MainMenuSurface::UpdateProfileText), profiles->AfterUserSwitch);
        // Remembered so that the destructor leaves the event only if it was joined; a profile
        // manager that turns up after loading has no subscription from this menu.
        m_subscribedToSwitches = true;
    }
    items.GetSet("txtVersionInfo", false)->SetEnabled(false);
}

void MainMenuSurface::SetUpPremiumAndLogo()
{
    VisualItemManager& items = *GetItemManager();
    AddMenuButton("premium", "ui_menu_pr_buttoncontentna", "ui_menu_pr_buttoncontentcl",
                  "ui_menu_pr_buttoncontentmo", &MainMenuSurface::OnPremiumClicked);
    // These sets are switched off whatever the premium state is. Whether the premium page may open
    // is decided in OnPremiumClicked, at the time of the click.
    for (const char* set :
         {"ui_menu_pr_premiumblock", "ui_menu_pr_premiumbuttoncover", "ui_menu_pr_logonoclick"})
        items.GetSet(set, false)->SetEnabled(false);
    AddMenuButton("logo", "ui_menu_pr_logona", "ui_menu_pr_logodown", "ui_menu_pr_logomo",
                  &MainMenuSurface::OnLogoClicked);
    ActivityRecord region;
    region.activityType = kCheatRegionActivity;
    region.hitFlags = kCheatRegionHitTest;
    GetActivityStack()->PushActivity(region, items.GetSet(kCheatRegion, false));
    Subscribe(
        new ParametricHandler<MainMenuSurface, VisualItemSet*>(this, &MainMenuSurface::OnCheatRegionClicked),
        GetActivityStack()->ReleaseEvent);
    UpdateCheaterText();
}

// Runs once at loading and again after each switch of profile. A user number below zero means that
// no profile is chosen and gives an empty name. The button is hidden while there are no profiles,
// but its text is set all the same, so it is right as soon as the button shows.
void MainMenuSurface::UpdateProfileText()
{
    ProfileManager* profiles = GetProfileManager();
    const int user = profiles != nullptr ? profiles->GetCurrentUser() : -1;
    const str name = profiles != nullptr && user >= 0 ? profiles->GetProfileName(user) : str();
    GetButtons()
        .GetButton("profiles", true)
        ->SetVisibilityImmediately(profiles != nullptr && profiles->GetUserCount() > 0);
    if (VisualItem* text = GetFirstItemOfSet(*GetItemManager(), "txtProfiles"))
        text->SetText(GetLocalizedText("menu@btn@profiles", name, str(), str()));
}

// Called at loading and at each activation, so a change of developer mode made while the menu was
// away shows when it comes back.
void MainMenuSurface::UpdateCheaterText()
{
    GetItemManager()->GetSet("ui_menu_pr_cheatertext", false)->SetEnabled(IsDeveloperMode());
}

void MainMenuSurface::OnCheatRegionClicked(VisualItemSet*)
{
}

void MainMenuSurface::OnPlayClicked(const std::shared_ptr<ItemButton>&)
{
    ProfileManager* profiles = GetProfileManager();
    // With no profile yet, the story has to wait for one. The subscription is made before the
    // dialog opens so that the creation cannot be missed, and it stays if the player closes the
    // dialog without creating a profile. Without a profile manager this step is passed over.
    if (profiles != nullptr && profiles->GetUserCount() == 0) {
        // Once only: reopening the dialogue must not start the game twice.
        if (!m_waitingForProfile) {
            Subscribe(new MenuHandler(this, &MainMenuSurface::OnProfileCreated), profiles->UserCreated);
            m_waitingForProfile = true;
        }
        DisplayDialog(kNewProfileScript, "new_profile_dialog");
        return;
    }
    if (IsGameCompleted()) {
        std::shared_ptr<ResetGameContent> question = MakeDialogueContent<ResetGameContent>();
        // Only a "Yes" leads on to OnResetConfirmed and from there to StartGame; this handler
        // returns without starting anything.
        question->SetYesAction(std::make_shared<MenuHandler>(this, &MainMenuSurface::OnResetConfirmed));
        SurfaceContainer& container = GetCurrentWindow().GetSurfaceContainer();
        std::shared_ptr<DialogueSurface> dialogue = GetDialogueSurface(container);
        dialogue->SetContent(question);
        // With the border's Close button hidden, the question is left to its own answers. The
        // content is set first and the dialog activated last, so it comes up complete.
        dialogue->SetCloseButtonVisible(false);
        container.ActivateSurface(dialogue);
        return;
    }
    StartGame();
}

void MainMenuSurface::ShowStartNotice()
{
    ProfileManager* profiles = GetProfileManager();
    const str notice = profiles != nullptr ? profiles->TakeStartNotice() : str();
    // The notice is the key of a localized text; an empty one means that there is nothing to tell
    // and no window opens.
    if (notice.IsEmpty())
        return;
    if (TWindowManager* manager = GetWindowManager())
        manager->DisplayDialog(kNoticeScript, GetLocalizedText(notice), str(), kNoticeName);
}

void MainMenuSurface::StopWaitingForProfile()
{
    if (!m_waitingForProfile)
        return;
    // Clearing the flag lets a later click on Play subscribe again if there is still no profile.
    m_waitingForProfile = false;
    if (ProfileManager* profiles = GetProfileManager())
        Unsubscribe(new MenuHandler(this, &MainMenuSurface::OnProfileCreated), profiles->UserCreated);
}

void MainMenuSurface::OnProfileCreated()
{
    // The wait ends before the game starts; otherwise a profile created later, for example from
    // the profiles window, would start the story again.
    StopWaitingForProfile();
    StartGame();
}

// The old progress is removed before the story starts: first the profile's stored files, then its
// entry in the score table. Either step is skipped when its owner does not exist, and the story
// starts regardless.
void MainMenuSurface::OnResetConfirmed()
{
    if (StorageManager* storage = GetStorageManager())
        storage->DeleteUserStoreFiles();
    if (ScoreTable* table = GetScoreTable())
        table->RemoveCurrentProfile();
    StartGame();
}

void MainMenuSurface::StartGame()
{
    if (AnimationManager* animations = GetAnimationManager()) {
        animations->PatternHalfAnimHide("TimeCounterVisibility");
        animations->PatternHalfAnimShow("LocationNameVisibility");
    }
    GameFlowManager* flow = GetGameFlowManager();
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    ScriptHelper* helper = sequence != nullptr ? sequence->GetScriptHelper() : nullptr;
    // The episode count is tested here because the code below takes the current episode and
    // episode 0 by reference, which needs at least one to exist.
    if (flow == nullptr || helper == nullptr || flow->GetEpisodeCount() == 0) {
        LogWarning("MENU", "No story to start");
        return;
    }
    Episode& episode = flow->GetCurrentEpisode();
    // Compares addresses, not contents: the test holds only when the current episode is the flow's
    // own first entry. That start enters the episode's scene directly and queues the guide,
    // without going through the hub lookup below.
    if (&episode == &flow->GetEpisode(0)) {
        episode.ApplyVisit();
        helper->EnterArea(episode.GetEnteringScene());
        helper->QueueDelayedLuaCall("ShowGuide('HudCharacterShow')", 2000, "hub_act1", 4, str());
        return;
    }
    // The hub's name is made from the act number, so act 2 looks for "hub_act2". Only if the
    // current sequence knows such an area does the flow enter the hub.
    const str hub = Format("hub_act%d", episode.GetAct());
    if (helper->FindLogicalItem(hub, true) == nullptr) {
        // A story without hubs goes on where the episode enters.
        LogWarning("MENU", Format("There is no area '%s'; entering '%s'", hub, episode.GetEnteringScene()));
        helper->EnterArea(episode.GetEnteringScene());
        return;
    }
    flow->EnterCurrentActHub();
}

void MainMenuSurface::OnOptionsClicked(const std::shared_ptr<ItemButton>&)
{
    OpenOptionsDialogue();
    PlaySound("button_click4");
}

void MainMenuSurface::OnScoresClicked(const std::shared_ptr<ItemButton>&)
{
    OpenScoreDialogue();
    PlaySound("button_click4");
}

void MainMenuSurface::OnRulesClicked(const std::shared_ptr<ItemButton>&)
{
    OpenRulesDialogue();
    PlaySound("button_click4");
}

void MainMenuSurface::OnExitClicked(const std::shared_ptr<ItemButton>&)
{
    TWindowManager* manager = GetWindowManager();
    TWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
    const str name = top != nullptr ? top->GetName() : str();
    TWindow* reallyExit = nullptr;
    // The exit question may be the top window itself or a child of it. Finding it either way keeps
    // a second click from opening the question twice; only the click sound is played then.
    if (top != nullptr)
        reallyExit = name == kReallyExitName ? top : top->FindChild(kReallyExitName, -1);
    // During a cutscene or cinematic the exit is requested at once, without the question. With no
    // modal window at all the name is empty, so the normal path with the question is taken.
    if (name == "cutscene_dialog" || name == "cinematic_dialog") {
        PlaySound("button_click");
        SetExitRequested();
    } else if (reallyExit == nullptr) {
        DisplayDialog(kReallyExitScript, kReallyExitName);
    }
    PlaySound("button_click4");
}

void MainMenuSurface::OnProfilesClicked(const std::shared_ptr<ItemButton>&)
{
    DisplayDialog(kProfilesScript, "profile");
}

// Also called with a null button from OnVisibleStatusChanged, so the argument must stay unused.
// The sound plays whether or not the page opens.
void MainMenuSurface::OnPremiumClicked(const std::shared_ptr<ItemButton>&)
{
    PlaySound("button_click2", 100);
    GamePreferencesStore* preferences = GetGamePreferencesStore();
    // Missing preferences count as locked. A locked page shows the guide's tooltip if there is a
    // script helper, and leaves the dialog alone.
    if (preferences == nullptr || !preferences->PremiumMenuUnlocked().Peek()) {
        if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
            if (ScriptHelper* helper = sequence->GetScriptHelper())
                helper->ShowGuide("PremiumMenuBlockedTooltip");
        return;
    }
    SurfaceContainer& container = GetCurrentWindow().GetSurfaceContainer();
    std::shared_ptr<DialogueSurface> dialogue = GetDialogueSurface(container);
    dialogue->SetContent(CreatePremiumContent());
    container.ActivateSurface(dialogue);
}

void MainMenuSurface::OnLogoClicked(const std::shared_ptr<ItemButton>&)
{
    const str url = GetSetting("publisherurl");
    const std::string text = url.c_str();
    // The setting must begin with one of the two web schemes, in lower case: searching backwards
    // from position 0 can match only at the start. An ftp address, a bare host name or an empty
    // setting is logged and never reaches the opener.
    if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) {
        LogWarning("MENU", url.IsEmpty() ? str("No publisher address to open")
                                         : Format("Not opening '%s': not a web address", url));
        return;
    }
    // The address is kept because the outcome may come many updates later, and the failure message
    // needs it then.
    m_link = url;
    // Set again at each click, since an earlier departure from the menu may have turned the
    // message off.
    m_tellLinkFailure = true;
    // Clicked again, the address is handed over afresh: the first opener,
    // if it is still looking for a browser, is ended with its watch.
    m_linkWatch = OpenUrl(url);
    // Asks once right away, so an opener that already knows its outcome is dealt with in the same
    // click instead of at the next update.
    WatchLink();
}

void MainMenuSurface::Update()
{
    ButtonSurfaceTemplate<ParalaxSurface>::Update();
    WatchLink();
}

void MainMenuSurface::WatchLink()
{
    // An empty watch means that no address is being opened, which is the usual case at each
    // update.
    if (!m_linkWatch)
        return;
    const TLinkOutcome outcome = m_linkWatch();
    if (outcome == TLinkOutcome::kPending)
        return;
    // The watch is dropped as soon as the outcome is final, before anything is shown, so one click
    // gives at most one message.
    m_linkWatch = nullptr;
    if (outcome == TLinkOutcome::kOpened)
        return;
    // Without a browser the button would do nothing at all: the player is
    // told, and given the address to take elsewhere.
    LogWarning("MENU", Format("The publisher address %s could not be opened", m_link));
    if (!m_tellLinkFailure || GameWindow::GetInstance() == nullptr)
        return;
    // The box is first made with an empty text, because OnOneRow fits the address to a text box
    // that has been laid out already. Then the real text goes in, and a second layout sizes the
    // dialog to it.
    const std::shared_ptr<InfoContent> box =
        CreateMessageBox(GetLocalizedText("menu@website@caption"), str(), str(), str());
    box->SetText(GetLocalizedText("menu@website@not_opened", box->OnOneRow(m_link)));
    box->AdjustLayout();
    ShowDialogueContent(*box, GetCurrentWindow().GetSurfaceContainer());
}

// Holds for all menus, not just one. Passing an empty opener brings the platform's own back.
void MainMenuSurface::SetUrlOpener(UrlOpener opener)
{
    UrlOpenerSlot() = std::move(opener);
}

void MainMenuSurface::OnActivating()
{
    std::shared_ptr<HudInterface> hud = RequireHud();
    // Only a HUD that is also a surface can be hidden; another implementation of the interface is
    // left as it is.
    if (auto surface = std::dynamic_pointer_cast<BasicSurface>(hud))
        surface->SetVisible(false);
}

void MainMenuSurface::Activate()
{
    ParalaxSurface::Activate();
    UpdateCheaterText();
    if (ExtendedSoundManager* sounds = GetExtendedSoundManager())
        sounds->SetMusicPackage("main_theme");
    if (IsGameCompleted())
        if (GameWindow* window = GameWindow::GetInstance())
            window->GetSurfaceContainer().PrecacheSurfaces({});
}

void MainMenuSurface::OnVisibleStatusChanged(ElementVisibility::Visibility status)
{
    ParalaxSurface::OnVisibleStatusChanged(status);
    // The player has gone on (the story started): an answer the opener gives
    // after that is only logged, not told in a box over whatever the title
    // screen shows when it is back. The opener itself goes on, so a browser
    // it finds still opens.
    if (status == ElementVisibility::kDisappearing)
        m_tellLinkFailure = false;
    // The notice waits until the menu is fully shown, while the return to the premium page further
    // down starts as soon as the menu begins to appear.
    if (status == ElementVisibility::kShown)
        ShowStartNotice();
    if (status != ElementVisibility::kAppearing || !IsGameCompleted())
        return;
    GamePreferencesStore* preferences = GetGamePreferencesStore();
    if (preferences != nullptr && preferences->ReturnToPremiumMenu().Peek()) {
        // The request is cleared before the page opens, so it is honoured once. OnPremiumClicked
        // still checks the lock: if the page is locked, the player gets the tooltip and the
        // request is used up.
        preferences->ReturnToPremiumMenu().Get() = false;
        OnPremiumClicked(nullptr);
    }
}

// Has to run before a surface is created by the name "main_menu_surface"; the factory passes the
// root folder on to the constructor.
void RegisterMainMenuSurfaceType()
{
    RegisterSurfaceType("main_menu_surface",
                        [](const str& root) { return std::make_shared<MainMenuSurface>(root); });
}

} // namespace zandor_interactive

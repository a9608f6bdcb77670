#pragma once

#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/paralax_surface.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/link_opening.h"
#include "core/platform/str.h"

#include <functional>
#include <memory>

namespace zandor_interactive {

class ItemButton;
class VisualItemSet;

// The title screen: a parallax surface with the menu's buttons (play,
// options, exit, scores, rules, the player's name, premium, logo), the
// current player's name, and the marker shown in developer mode. Play makes
// a profile first when there is none, asks before restarting a finished
// game, and otherwise enters the story where the player stands.
//
// The sets it needs (a missing one is fatal): the buttons'
// "ui_menu_pr_button<name>{na,cl,mo}" (the exit button's name is "quit",
// premium's "content"), "ui_menu_pr_logo{na,down,mo}", "txtProfiles" with
// its region "ui_menu_rg_profilestextregion", "txtVersionInfo",
// "ui_menu_pr_premiumblock", "ui_menu_pr_premiumbuttoncover",
// "ui_menu_pr_logonoclick", "ui_menu_rg_cheatregion" and
// "ui_menu_pr_cheatertext".
class MainMenuSurface : public ButtonSurfaceTemplate<ParalaxSurface>
{
public:
    static constexpr int kKind = SurfaceKind::kMainMenu;
    using UrlOpener = std::function<QL50::TLinkWatch(const QL50::str&)>;

    explicit MainMenuSurface(const QL50::str& root);
    ~MainMenuSurface() override;

    bool IsOfKind(int kind) const override;
    void LoadConfig() override;
    void Activate() override;
    // Hides the HUD; fatal "Can not locate surface by type" without one.
    void OnActivating() override;
    void OnVisibleStatusChanged(ElementVisibility::Visibility status) override;
    // Follows the publisher's address handed to the desktop.
    void Update() override;

    void OnPlayClicked(const std::shared_ptr<ItemButton>& button);
    void OnOptionsClicked(const std::shared_ptr<ItemButton>& button);
    void OnExitClicked(const std::shared_ptr<ItemButton>& button);
    void OnScoresClicked(const std::shared_ptr<ItemButton>& button);
    void OnRulesClicked(const std::shared_ptr<ItemButton>& button);
    void OnProfilesClicked(const std::shared_ptr<ItemButton>& button);
    void OnPremiumClicked(const std::shared_ptr<ItemButton>& button);
    void OnLogoClicked(const std::shared_ptr<ItemButton>& button);

    // Enters the story: the first episode's entering scene (with the HUD's
    // character guide queued), or the current act's hub.
    void StartGame();
    bool IsWaitingForProfile() const { return m_waitingForProfile; }

    // What opens the publisher's address; tests put their own in place
    // (null: the platform's).
    static void SetUrlOpener(UrlOpener opener);
    // Whether the last address handed to the desktop is still on its way.
    bool IsOpeningLink() const { return static_cast<bool>(m_linkWatch); }

private:
    void UpdateProfileText();
    void UpdateCheaterText();
    void OnProfileCreated();
    void OnResetConfirmed();
    void OnCheatRegionClicked(VisualItemSet* set);
    void SetUpPremiumAndLogo();
    void AddMenuButton(const char* name, const char* normal, const char* pressed, const char* hover,
                       void (MainMenuSurface::*click)(const std::shared_ptr<ItemButton>&));
    void StopWaitingForProfile();
    // What the profile manager has to tell about the player list, in the
    // notice dialog, once.
    void ShowStartNotice();
    // Once the desktop has failed to open the address, the player is told,
    // and shown it to type into a browser, unless the title screen has been
    // left since.
    void WatchLink();

    // The address handed to the desktop while its opener runs; the opener
    // looks for a browser beside the frames, and goes with the watch.
    QL50::TLinkWatch m_linkWatch;
    QL50::str m_link;
    // Whether the player is still at the title screen where the address was
    // asked for, to be told in a box if it does not open.
    bool m_tellLinkFailure = false;

    bool m_subscribedToSwitches = false;
    bool m_waitingForProfile = false;
};

void RegisterMainMenuSurfaceType();

} // namespace zandor_interactive

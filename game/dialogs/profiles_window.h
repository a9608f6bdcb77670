#pragma once

#include "core/script/window.h"

#include <cstdint>

namespace zandor_interactive {

// The player-profile dialogue: ten rows ("check_0".."check_9" buttons with
// "label_0".."label_9" texts) filled from the preferences database, a click
// on a row's check switches to that profile, the background strips
// ("background_middle_1", ...), "background_bottom" and the buttons
// "button_new", "button_delete", "button_ok" follow the last row, and the
// dialogue slides down onto the screen's centre on the music clock. While it
// exists the Lua functions ProfilesDialogNew, ProfilesDialogDelete,
// ProfilesDialogUpdateView and ProfilesDialogDeleteRememberYesNo act for it
// (the newest profiles window owns them). It closes when the player leaves
// the game.
class ProfilesWindow : public QL50::TWindow
{
public:
    static constexpr int kRows = 10;
    static constexpr uint32_t kSlideMilliseconds = 500;
    static constexpr int kSlideHeight = 768;
    static constexpr int kParkOffset = 1024;
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;
    // The modal window the dialogue's script makes.
    static constexpr const char* kModalName = "profile_dialog";

    static QL50::TWindow* Create();
    static QL50::TClassId GetClassId();

    ProfilesWindow();
    ~ProfilesWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(QL50::TClassId id) const override;
    bool IsClass(QL50::TClassId id) const override;
    // Fills and lays out the rows, parks the window out of sight and starts
    // the slide-in.
    void PostChildrenInit(const QL50::TWindowStyle& style) override;
    // A row's check clicked: that profile becomes the current one.
    bool OnMessage(QL50::TMessage* message) override;
    // The slide-in step on the music clock; always goes on.
    bool OnTimer() override;
    virtual void Close();

    // 1 when the list is full (10 profiles), else 0.
    int OnNew();
    // 0 without the confirmation; 1 when nothing may be deleted (one profile
    // at most, or no current profile); else deletes the current profile,
    // refreshes and answers 0.
    int OnDelete();
    void UpdateView();
    void SetDeleteConfirmed(bool confirmed) { m_deleteConfirmed = confirmed; }
    bool IsDeleteConfirmed() const { return m_deleteConfirmed; }
    // Follows the rows with the backgrounds and buttons for n visible rows
    // and centres the window on the screen.
    void LayOut(int visibleRows);

    uint32_t GetStartTime() const { return m_startTime; }

private:
    bool m_deleteConfirmed = false;
    bool m_moving = false;
    bool m_placementPending = true;
    uint32_t m_startTime = 0;
    int m_homeLeft = 0;
    int m_homeTop = 0;
    // This window's binding of each Lua function.
    int m_bindings[4] = {};
};

} // namespace zandor_interactive

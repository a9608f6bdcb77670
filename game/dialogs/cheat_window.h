#pragma once

#include "game/dialogs/game_window.h"

namespace zandor_interactive {

// The developers' game window: everything the game window does, plus keys
// that help to walk through the game while the session's developer flag is
// raised (a start straight into a named screen raises it):
//   Tab  shows or hides the surface in container slot 12
//   '3'  tints the scene's findable objects, or gives them their colour back
//   '5'  asks for a hint in the screen on top
//   'E'  finishes the current episode
//   'M'  opens the scene list
//   'Q'  hands out the current scene's held-back inventory items
// With the flag every key press counts as handled. Releasing Control starts
// a jewel board that waits for its upgrades, flag or not.
class CheatWindow : public GameWindow
{
public:
    static constexpr int kTabKey = 9;
    static constexpr int kControlKey = -120;
    // The container slot Tab toggles.
    static constexpr int32_t kToggledSlot = 12;

    static QL50::TWindow* Create();
    static QL50::TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(QL50::TClassId id) const override;
    bool IsClass(QL50::TClassId id) const override;
    bool OnKeyDown(int key, int modifiers) override;
    bool OnKeyUp(int key) override;

    // Switches the scene sequence to the screen "ui_scene_list"; nothing
    // without a sequence.
    void OpenSceneList();

private:
    void RunDeveloperKey(int key);
};

} // namespace zandor_interactive

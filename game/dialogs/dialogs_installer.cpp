/*
 * Connects the dialogs to the rest of the game, which reaches them through interfaces and
 * registered names. InstallGameDialogs is the way in: it hands over the score table, the window
 * link, the dialogue pages and the desktop functions, then registers the window classes, the
 * surface types and a start check. The first group is handed over on every call, the second only
 * on the first. The service objects are function statics passed on as plain pointers, so they stay
 * valid until the program ends.
 */
#include "game/dialogs/dialogs_installer.h"

#include "game/dialogs/animated_window.h"
#include "game/dialogs/basic_window.h"
#include "game/dialogs/chapter_tally_content.h"
#include "game/dialogs/cheat_window.h"
#include "game/dialogs/debug_overlay_surface.h"
#include "game/dialogs/desktop_functions.h"
#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/dialogue_kinds.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/game_window_link.h"
#include "game/dialogs/info_content.h"
#include "game/dialogs/main_menu_surface.h"
#include "game/dialogs/pause_surface.h"
#include "game/dialogs/pause_window.h"
#include "game/dialogs/premium_content.h"
#include "game/dialogs/profiles_window.h"
#include "game/dialogs/scene_list_surface.h"
#include "game/dialogs/score_table.h"
#include "game/dialogs/strategy_guide_surface.h"

#include "game/core/game_start.h"
#include "game/core/game_window_interface.h"
#include "game/core/window_classes.h"
#include "game/scene_logic/dialogue_content_interface.h"
#include "game/surfaces/surface_factory.h"

#include <memory>

namespace zandor_interactive {

namespace {

// The pages the scene scripts open.
class SceneDialogueContents : public DialogueContentInterface
{
public:
    std::shared_ptr<DialogueSurfaceContent> CreateTextualContent(const QL50::str& caption,
                                                                 const QL50::str& text) override
    {
        // The namespace must be spelled out: inside the class the bare name finds this method,
        // which would call itself without end. The next two methods do the same.
        return zandor_interactive::CreateTextualContent(caption, text);
    }
    std::shared_ptr<DialogueSurfaceContent> CreateMessageBox(const QL50::str& caption, const QL50::str& text,
                                                             const QL50::str& icon,
                                                             const QL50::str& voiceover) override
    {
        return zandor_interactive::CreateMessageBox(caption, text, icon, voiceover);
    }
    std::shared_ptr<DialogueSurfaceContent> CreatePremiumContent() override
    {
        return zandor_interactive::CreatePremiumContent();
    }
    std::shared_ptr<DialogueSurfaceContent> CreateInfoContent(const QL50::str& caption, const QL50::str& text,
                                                              const QL50::str& icon,
                                                              const QL50::str& voiceOver) override
    {
        std::shared_ptr<InfoContent> content = MakeDialogueContent<InfoContent>();
        content->SetCaption(caption);
        content->SetIcon(icon);
        content->SetText(text);
        content->SetVoiceover(voiceOver);
        // Comes last, as the layout has to see the caption, icon, text and voiceover set above.
        content->AdjustLayout();
        return content;
    }
    std::shared_ptr<DialogueSurfaceContent> CreateChapterTallyContent() override
    {
        return MakeDialogueContent<ChapterTallyContent>();
    }
};

} // namespace

void RegisterDialogWindowClasses()
{
    // The name is the key and Create the maker, so a window can be made from its class name alone.
    // The name here is text that the compiler does not check against the class.
    RegisterGameWindowClass("BasicWindow", &BasicWindow::Create);
    RegisterGameWindowClass("AnimatedWindow", &AnimatedWindow::Create);
    RegisterGameWindowClass("GameWindow", &GameWindow::Create);
    RegisterGameWindowClass("PauseWindow", &PauseWindow::Create);
    RegisterGameWindowClass("ReallyExitWindow", &ReallyExitWindow::Create);
    RegisterGameWindowClass("WrapperWindow", &WrapperWindow::Create);
    RegisterGameWindowClass("ProfilesWindow", &ProfilesWindow::Create);
    RegisterGameWindowClass("CheatWindow", &CheatWindow::Create);
}

void RegisterDialogSurfaceTypes()
{
    // Registered through a lambda because this surface's constructor takes the root; the other
    // types below bring their own register functions.
    RegisterSurfaceType("debug_overlay_surface",
                        [](const QL50::str& root) { return std::make_shared<DebugOverlaySurface>(root); });
    RegisterPauseSurfaceType();
    RegisterMainMenuSurfaceType();
    RegisterStrategyGuideSurfaceType();
    RegisterSceneListSurfaceType();
}

void InstallDesktopFunctions()
{
    // Built on the first call and the same object on later ones, so installing again keeps the
    // wallpaper copy and screensaver line it last noted.
    static DesktopFunctions desktop;
    SetDesktopInterface(&desktop);
}

void InstallGameDialogs()
{
    // Tests empty the session's steps between runs.
    InstallScoreTable();
    // The services again too, as tests put the defaults back.
    static GameWindowLink window;
    SetGameWindowInterface(&window);
    static SceneDialogueContents contents;
    SetDialogueContentInterface(&contents);
    InstallDesktopFunctions();
    // Divides the function: what stands above is repeated at each call, what follows is done once
    // in the process, so no class, surface type or check is registered twice from here.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterDialogWindowClasses();
    RegisterDialogSurfaceTypes();
    RegisterStartCheck(&FindMissingDialogueContent);
}

} // namespace zandor_interactive

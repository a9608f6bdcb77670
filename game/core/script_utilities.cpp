/*
 * Wraps engine services in free functions for scripts and game code: dialogs, localised text, a
 * flat rectangle, text measuring, sounds, a copy of the log and skipping mini-games. Where the
 * window manager, string table, renderer or game window is absent, a call does nothing or hands
 * back its input. Three file-level flags hold the reason for the pause, the quit request and the
 * cursor choice. They belong to the process and not to a session, so a new run starts from the
 * defaults only after ResetRunFlags.
 */
#include "game/core/script_utilities.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/scene_logic_interface.h"

#include "core/platform/file.h"
#include "core/platform/file_data.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/string_table.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/renderer.h"
#include "core/renderer/vertex_array.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"
#include "core/text/text_graphic.h"

#include <string>

namespace zandor_interactive {

using namespace QL50;

namespace {

// The kind of surface every mini-game is.
constexpr int kMiniGameSurfaceKind = 21;

bool g_pauseRequestedByPlayer = true;
bool g_exitRequested = false;
bool g_systemCursor = false;

// Keeps a script's name from leaving the user folder: "report1" passes, while an empty name,
// "a/b", "c:x" and even "a..b" are refused.
bool IsPlainFileName(const str& name)
{
    const std::string text = name.c_str();
    return !text.empty() && text.find_first_of("/\\:") == std::string::npos &&
           text.find("..") == std::string::npos;
}

// Scene logic has to exist before it is asked whether it is still initialising. A NaN volume fails
// the comparison and stays silent, like zero or less.
bool MayPlayActionSound(const str& name, float volume)
{
    const SceneLogicInterface& logic = GetSceneLogicInterface();
    return !name.IsEmpty() && volume > 0.0f && logic.Exists() && !logic.DuringInit();
}

} // namespace

// The parameter order differs from DisplayDialog's, which takes the script first and the window's
// name last.
void CallScriptFunction(const str& name, const str& script, const str& body, const str& title)
{
    if (TWindowManager* manager = GetWindowManager())
        manager->DisplayDialog(script, body, title, name);
}

void OpenPauseWindow(bool requestedByPlayer)
{
    // Set before the dialog opens, so the window's script can already read the reason through
    // PauseOpenedNormally.
    g_pauseRequestedByPlayer = requestedByPlayer;
    CallScriptFunction("pause", "scripts/window/pause_window.lua", "", "");
}

bool PauseOpenedNormally()
{
    return g_pauseRequestedByPlayer;
}

str GetLocalizedText(const str& label, const str& first, const str& second, const str& third)
{
    TPlatform* platform = TPlatform::Instance();
    StringTable* strings = platform != nullptr ? platform->GetStringTable() : nullptr;
    // Without a string table the label itself comes back and the three arguments are dropped.
    return strings != nullptr ? strings->GetString(label, first, second, third) : label;
}

void DrawColoredRect(const TRect& rect, const TColor& colour)
{
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr)
        return;
    // The corners run around the edge from the top left, so the fan makes two triangles, 0-1-2 and
    // 0-2-3, that fill the rectangle. Another order would make them overlap or leave a gap.
    TVec2 corners[4] = {TVec2(float(rect.left), float(rect.top)), TVec2(float(rect.right), float(rect.top)),
                        TVec2(float(rect.right), float(rect.bottom)),
                        TVec2(float(rect.left), float(rect.bottom))};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    T2dVertex quad[4];
    BuildQuadVertices(TVec2(0.0f, 0.0f), quad, corners, uv, nullptr, colour.a, &colour);
    TVertexArray array = TVertexArray::From2dVertices(quad, 4);
    // The default 2D effect draws it; without a texture the vertex colour is
    // the whole colour.
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    // The default effect is shared with other 2D drawing, so its texture is kept here and put back
    // after the draw; otherwise later drawing would lose it.
    std::shared_ptr<TTexture> texture = effect->GetTexture();
    effect->SetTexture(nullptr);
    renderer->DrawVertices(kTriangleFan, array);
    effect->SetTexture(texture);
}

unsigned GetRequesterTextHeight(const str& text, int width, int height, int alignment, const str& font,
                                int size)
{
    const TColor white(1.0f, 1.0f, 1.0f, 1.0f);
    // A temporary graphic does the layout and is never drawn; only its bounds count. Bounds from 4
    // to 40 give a height of 36.
    TTextGraphic graphic(text, width, height, alignment, font, size, &white);
    TRect bounds;
    graphic.GetTextBounds(bounds, 1.0f);
    return unsigned(bounds.bottom - bounds.top);
}

unsigned GetRequesterLocalizedTextHeight(const str& text, int width, int height, int alignment,
                                         const str& font, int size)
{
    // The text is measured as it comes, with no label lookup.
    return GetRequesterTextHeight(text, width, height, alignment, font, size);
}

bool FileExistsForScript(const str& path)
{
    return FileExists(path);
}

void PlayActionSound(const str& name, float volume)
{
    // Plays once with tag 0 and a fade-in of 100 ms; the checks are made in PlayActionSoundFull.
    PlayActionSoundFull(name, volume, false, 0, 100);
}

void PlayActionSoundFull(const str& name, float volume, bool looped, int tag, int fadeInMs)
{
    if (MayPlayActionSound(name, volume))
        PlaySoundFromDatabase(name, volume, looped, tag, fadeInMs);
}

void SaveBugReport(const str& name)
{
    if (!IsPlainFileName(name)) {
        LogError("SCRIPT", Format("SaveBugReport: '%s' is not a plain file name; no report written", name));
        return;
    }
    // The log is opened before the report is created, so an unreadable log leaves no empty report
    // behind.
    std::unique_ptr<TFile> log = TFile::Create("user:logfile.txt", kFileRead);
    if (!log) {
        LogError("SCRIPT", "SaveBugReport: the log cannot be read; no report written");
        return;
    }
    std::unique_ptr<TFile> report = TFile::Create(str("user:") + name + ".txt", kFileWrite);
    if (!report) {
        LogError("SCRIPT", Format("SaveBugReport: user:%s.txt cannot be written", name));
        return;
    }
    char buffer[4096];
    // Writes only as many bytes as were read, since the last block is usually short: with full
    // reads, 10000 bytes go out as 4096, 4096 and 1808. A read of 0 ends the copy.
    for (unsigned read; (read = log->Read(buffer, sizeof buffer)) != 0;)
        report->Write(buffer, read);
}

void SkipCurrentTopMinigame()
{
    GameWindowInterface& window = GetGameWindowInterface();
    if (!window.HasGameWindow())
        return;
    if (window.IsTopSurfaceOfKind(kMiniGameSurfaceKind))
        window.SkipTopSurface();
    else
        LogError("SURFACE", "Trying to skip surface which is not derived from minigame surface");
}

void StartFadeout()
{
    TWindowManager* manager = GetWindowManager();
    // A stack of one holds just the root, which has to stay, so this acts from two windows up.
    if (manager == nullptr || manager->GetModalStack().size() <= 1)
        return;
    manager->PopModalUntil(manager->GetTopModal()->GetName());
}

void MoveWindowToFront(const str& name)
{
    TWindowManager* manager = GetWindowManager();
    // A missing manager, an empty stack and a name that is not found all end in a null window, and
    // nothing moves.
    TWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
    if (TWindow* window = top != nullptr ? top->FindChild(name, -1) : nullptr)
        window->SetDepth(TWindow::kToFront);
}

bool ExitRequested()
{
    return g_exitRequested;
}

void SetExitRequested()
{
    g_exitRequested = true;
}

void ResetRunFlags()
{
    // These values have to match the initialisers at the top, or a second run would start
    // differently from the first.
    g_exitRequested = false;
    g_pauseRequestedByPlayer = true;
    g_systemCursor = false;
}

bool UsesSystemCursor()
{
    return g_systemCursor;
}

void SetUsesSystemCursor(bool on)
{
    g_systemCursor = on;
}

} // namespace zandor_interactive

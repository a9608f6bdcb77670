#pragma once

// What the HUD surface and its controls share: the window's main surface,
// the game-wide half animations that show and hide the HUD's parts, its
// sounds and guides, and a text written only when it changes.
#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

class AnimationManager;
class BasicSurface;
class VisualItemSet;

namespace hud {

// The window's main surface, or none.
std::shared_ptr<BasicSurface> MainSurface();
bool MainSurfaceIs(int kind);
// The game's animation manager, or null.
AnimationManager* Animations();
// Plays the half animation toward its shown or its hidden half.
void ShowHalf(const char* name, bool shown);
bool HalfShown(const char* name);
void Play(const char* name);
// The current scene's guides of that name.
void TriggerGuides(const QL50::str& name);
// Writes the first item's text of the set. The counters are written every
// frame and a text lays itself out anew when set, so only a change is
// written.
void SetText(VisualItemSet* set, const QL50::str& text);

} // namespace hud
} // namespace zandor_interactive

#pragma once

#include "core/platform/platform_data.h"

#include "host/window/event.h"
#include "host/window/video.h"

namespace QL50 {

// The point that stands for "where the pointer is now".
const TPoint kCurrentPointer(-10000, -10000);

// Turns one event of the window into platform events: input at once to the
// game's event callback, state changes (close, activation, full screen)
// through the queue.
void WindowProc(TPlatformData& data, const host::window::Event& event);

// Builds an event. Modifiers -1 read Shift and Control from the keyboard;
// kCurrentPointer reads the pointer. Queued events wait for
// DispatchPlatformEvents; others go to the game at once, and a false answer
// quits with exit code 0.
void PostPlatformEvent(TPlatformData& data, int type, int eventData, int modifiers, TPoint point,
                       bool queued);

// The game's event callback; false without one (logged), and while the
// platform object or the window manager does not exist.
bool CallEventHandler(TPlatformData& data, const PlatformEvent& event);

// Delivers the queued events, oldest first.
void DispatchPlatformEvents(TPlatformData& data);

// Queues an activation change when the state differs and pauses the sound
// while inactive or while the device is lost.
void SetActive(TPlatformData& data, bool active);
void ApplySoundPause(const TPlatformData& data);

// A resting pointer gives a hover event when its time has come.
void PollHover(TPlatformData& data, unsigned now);

// A point in window pixels in game coordinates: the window's scaling undone,
// then the drawing offset taken off.
TPoint MapWindowPoint(const TPlatformData& data, int x, int y);
TPoint WindowPointToGame(int x, int y, host::window::Size window, host::window::Size backBuffer,
                         TPoint drawOffset);

} // namespace QL50

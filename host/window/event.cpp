/*
 * Turns SDL's event queue into plain Event values and back. PollEvent draws SDL events until
 * Translate accepts one, so dropped kinds do not show up as an empty queue. PushEvent sends a heap
 * copy through the same queue under a type registered at run time, and Translate unpacks and frees
 * it. Typed text passes through DecodeTypedText, which turns UTF-8 into code points.
 */
#include "host/window/event.h"

#include "host/window/keys.h"

#include <SDL.h>

namespace host::window {
namespace {

// The static registers one type on first use and keeps it, so pushing and translating agree on the
// value; SDL gives -1 when no types are left.
Uint32 PushedEventType()
{
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

int Modifiers(Uint16 mod)
{
    int result = 0;
    if (mod & KMOD_SHIFT)
        result |= kModShift;
    if (mod & KMOD_CTRL)
        result |= kModControl;
    if (mod & KMOD_ALT)
        result |= kModAlt;
    return result;
}

// False means the event is to be skipped, and out may then be partly filled; fields that a kind
// does not set stay at their defaults.
bool Translate(const SDL_Event& in, Event* out)
{
    *out = Event();
    switch (in.type) {
    case SDL_WINDOWEVENT:
        out->windowId = in.window.windowID;
        switch (in.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out->kind = EventKind::CloseRequest;
            return true;
        case SDL_WINDOWEVENT_LEAVE:
            out->kind = EventKind::Leave;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out->kind = EventKind::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out->kind = EventKind::FocusLost;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            out->kind = EventKind::Exposed;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out->kind = EventKind::Resized;
            out->x = in.window.data1;
            out->y = in.window.data2;
            return true;
        default:
            return false;
        }
    case SDL_DISPLAYEVENT:
        out->kind = EventKind::DisplayChanged;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL also makes mouse events out of touches; those carry this id and are dropped.
        if (in.button.which == SDL_TOUCH_MOUSEID)
            return false;
        out->kind = in.type == SDL_MOUSEBUTTONDOWN ? EventKind::ButtonDown : EventKind::ButtonUp;
        out->windowId = in.button.windowID;
        out->x = in.button.x;
        out->y = in.button.y;
        out->button = in.button.button;
        out->clicks = in.button.clicks;
        out->modifiers = Modifiers(SDL_GetModState());
        return true;
    case SDL_MOUSEWHEEL:
        // Purely sideways scrolling has y at 0 and is dropped.
        if (in.wheel.y == 0)
            return false;
        out->kind = EventKind::Wheel;
        out->windowId = in.wheel.windowID;
        SDL_GetMouseState(&out->x, &out->y);
        // A flipped wheel reports the opposite sign, so 1 becomes -1 to keep one meaning for the
        // direction.
        out->wheel = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -in.wheel.y : in.wheel.y;
        out->modifiers = Modifiers(SDL_GetModState());
        return true;
    case SDL_MOUSEMOTION:
        if (in.motion.which == SDL_TOUCH_MOUSEID)
            return false;
        out->kind = EventKind::Motion;
        out->windowId = in.motion.windowID;
        out->x = in.motion.x;
        out->y = in.motion.y;
        out->modifiers = Modifiers(SDL_GetModState());
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out->kind = in.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
        out->windowId = in.key.windowID;
        out->virtualKey = VirtualKeyFromScancode(in.key.keysym.scancode);
        out->extended = IsExtendedScancode(in.key.keysym.scancode);
        out->repeat = in.key.repeat != 0;
        out->modifiers = Modifiers(in.key.keysym.mod);
        return true;
    case SDL_TEXTINPUT:
        out->kind = EventKind::Text;
        out->windowId = in.text.windowID;
        out->textCount = DecodeTypedText(in.text.text, out->text, 32);
        return out->textCount > 0;
    default:
        if (in.type == PushedEventType()) {
            // Ownership of the copy made in PushEvent ends here.
            Event* pushed = static_cast<Event*>(in.user.data1);
            *out = *pushed;
            delete pushed;
            return true;
        }
        return false;
    }
}

} // namespace

bool PollEvent(Event* event)
{
    SDL_Event in;
    while (SDL_PollEvent(&in)) {
        if (Translate(in, event))
            return true;
    }
    return false;
}

bool PushEvent(const Event& event)
{
    Uint32 type = PushedEventType();
    if (type == static_cast<Uint32>(-1))
        return false;
    SDL_Event in{};
    in.type = type;
    in.user.data1 = new Event(event);
    // Any result but 1 means SDL did not queue the event, so the copy is still ours to free.
    if (SDL_PushEvent(&in) == 1)
        return true;
    delete static_cast<Event*>(in.user.data1);
    return false;
}

int CurrentModifiers()
{
    return Modifiers(SDL_GetModState());
}

void CurrentPointer(int* x, int* y)
{
    SDL_GetMouseState(x, y);
}

int DecodeTypedText(const char* text, uint32_t* out, int capacity)
{
    int count = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && count < capacity) {
        const unsigned lead = *p;
        const int extra = lead < 0x80         ? 0
                          : (lead >> 5) == 6  ? 1
                          : (lead >> 4) == 14 ? 2
                          : (lead >> 3) == 30 ? 3
                                              : -1;
        if (extra < 0) {
            ++p;
            continue;
        }
        // The mask keeps the lead byte's payload bits: for E2 82 AC it is 0x0F, so code goes from
        // 2 to 0x82 to 0x20AC.
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        int i = 1;
        // The terminating zero is no continuation byte, so a cut sequence stops the loop before it
        // reads past the end.
        for (; i <= extra && (p[i] & 0xC0) == 0x80; ++i)
            code = (code << 6) | (p[i] & 0x3F);
        if (i <= extra) {
            // Resumes at the byte that broke the sequence, so E2 82 followed by x still yields x.
            p += i;
            continue;
        }
        p += extra + 1;
        // Indexed by extra, the smallest value that needs that length: C0 80 decodes to 0, below
        // 0x80, and is dropped.
        static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            continue;
        out[count++] = code;
    }
    return count;
}

void StartTextInput()
{
    SDL_StartTextInput();
}

} // namespace host::window

/*
 * Runs the window in which a new password is typed twice and saved. Each pass of the loop takes
 * the waiting events, changes the two entries, the focus or the exit code, and redraws if
 * something may have changed. Saving goes through SavePassword, whose result either ends the
 * dialog or becomes a message that leaves it open. Captions come from the items in the mode data,
 * converted to UTF-8 once the charset is known.
 */
#include "host/window/keys.h"
#include "screensaver/ui/password_model.h"
#include "screensaver/ui/run_model.h"
#include "screensaver/ui/ui_shell.h"

namespace saver {

using namespace shell;

namespace {

// Encodes the event's code points as UTF-8, one to four bytes each by size. The lead byte takes
// the top bits and each following byte six more: U+20AC gives E2 82 AC.
std::string Utf8(const host::window::Event& event)
{
    std::string out;
    for (int i = 0; i < event.textCount; ++i) {
        const uint32_t c = event.text[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

// Returns 1 when the video or the window cannot be had. Saving, cancelling and closing all return
// 0, so the caller cannot tell them apart.
int RunPasswordDialog(const ModeData& data, const UiHooks& hooks)
{
    Video video(hooks);
    if (!video.Ok())
        return 1;
    const int charset = CharsetNumber(data.items);
    auto caption = [&](int number) { return CaptionToUtf8(ItemText(data.items, number), charset); };
    const std::string title = caption(item::kPasswordCaption);

    Canvas::Options options;
    options.title = title;
    options.width = 320;
    options.height = 170;
    std::string error;
    std::unique_ptr<Canvas> canvas = Canvas::Create(options, &error);
    if (!canvas) {
        Log(hooks, "cannot open a window: " + error);
        return 1;
    }
    // Typed characters arrive as Text events; KeyDown below handles just the editing and control
    // keys.
    host::window::StartTextInput();

    const Rect newLabel{12, 10, 296, 18};
    const Rect newEdit{12, 30, 296, 24};
    const Rect confirmLabel{12, 62, 296, 18};
    const Rect confirmEdit{12, 82, 296, 24};
    const Rect save{118, 128, 90, 28};
    const Rect cancel{218, 128, 90, 28};
    std::string entries[2];
    int focus = 0;

    auto tell = [&](const std::string& text) {
        if (hooks.message)
            hooks.message(title, text);
    };
    // True means the dialog may close. Two empty entries clear the password, which counts as
    // success too. After a failure the entries stay as typed, so the user can correct them.
    auto trySave = [&]() {
        switch (SavePassword(data.store, entries[0], entries[1])) {
        case PasswordSave::kSaved:
        case PasswordSave::kCleared:
            return true;
        case PasswordSave::kMismatch:
            tell(caption(item::kMismatchMessage));
            break;
        case PasswordSave::kTooLong:
            tell("A password can have at most " + std::to_string(kMaxPasswordLength) + " characters.");
            break;
        case PasswordSave::kFailed:
            tell("The password could not be stored in " + data.store + ".");
            break;
        }
        return false;
    };

    bool dirty = true;
    // Negative means the dialog is still running; 0 or more ends the loop.
    int code = -1;
    Pass pass;
    while (code < 0 && NextPass(hooks, 50, pass)) {
        if (pass.quitSignal || pass.peerQuit) {
            code = 0;
            break;
        }
        // Once the dialog is decided, the rest of the pass is dropped, so a second Enter in the
        // same batch cannot save again.
        for (const host::window::Event& event : pass.events) {
            if (code >= 0)
                break;
            // Events without a window id are let through; those of another window are skipped.
            if (event.windowId && event.windowId != canvas->Id())
                continue;
            namespace vk = host::window::VirtualKey;
            switch (event.kind) {
            case host::window::EventKind::CloseRequest:
                code = 0;
                break;
            case host::window::EventKind::KeyDown:
                if (event.virtualKey == vk::kEnter && trySave())
                    code = 0;
                else if (event.virtualKey == vk::kEscape)
                    code = 0;
                else if (event.virtualKey == vk::kTab)
                    focus = 1 - focus;
                else if (event.virtualKey == vk::kBackspace)
                    entries[focus] = WithoutLastCharacter(entries[focus]);
                break;
            case host::window::EventKind::Text:
                entries[focus] += Utf8(event);
                break;
            case host::window::EventKind::ButtonDown:
                if (newEdit.Contains(event.x, event.y))
                    focus = 0;
                else if (confirmEdit.Contains(event.x, event.y))
                    focus = 1;
                else if (save.Contains(event.x, event.y) && trySave())
                    code = 0;
                else if (cancel.Contains(event.x, event.y))
                    code = 0;
                break;
            default:
                break;
            }
            dirty = true;
        }
        if (canvas->TakeExposed())
            dirty = true;
        // Nothing is drawn once the dialog is over, or while neither an event nor an exposure has
        // set dirty.
        if (code >= 0 || !dirty)
            continue;
        canvas->Clear(kFace);
        canvas->DrawText(caption(item::kNewPasswordCaption), newLabel, Text(1.0));
        // The entry goes through Stars before it is drawn, and the focused field is marked by
        // comparing its index.
        DrawEdit(*canvas, newEdit, Stars(entries[0]), focus == 0, host::canvas::kWhite, 1.0);
        canvas->DrawText(caption(item::kConfirmPasswordCaption), confirmLabel, Text(1.0));
        DrawEdit(*canvas, confirmEdit, Stars(entries[1]), focus == 1, host::canvas::kWhite, 1.0);
        DrawButton(*canvas, save, caption(item::kSaveCaption), true, 1.0);
        DrawButton(*canvas, cancel, caption(item::kCancelCaption), false, 1.0);
        canvas->Present();
        dirty = false;
    }
    // The loop can also end because NextPass returned false, with code still -1; that counts as a
    // normal end.
    return code < 0 ? 0 : code;
}

} // namespace saver

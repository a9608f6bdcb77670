/*
 * Runs the settings dialog as one window: it computes where the controls sit, lets the model read
 * the store, then loops over passes until the dialog is closed. A pass turns events into calls on
 * the model, pumps the settings movie, and redraws when something changed. The model holds what
 * the controls show and writes to the store, so this code keeps no settings of its own. Drawing
 * and hit testing share one set of rectangles, so what is clicked is what was painted. Video,
 * window and player are created in that order and go away in reverse.
 */
#include "host/window/keys.h"
#include "screensaver/data/saver_store.h"
#include "screensaver/ui/movie_commands.h"
#include "screensaver/ui/settings_model.h"
#include "screensaver/ui/ui_shell.h"

#include <cmath>

namespace saver {

using namespace shell;

namespace {

// Indexed by the model's ResolutionEntry, so the order must stay: 0 is 1024 and 1 is 800. The
// multiplication sign is written as its two UTF-8 bytes, and the literal is split after it because
// a hex escape would otherwise swallow the digits that follow.
const char* const kResolutionEntries[] = {"1024\xC3\x97"
                                          "768",
                                          "800\xC3\x97"
                                          "600"};

// Where each control sits, from the layout.
struct Places
{
    // Arrays of two follow the resolution entries, arrays of three the scale modes in the order
    // show all, exact fit, no scale. Both the click code and the drawing code rely on that order.
    Rect multimonitor, resolutionCheck, resolutionCombo, resolutionList[2], scaleLabel, scale[3],
        scalePicture[3], keyboard, mouse, close, credit;
};

// Turns the layout's tops into full rectangles at p pixels per inch. A control that is not shown
// still gets a rectangle, at top -1, so callers must ask SettingsShown before using one.
Places Place(const SettingsLayout& layout, double p)
{
    auto r = [p](double pixels) { return RoundPixels(pixels * p / 96.0); };
    const int left = r(8);
    const int wide = layout.width - 2 * left;
    const int row = r(20);
    Places places;
    places.multimonitor = {left, layout.multimonitorTop, wide, row};
    places.resolutionCheck = {left, layout.resolutionTop, r(200), row};
    // One pixel higher and two taller than its 20 pixel row at 96 dpi, which centres the box on
    // the row. The two list rows follow directly below it, over whatever controls are there.
    places.resolutionCombo = {left + r(208), layout.resolutionTop - r(1), r(110), r(22)};
    for (int i = 0; i < 2; ++i)
        places.resolutionList[i] = {places.resolutionCombo.x, places.resolutionCombo.y + r(22) * (i + 1),
                                    places.resolutionCombo.width, r(22)};
    places.scaleLabel = {left, layout.scaleModeTop, wide, row};
    // The three modes share the width equally. With the least movie width of 300 at 96 dpi the
    // dialog is 306 wide, wide is 290 and third is 96, so the pictures start at 8, 104 and 200 and
    // each caption gets 68 pixels.
    const int third = wide / 3;
    for (int i = 0; i < 3; ++i) {
        places.scalePicture[i] = {left + third * i, layout.scaleModeTop + r(22), r(22), r(18)};
        places.scale[i] = {left + third * i + r(26), layout.scaleModeTop + r(22), third - r(28), row};
    }
    places.keyboard = {left, layout.keyboardTop, wide, row};
    places.mouse = {left, layout.mouseTop, wide, row};
    places.close = {layout.closeLeft, layout.closeTop, r(90), r(26)};
    // Ends short of the Close button, so a long credit line gets no room under it.
    places.credit = {left, layout.height - r(14) - 3, layout.closeLeft - left - r(8), r(14)};
    return places;
}

// The small pictures beside the scale modes: a movie in a frame, shown
// whole, stretched, or at its own size.
void DrawScalePicture(Canvas& canvas, const Rect& frame, ScaleMode mode)
{
    // The black left visible stands for the screen around the movie. In a 22 x 18 frame, show all
    // gives a movie 14 wide at full height, and no scale one of 11 x 9.
    canvas.FillRect(frame, host::canvas::kBlack);
    Rect movie;
    switch (mode) {
    case ScaleMode::kShowAll:
        movie = {frame.x + frame.width / 6, frame.y, frame.width * 2 / 3, frame.height};
        break;
    case ScaleMode::kExactFit:
        movie = frame;
        break;
    case ScaleMode::kNoScale:
        movie = {frame.x + frame.width / 4, frame.y + frame.height / 4, frame.width / 2, frame.height / 2};
        break;
    }
    canvas.FillRect(movie, {90, 150, 220, 255});
    // Drawn after the movie, which in two of the modes reaches the frame's edge and would paint
    // over the line.
    canvas.DrawFrame(frame, kEdge);
}

} // namespace

// Returns 1 when there is no display or no window, and 0 however the dialog ends after that. A
// missing or unplayable movie or picture is no reason to fail: the controls work without it.
int RunSettingsDialog(const ModeData& data, const UiHooks& hooks)
{
    // Declared before the canvas and the player so that it is destroyed after them; its destructor
    // shuts the video down.
    Video video(hooks);
    if (!video.Ok())
        return 1;
    const int charset = CharsetNumber(data.items);
    auto caption = [&](int number) { return CaptionToUtf8(ItemText(data.items, number), charset); };

    int movieWidth = 0, movieHeight = 0;
    SettingsMovieSize(data.items, movieWidth, movieHeight);
    // A value in the hooks wins over the display's own. The negated test below also catches a NaN,
    // which would pass a plain comparison with zero or less.
    double p = hooks.dpi > 0 ? hooks.dpi : host::canvas::DisplayDpi(0);
    if (!(p > 0))
        p = 96;
    const double scale = p / 96.0;
    SettingsModel model(data.items, StoreValues(data.store, data.folderName));
    const SettingsLayout layout = LayoutSettings(movieWidth, movieHeight, model.Shown(), p);
    const Places places = Place(layout, p);

    // Reads the store and fills in missing defaults before the movie is loaded, so a movie that
    // asks for a shown setting finds the default already written.
    model.Activate();
    // A damaged store was started anew before the dialog read it: the
    // defaults it shows are no settings of the user's that were kept. The
    // box comes before the dialog's window: shown over it, it left the
    // dialog deaf to the keys and clicks that came after.
    const std::string movedAside = TakeStoreMovedAside();
    if (!movedAside.empty() && hooks.message)
        hooks.message(caption(item::kSettingsCaption),
                      "The settings store was damaged. It was kept as\n" + movedAside +
                          "\nand a new one was started: the settings shown are the defaults.");

    Canvas::Options options;
    options.title = caption(item::kSettingsCaption);
    options.width = layout.width;
    options.height = layout.height;
    std::string error;
    std::unique_ptr<Canvas> canvas = Canvas::Create(options, &error);
    if (!canvas) {
        Log(hooks, "cannot open a window: " + error);
        return 1;
    }

    host::canvas::Picture picture;
    std::unique_ptr<MoviePlayer> player;
    bool pictureBroken = false;
    // A picture takes precedence: when there is one, no player is made even if the hooks offer
    // one. A picture that does not decode is logged and its area stays white.
    if (data.hasPicture) {
        std::string problem;
        const bool decoded = data.pictureIsBmp ? host::canvas::DecodeBmp(data.picture, picture, &problem)
                                               : host::canvas::DecodeJpeg(data.picture, picture, &problem);
        if (!decoded) {
            pictureBroken = true;
            Log(hooks, std::string("the settings picture does not decode as a ") +
                           (data.pictureIsBmp ? "BMP" : "JPEG") + ": " + problem);
        }
    } else if (hooks.players) {
        player = hooks.players();
    }
    bool dirty = true;
    if (player) {
        // Set before Load so that commands sent while the movie starts reach the model too. The
        // lambda holds the model, the player and dirty by reference; Stop is called below while
        // they still exist.
        player->OnCommand([&](const std::string& command, const std::string& args) {
            model.HandleCommand(*player, command, args);
            dirty = true;
        });
        player->Place({canvas->NativeWindow(), canvas.get()}, layout.movie);
        if (!player->Load(data.moviePath, StartVariables(StoreValues(data.store, data.folderName))))
            Log(hooks, "cannot play " + data.moviePath);
    }

    const std::string credit = CreditLine(caption(item::kCreditBefore), caption(item::kCreditAfter));
    const std::string closeCaption = caption(item::kCloseCaption);
    bool listOpen = false;
    // Stays -1 while the dialog runs; zero or more ends the loop.
    int code = -1;
    Pass pass;
    // Waits up to 50 milliseconds when no event is queued, so the movie is pumped regularly even
    // if the user does nothing.
    while (code < 0 && NextPass(hooks, 50, pass)) {
        if (pass.quitSignal || pass.peerQuit) {
            code = 0;
            break;
        }
        for (const host::window::Event& event : pass.events) {
            // Events of other windows are skipped; an event with window number 0 belongs to none
            // and is handled here.
            if (event.windowId && event.windowId != canvas->Id())
                continue;
            if (event.kind == host::window::EventKind::CloseRequest) {
                code = 0;
            } else if (event.kind == host::window::EventKind::KeyDown &&
                       (event.virtualKey == host::window::VirtualKey::kEnter ||
                        event.virtualKey == host::window::VirtualKey::kEscape)) {
                // The Close button answers both keys.
                code = 0;
            } else if (event.kind == host::window::EventKind::ButtonDown &&
                       event.button == host::window::kButtonLeft) {
                const int x = event.x, y = event.y;
                const SettingsShown& shown = model.Shown();
                // An open list takes the click before anything else, because it lies over other
                // controls. A click on a row chooses it; a click elsewhere just closes the list
                // and does not reach the control under it.
                if (listOpen) {
                    for (int i = 0; i < 2; ++i)
                        if (places.resolutionList[i].Contains(x, y))
                            model.ChooseResolution(i);
                    listOpen = false;
                } else if (places.close.Contains(x, y)) {
                    // Tested before the check boxes, whose rows span the dialog's width. With the
                    // mouse row alone, a 300 x 200 movie and 96 dpi, that row covers 216 to 235
                    // and the button starts at 232, so a click in the shared strip closes the
                    // dialog.
                    code = 0;
                } else if (shown.multimonitor && places.multimonitor.Contains(x, y)) {
                    // The shown flag in these tests matters: a hidden control's rectangle starts
                    // at -1 and would otherwise catch clicks on the top rows of the movie.
                    model.ClickMultimonitor();
                } else if (shown.resolution && places.resolutionCheck.Contains(x, y)) {
                    model.ClickResolution();
                } else if (shown.resolution && model.ResolutionEnabled() &&
                           places.resolutionCombo.Contains(x, y)) {
                    // Reached only while the resolution box is checked, since the combo is
                    // disabled otherwise.
                    listOpen = true;
                } else if (shown.keyboard && places.keyboard.Contains(x, y)) {
                    model.ClickKeybQuit();
                } else if (shown.mouse && places.mouse.Contains(x, y)) {
                    model.ClickMouseQuit();
                } else if (shown.scaleMode) {
                    // The same order as the rectangles and as the array used for drawing. The
                    // small picture counts as part of its radio button.
                    const ScaleMode modes[] = {ScaleMode::kShowAll, ScaleMode::kExactFit,
                                               ScaleMode::kNoScale};
                    for (int i = 0; i < 3; ++i)
                        if (places.scale[i].Contains(x, y) || places.scalePicture[i].Contains(x, y))
                            model.ChooseScale(modes[i]);
                }
                dirty = true;
            }
        }
        if (player)
            player->Pump();
        if (canvas->TakeExposed())
            dirty = true;
        // Skips the drawing when closing or when nothing changed. Pump above runs regardless, so
        // the movie goes on between redraws.
        if (code >= 0 || !dirty)
            continue;

        canvas->Clear(host::canvas::kWhite);
        const Rect movieArea = ToRect(layout.movie);
        if (data.hasPicture) {
            if (pictureBroken)
                canvas->FillRect(movieArea, host::canvas::kWhite);
            else
                canvas->DrawPicture(picture, movieArea);
        } else if (player) {
            // Comes after Clear and before Present, so the background cannot wipe out what is
            // rendered into this window.
            player->Render();
        }
        // Shown settings are fixed when the model is built, so the rectangles computed before the
        // loop stay valid.
        const SettingsShown& shown = model.Shown();
        if (shown.multimonitor)
            DrawCheckBox(*canvas, places.multimonitor, caption(item::kMultimonitorCaption),
                         model.Multimonitor(), true, scale);
        if (shown.resolution) {
            DrawCheckBox(*canvas, places.resolutionCheck, caption(item::kResolutionCaption),
                         model.ResolutionChecked(), true, scale);
            DrawCombo(*canvas, places.resolutionCombo, kResolutionEntries[model.ResolutionEntry()],
                      model.ResolutionEnabled(), scale);
        }
        if (shown.scaleMode) {
            canvas->DrawText(caption(item::kScaleCaption), places.scaleLabel, Text(scale));
            const ScaleMode modes[] = {ScaleMode::kShowAll, ScaleMode::kExactFit, ScaleMode::kNoScale};
            const char* names[] = {"Show all", "Exact fit", "100%"};
            for (int i = 0; i < 3; ++i) {
                DrawScalePicture(*canvas, places.scalePicture[i], modes[i]);
                DrawRadio(*canvas, places.scale[i], names[i], model.Scale() == modes[i], scale);
            }
        }
        if (shown.keyboard)
            DrawCheckBox(*canvas, places.keyboard, caption(item::kKeybQuitCaption), model.KeybQuit(), true,
                         scale);
        if (shown.mouse)
            DrawCheckBox(*canvas, places.mouse, caption(item::kMouseQuitCaption), model.MouseQuit(), true,
                         scale);
        host::canvas::TextStyle small = Text(scale * 0.85, false, kSilver);
        canvas->DrawText(credit, places.credit, small);
        DrawButton(*canvas, places.close, closeCaption, true, scale);
        // Painted last so that the open list covers the controls below the combo. The current
        // entry's row is tinted.
        if (listOpen)
            for (int i = 0; i < 2; ++i) {
                canvas->FillRect(places.resolutionList[i], i == model.ResolutionEntry()
                                                               ? Color{204, 228, 247, 255}
                                                               : host::canvas::kWhite);
                canvas->DrawFrame(places.resolutionList[i], kEdge);
                canvas->DrawText(kResolutionEntries[i],
                                 {places.resolutionList[i].x + 4, places.resolutionList[i].y + 3,
                                  places.resolutionList[i].width - 8, places.resolutionList[i].height - 3},
                                 Text(scale));
            }
        canvas->Present();
        dirty = false;
    }
    // Ends the movie while the window it was placed in and the model its commands go to still
    // exist.
    if (player)
        player->Stop();
    // A code of -1 means NextPass ended the loop, which counts as a normal close.
    return code < 0 ? 0 : code;
}

} // namespace saver

#include "sample_art.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

namespace sample_art {

namespace {

// Target paths outlive the table, which keeps their characters.
const char* Kept(const std::string& path)
{
    static std::vector<std::unique_ptr<std::string>> kept;
    kept.push_back(std::make_unique<std::string>(path));
    return kept.back()->c_str();
}

// One picture cut from a sheet, in every root that shows it: the root's
// folder followed by the file's name.
struct Cut
{
    const char* file;
    int x, y, width, height;
};

void AddCuts(std::vector<Piece>& pieces, const char* source, std::initializer_list<const char*> folders,
             std::initializer_list<Cut> cuts)
{
    for (const char* folder : folders)
        for (const Cut& cut : cuts)
            pieces.push_back(
                {source, Kept(std::string(folder) + cut.file), cut.width, cut.height, cut.x, cut.y});
}

// The frame's eight pieces (each a file of its own: the frame tiles its
// edges), its header, Close button and panels, in every root whose border
// the frame is drawn from.
void AddFramePieces(std::vector<Piece>& pieces)
{
    AddCuts(pieces, "border.svg",
            {"gui/border/images/", "gui/border_box/images/", "gui/border_codelock/images/",
             "gui/border_cube/images/", "gui/border_similar/images/"},
            {{"frame_topleft.png", 0, 0, 16, 16},
             {"frame_top.png", 16, 0, 16, 16},
             {"frame_topright.png", 32, 0, 16, 16},
             {"frame_right.png", 48, 0, 16, 16},
             {"frame_bottomright.png", 64, 0, 16, 16},
             {"frame_bottom.png", 80, 0, 16, 16},
             {"frame_bottomleft.png", 96, 0, 16, 16},
             {"frame_left.png", 112, 0, 16, 16},
             {"header.png", 0, 20, 160, 48},
             {"close_background.png", 164, 20, 112, 36},
             {"close.png", 280, 20, 96, 24},
             {"close_pressed.png", 380, 20, 96, 24},
             {"close_lit.png", 280, 48, 96, 24},
             {"skip.png", 0, 72, 128, 24},
             {"status.png", 132, 72, 160, 24}});
}

// The check boxes' and sliders' faces, each a file of its own (the slider
// tiles its rail), and the players window's checks, which are check boxes.
void AddControlPieces(std::vector<Piece>& pieces)
{
    AddCuts(pieces, "controls.svg", {"gui/controls/checkbox/images/"},
            {{"checkbox_pr_normal.png", 0, 0, 24, 24},
             {"checkbox_pr_normalmo.png", 24, 0, 24, 24},
             {"checkbox_pr_checked.png", 48, 0, 24, 24},
             {"checkbox_pr_checkedmo.png", 72, 0, 24, 24}});
    AddCuts(pieces, "controls.svg", {"gui/controls/slider/images/"},
            {{"slider_pr_railleft.png", 0, 28, 10, 16},
             {"slider_pr_railmiddle.png", 16, 28, 10, 16},
             {"slider_pr_railright.png", 32, 28, 10, 16},
             {"slider_pr_sliderna.png", 96, 0, 16, 24},
             {"slider_pr_slidermo.png", 112, 0, 16, 24}});
    AddCuts(pieces, "controls.svg", {"gui/profile/images/"},
            {{"check_off.png", 0, 0, 24, 24},
             {"check_offmo.png", 24, 0, 24, 24},
             {"check_on.png", 48, 0, 24, 24},
             {"check_onmo.png", 72, 0, 24, 24}});
}

// The players window and the new player's panel, whole files the windows
// name, the bonus shop's pictures, the message box's and the text page's
// boards and the question whether to leave the game.
void AddWindowPieces(std::vector<Piece>& pieces)
{
    AddCuts(pieces, "players.svg", {"gui/profile/images/"},
            {{"panel.png", 0, 0, 400, 200},
             {"message_panel.png", 0, 792, 500, 250},
             {"name_field.png", 0, 1046, 308, 40},
             {"list_top.png", 0, 204, 400, 60},
             {"list_middle.png", 0, 264, 400, 40},
             {"list_bottom.png", 0, 664, 400, 120},
             {"ok_na.png", 404, 0, 100, 40},
             {"ok_cl.png", 404, 44, 100, 40},
             {"ok_mo.png", 404, 88, 100, 40},
             {"button_na.png", 404, 0, 100, 40},
             {"button_cl.png", 404, 44, 100, 40},
             {"button_mo.png", 404, 88, 100, 40}});
    // The bonus shop shows the HUD's bonuses: hammer, bomb, shuffle, clock.
    AddCuts(pieces, "hud.svg", {"dialog/kinds/upgrades/images/"},
            {{"bonus1.png", 0, 232, 56, 56},
             {"bonus2.png", 240, 232, 56, 56},
             {"bonus3.png", 480, 232, 56, 56},
             {"bonus4.png", 720, 232, 56, 56}});
    // The message box's and the text page's boards in three pieces each:
    // the dialogs stretch the middle to the height of their text.
    AddCuts(pieces, "dialog_info.svg", {"dialog/kinds/info/images/"},
            {{"panel_top.png", 0, 0, 480, 64},
             {"panel_middle.png", 0, 68, 480, 16},
             {"panel_bottom.png", 0, 88, 480, 40}});
    AddCuts(pieces, "dialog_textual.svg", {"dialog/kinds/textual/images/"},
            {{"panel_top.png", 0, 0, 500, 64},
             {"panel_middle.png", 0, 68, 500, 16},
             {"panel_bottom.png", 0, 88, 500, 40}});
    // The rules' pictures of the puzzles, a card each.
    AddCuts(pieces, "rules_puzzles.svg", {"dialog/kinds/rules/images/"},
            {{"arrows.png", 0, 0, 200, 96},       {"circuit.png", 200, 0, 200, 96},
             {"cards.png", 400, 0, 200, 96},      {"tangram.png", 0, 96, 200, 96},
             {"pipes.png", 200, 96, 200, 96},     {"tokens.png", 400, 96, 200, 96},
             {"lanterns.png", 0, 192, 200, 96},   {"molecule.png", 200, 192, 200, 96},
             {"blocks.png", 400, 192, 200, 96},   {"rings.png", 0, 288, 200, 96},
             {"grid.png", 200, 288, 200, 96},     {"clockwork.png", 400, 288, 200, 96},
             {"viperpit.png", 0, 384, 200, 96},   {"twins.png", 200, 384, 200, 96},
             {"spotdiff.png", 400, 384, 200, 96}, {"jigsaw.png", 0, 480, 200, 96},
             {"codelock.png", 200, 480, 200, 96}, {"finding.png", 400, 480, 200, 96},
             {"hints.png", 0, 576, 200, 96},      {"jewelboard.png", 200, 576, 200, 96}});
    AddCuts(pieces, "really_exit.svg", {"gui/really_exit/images/"},
            {{"panel.png", 0, 0, 300, 200},
             {"yes_na.png", 304, 0, 100, 50},
             {"yes_cl.png", 304, 54, 100, 50},
             {"yes_mo.png", 304, 108, 100, 50},
             {"no_na.png", 304, 0, 100, 50},
             {"no_cl.png", 304, 54, 100, 50},
             {"no_mo.png", 304, 108, 100, 50}});
}

} // namespace

const std::vector<Piece>& Pieces()
{
    static const std::vector<Piece> kPieces = [] {
        std::vector<Piece> pieces = {
            // The study: the room, and the sheet its objects, gates and the
            // look-alike clutter are cut from.
            {"study_room.svg", "scenes/ho_study/images/room.png", 1024, 668},
            {"study_objects.svg", "scenes/ho_study/images/objects.png", 512, 512},
            {"study_gates.svg", "scenes/ho_study/images/gates.png", 512, 288},
            // The low door to the attic: shut, ajar and done.
            {"attic_door.svg", "scenes/ho_study/images/door.png", 180, 170},
            // The box's inside and the gem, close up.
            {"box_inside.svg", "scenes/box_zoomin/images/box.png", 576, 400},
            // The title screen: its picture and its buttons.
            {"title.svg", "ui/menu/images/title.png", 1024, 768},
            {"menu_buttons.svg", "ui/menu/images/buttons.png", 512, 192},
            // The HUD: its band, buttons, bonuses and the characters' panel.
            {"hud.svg", "hud/images/hud.png", 1024, 432},
            // The journal: the open book and its tabs, and the study's sketch
            // on its first page.
            {"journal.svg", "ui/journal/images/book.png", 1024, 1024},
            {"journal_study.svg", "gui/journal_images/images/journal_images_pr_study.png", 160, 120},
            // The mini-games: the jigsaw's table and finished picture, the code
            // lock's door, keys and lamps.
            {"jigsaw.svg", "minigames/jigsaw/images/jigsaw.png", 1024, 732},
            // Its one part: the finished picture, cut out.
            {"jigsaw.svg", "minigames/jigsaw/images/part.png", 64, 64, 0, 668},
            {"codelock.svg", "minigames/codelock/images/codelock.png", 512, 496},
            // Spot the difference: the picture both sides show and what differs.
            {"spotdiff.svg", "minigames/spotdiff/images/spotdiff.png", 1024, 668},
            // The jewel board's four kinds of jewel.
            {"jewel_red.svg", "icons/jewels/jewels_red/images/red.png", 48, 48},
            {"jewel_gren.svg", "icons/jewels/jewels_gren/images/gren.png", 48, 48},
            {"jewel_blue.svg", "icons/jewels/jewels_blue/images/blue.png", 48, 48},
            {"jewel_amber.svg", "icons/jewels/jewels_amber/images/amber.png", 48, 48},
            // The jewel board's desk, tray and frame and its cells' tiles.
            {"jewelboard.svg", "minigames/jewelboard/images/board.png", 1024, 892},
            // The yes/no questions' paper and buttons, in each question's root;
            // the pause menu's board and buttons.
            {"question.svg", "dialog/kinds/common_exit/images/question.png", 512, 256},
            {"question.svg", "dialog/kinds/game_reset/images/question.png", 512, 256},
            {"question.svg", "dialog/kinds/jewel_exit/images/question.png", 512, 256},
            {"question.svg", "dialog/kinds/jewel_skip/images/question.png", 512, 256},
            {"pause.svg", "ui/pause/images/pause.png", 640, 400},
            // The other dialogs' boards and buttons, each in its root.
            {"dialog_credits.svg", "dialog/kinds/credits/images/panel.png", 480, 360},
            {"dialog_options.svg", "dialog/kinds/options/images/panel.png", 608, 400},
            {"dialog_rules.svg", "dialog/kinds/rules/images/panel.png", 608, 400},
            {"dialog_score.svg", "dialog/kinds/score/images/panel.png", 968, 400},
            {"dialog_upgrades.svg", "dialog/kinds/upgrades/images/panel.png", 708, 400},
            {"dialog_tally.svg", "dialog/kinds/chapter_tally/images/panel.png", 480, 320},
            // The game's pointer.
            {"cursor.svg", "gui/cursor/images/arrow.png", 32, 32},
            {"cursor_marks.svg", "gui/cursor/images/pointer_marks.png", 120, 24},
            {"cursor_tweezers.svg", "gui/cursor/images/tweezers.png", 64, 32},
            // The guides' balloons: their edges, middle, tail and close button.
            {"balloon.svg", "gui/balloons/images/balloon.png", 280, 32},
            // The inventory's icons: the mended key, the name card.
            {"icon_inv_key.svg", "icons/images/icons_pr_inv_key.png", 64, 64},
            {"icon_namecard.svg", "icons/images/icons_pr_finamecardvic1.png", 64, 64},
            // The attic: the room under the roof, the sheet of its cubes (shut,
            // open) and its list's three objects.
            {"attic_room.svg", "scenes/ho_attic/images/room.png", 1024, 668},
            {"attic_objects.svg", "scenes/ho_attic/images/objects.png", 512, 272},
            // The attic's cubes close up, one sheet in each cube's root: the
            // cube's front with its sockets, its faces (normal, pressed, lit),
            // its lid (shut, open) and its lamps (red, green).
            {"attic_cube.svg", "scenes/attic_cube1/images/cube.png", 512, 572},
            {"attic_cube.svg", "scenes/attic_cube2/images/cube.png", 512, 572},
            {"attic_cube.svg", "scenes/attic_cube3/images/cube.png", 512, 572},
            {"attic_cube.svg", "scenes/attic_cube4/images/cube.png", 512, 572},
            {"attic_cube.svg", "scenes/attic_cube5/images/cube.png", 512, 572},
            // The marks on each cube's faces, one per puzzle behind them: the
            // cube's row of the marks' sheet.
            {"attic_marks.svg", "scenes/attic_cube1/images/marks.png", 240, 80, 0, 0},
            {"attic_marks.svg", "scenes/attic_cube2/images/marks.png", 240, 80, 0, 80},
            {"attic_marks.svg", "scenes/attic_cube3/images/marks.png", 240, 80, 0, 160},
            {"attic_marks.svg", "scenes/attic_cube4/images/marks.png", 240, 80, 0, 240},
            {"attic_marks.svg", "scenes/attic_cube5/images/marks.png", 240, 80, 0, 320},
            // The attic's puzzle table, under each puzzle behind the cubes'
            // faces and the bonus tangram, in each one's root.
            {"attic_table.svg", "minigames/arrows/images/table.png", 1024, 768},
            {"attic_table.svg", "minigames/circuit/images/table.png", 1024, 768},
            {"attic_table.svg", "minigames/cards/images/table.png", 1024, 768},
            // The symbol cards' sheet: the card, its slot, the marks over a
            // card, the 27 symbols, the open box and its tablet.
            {"cards.svg", "minigames/cards/images/cards.png", 360, 304},
            {"attic_table.svg", "minigames/tangram/images/table.png", 1024, 768},
            {"attic_table.svg", "minigames/waterpipes/images/table.png", 1024, 768},
            // The water pipes' plates, pipes, handwheel and the water in the
            // pipes, and the plumbing round their board, drawn where it lies
            // on the screen.
            {"waterpipes.svg", "minigames/waterpipes/images/pipes.png", 560, 264},
            {"waterpipes_plumbing.svg", "minigames/waterpipes/images/plumbing.png", 784, 564, 240, 84},
            {"attic_table.svg", "minigames/counters/images/table.png", 1024, 768},
            {"attic_table.svg", "minigames/molecule/images/table.png", 1024, 768},
            // The molecule's floor, atoms, arrows, tray, shadows and card.
            {"molecule.svg", "minigames/molecule/images/molecule.png", 512, 348},
            {"attic_table.svg", "minigames/blocks/images/table.png", 1024, 768},
            {"attic_table.svg", "minigames/dials/images/table.png", 1024, 768},
            // The dials' plate, brass rings, markers and items; the twins'
            // desk with its mat and cases, and the cups and keys compared.
            {"dials.svg", "minigames/dials/images/dials.png", 676, 744},
            {"similarity.svg", "minigames/similarity/images/similarity.png", 500, 444},
            {"attic_table.svg", "minigames/clockwork/images/table.png", 1024, 768},
            {"attic_table.svg", "minigames/tangram_premium/images/table.png", 1024, 768},
            // The attic's sliding blocks: the tray and the blocks; the
            // clockwork's open case and its gear; the counters' cell, tokens
            // and shadow.
            {"blocks.svg", "minigames/blocks/images/blocks.png", 512, 300},
            {"clockwork.svg", "minigames/clockwork/images/clockwork.png", 496, 300},
            {"counters.svg", "minigames/counters/images/counters.png", 192, 50},
            // The circuit's tiles, bulbs, dot and wires, off and lit.
            {"circuit.svg", "minigames/circuit/images/circuit.png", 320, 192},
            // The arrows' tiles and their miniatures.
            {"arrows.svg", "minigames/arrows/images/arrows.png", 200, 80},
            // Its board of two by two cells, the pattern's card and the
            // tutorial's two marks.
            {"arrows_board.svg", "minigames/arrows/images/relief.png", 216, 216},
            // The attic: the clockwork's three gears in the bar.
            {"icon_gears.svg", "icons/images/icons_pr_mg_clockwork_gearsmall.png", 64, 64, 0, 0},
            {"icon_gears.svg", "icons/images/icons_pr_mg_clockwork_gearmiddle.png", 64, 64, 64, 0},
            {"icon_gears.svg", "icons/images/icons_pr_mg_clockwork_gear.png", 64, 64, 128, 0},
            // The attic: the viper pit's stone pit with its spouts and basins.
            {"viperpit.svg", "minigames/viperpit/images/pit.png", 1024, 668},
            // Its water, its balls and the pipes laid on its spouts.
            {"viperpit_parts.svg", "minigames/viperpit/images/parts.png", 512, 736},
            // The attic: the tangram's target, the outline its pieces fill.
            {"tangram_target.svg", "minigames/tangram/images/target.png", 240, 240},
            // Its pieces and its finished figure.
            {"tangram_pieces.svg", "minigames/tangram/images/pieces.png", 512, 624},
            // The bonus tangram: the boat's outline on an inlaid board, its
            // pieces at a size a hand takes and the finished boat.
            {"tangram_premium_target.svg", "minigames/tangram_premium/images/target.png", 320, 184},
            {"tangram_premium_pieces.svg", "minigames/tangram_premium/images/pieces.png", 512, 860},
            // The attic: the scrolling puzzle's river and its five lanterns.
            {"scrolling_river.svg", "minigames/scrolling/images/river.png", 1024, 668},
            {"scrolling_lanterns.svg", "minigames/scrolling/images/lanterns.png", 280, 56},
            // The curtain over the river until the run begins.
            {"scrolling_curtain.svg", "minigames/scrolling/images/curtain.png", 1024, 668},
            // The attic: the viper pit's two pipes in the bar.
            {"icon_pipe_small.svg", "icons/images/icons_pr_rg_viper_pit_pipesmall.png", 64, 64},
            {"icon_pipe_large.svg", "icons/images/icons_pr_rg_viper_pit_pipelarge.png", 64, 64},
            // The attic's grid puzzle: its painting's tiles, then the two that
            // differ. The game asks for "<picture>.jpg" and, finding none, takes
            // the picture of that name with ".png" added.
            {"grid_tiles.svg", "minigames/grid/data/house.jpg.png", 896, 64},
            // Its wall, and its frames: gilt for the painting and the copy,
            // the hollow under a tile of the copy and the plate that lights
            // when the differences are found.
            {"grid_wall.svg", "minigames/grid/images/wall.png", 1024, 668},
            {"grid_frames.svg", "minigames/grid/images/frames.png", 648, 244},
            // The bonus menu's puzzles: the grid puzzle's painting and the
            // study's board again, in the roots of their bonus levels.
            {"grid_tiles.svg", "minigames/grid_premium/data/house.jpg.png", 896, 64},
            // The bonus grid puzzle's gallery wall and its frames, walnut.
            {"grid_wall_premium.svg", "minigames/grid_premium/images/wall.png", 1024, 668},
            {"grid_frames.svg", "minigames/grid_premium/images/frames.png", 648, 244},
            {"jewelboard.svg", "minigames/jewelboard_premium/images/board.png", 1024, 892},
            // The bonus menu's wallpapers: each drawn at 1280 x 1024, its
            // 1024 x 768 size the middle of that, and its preview in the menu.
            // The shop's shelves fill more of its height than 768 rows of
            // the middle hold: its 1024 x 768 size is the middle of the
            // drawing made 13/16 as large (1040 x 832, so that no edge falls
            // inside a pixel).
            {"wallpaper_curio_shop.svg", "public/wallpapers/1280x1024/curio_shop.png", 1280, 1024},
            {"wallpaper_curio_shop.svg", "public/wallpapers/1024x768/curio_shop.png", 1024, 768, 8, 24,
             0.8125},
            {"wallpaper_curio_shop_preview.svg", "dialog/kinds/premium_content/wallpapers/curio_shop.png",
             320, 256},
            {"wallpaper_secret.svg", "public/wallpapers/1280x1024/secret.png", 1280, 1024},
            {"wallpaper_secret.svg", "public/wallpapers/1024x768/secret.png", 1024, 768, 128, 128},
            {"wallpaper_secret_preview.svg", "dialog/kinds/premium_content/wallpapers/secret.png", 320, 256},
            // The bonus menu's board, its tabs' pages and its buttons.
            {"premium_menu.svg", "dialog/kinds/premium_content/images/menu.png", 1300, 1032},
            // The strategy guide's two pages.
            {"guide_page1.svg", "ui/strategy_guide/pages/page1.png", 1024, 768},
            {"guide_page2.svg", "ui/strategy_guide/pages/page2.png", 1024, 768},
            // Its buttons: Prev, Next and Home.
            {"guide_buttons.svg", "ui/strategy_guide/images/buttons.png", 312, 158},
        };
        AddFramePieces(pieces);
        AddControlPieces(pieces);
        AddWindowPieces(pieces);
        return pieces;
    }();
    return kPieces;
}

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp)
{
}

} // namespace

bool EncodePng(int width, int height, const std::vector<uint8_t>& rgba, std::string& out)
{
    out.clear();
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // A picture without a see-through pixel is written without alpha: the
    // game then knows it is opaque and draws it without blending, which
    // spares a software rasteriser reading back every pixel under it.
    bool opaque = true;
    for (size_t i = 3; i < rgba.size() && opaque; i += 4)
        opaque = rgba[i] == 0xFF;
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (opaque)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * size_t(width) * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

namespace {

// The SVG rendered at width x height as straight RGBA rows; with a cut, the
// source's own size (times the scale) is rendered and the cut's rectangle
// kept.
bool RenderRgba(const std::filesystem::path& svg, int width, int height, int cutX, int cutY,
                std::vector<uint8_t>& rgba, std::string& error, double scale = 1.0)
{
    const std::string name = svg.string();
    GError* failure = nullptr;
    std::unique_ptr<RsvgHandle, void (*)(gpointer)> handle(rsvg_handle_new_from_file(name.c_str(), &failure),
                                                           g_object_unref);
    if (!handle) {
        error = name + " does not render: " + (failure != nullptr ? failure->message : "unreadable");
        if (failure != nullptr)
            g_error_free(failure);
        return false;
    }
    gdouble ownWidth = 0, ownHeight = 0;
    const bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &ownWidth, &ownHeight);
    const bool cut = cutX >= 0 && cutY >= 0;
    // Pictures are drawn at the size the content cuts them at: a source of
    // another size would silently scale every item cut from it.
    const int sourceWidth = int(std::lround(ownWidth * scale));
    const int sourceHeight = int(std::lround(ownHeight * scale));
    if (!sized || (!cut && (sourceWidth != width || sourceHeight != height)) ||
        (cut && (cutX + width > sourceWidth || cutY + height > sourceHeight))) {
        error = name + " does not render: it is not " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels" + (cut ? " at its cut" : "");
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sourceWidth, sourceHeight);
    cairo_t* cairo = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(sourceWidth), double(sourceHeight)};
    const bool drawn = rsvg_handle_render_document(handle.get(), cairo, &viewport, &failure);
    const bool clean = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cairo);
    if (!drawn || !clean) {
        error = name + " does not render: " + (failure != nullptr ? failure->message : "drawing failed");
        if (failure != nullptr)
            g_error_free(failure);
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    // Cairo keeps premultiplied native-endian 0xAARRGGBB words; the PNG
    // wants straight RGBA bytes.
    const int left = cut ? cutX : 0;
    const int top = cut ? cutY : 0;
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y + top) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            const uint32_t word = row[x + left];
            const unsigned a = word >> 24;
            uint8_t* out = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const unsigned channels[3] = {(word >> 16) & 0xff, (word >> 8) & 0xff, word & 0xff};
            for (int c = 0; c < 3; ++c)
                out[c] = a == 0 ? 0 : uint8_t(std::min(255u, (channels[c] * 255 + a / 2) / a));
            out[3] = uint8_t(a);
        }
    }
    cairo_surface_destroy(surface);
    return true;
}

bool Encode(const std::filesystem::path& svg, int width, int height, const std::vector<uint8_t>& rgba,
            std::string& png, std::string& error)
{
    if (!EncodePng(width, height, rgba, png)) {
        error = svg.string() + " does not render: the PNG could not be encoded";
        return false;
    }
    return true;
}

} // namespace

bool RenderSvgToPng(const std::filesystem::path& svg, int width, int height, std::string& png,
                    std::string& error)
{
    png.clear();
    std::vector<uint8_t> rgba;
    return RenderRgba(svg, width, height, -1, -1, rgba, error) &&
           Encode(svg, width, height, rgba, png, error);
}

bool RenderSvgToRgb(const std::filesystem::path& svg, double scale, int cutX, int cutY, int width, int height,
                    const uint8_t background[3], std::vector<uint8_t>& rgb, std::string& error)
{
    std::vector<uint8_t> rgba;
    if (!RenderRgba(svg, width, height, cutX, cutY, rgba, error, scale))
        return false;
    rgb.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        const unsigned a = rgba[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + size_t(c)] =
                uint8_t((rgba[i * 4 + size_t(c)] * a + background[c] * (255 - a) + 127) / 255);
    }
    return true;
}

bool RenderSvgToRgba(const std::filesystem::path& svg, double scale, int cutX, int cutY, int width,
                     int height, std::vector<uint8_t>& rgba, std::string& error)
{
    return RenderRgba(svg, width, height, cutX, cutY, rgba, error, scale);
}

bool RenderPiece(const std::filesystem::path& art, const Piece& piece, std::string& png, std::string& error)
{
    png.clear();
    const std::filesystem::path svg = art / piece.source;
    std::vector<uint8_t> rgba;
    return RenderRgba(svg, piece.width, piece.height, piece.cutX, piece.cutY, rgba, error, piece.scale) &&
           Encode(svg, piece.width, piece.height, rgba, png, error);
}

} // namespace sample_art

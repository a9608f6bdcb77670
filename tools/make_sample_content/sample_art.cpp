#include "sample_art.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <png.h>

#include <cmath>
#include <memory>

namespace sample_art {

const std::vector<Piece>& Pieces()
{
    static const std::vector<Piece> kPieces = {
        // The study: the room, and the sheet its objects, gates and the
        // look-alike clutter are cut from.
        {"study_room.svg", "scenes/ho_study/images/room.png", 1024, 668},
        {"study_objects.svg", "scenes/ho_study/images/objects.png", 512, 512},
        {"study_gates.svg", "scenes/ho_study/images/gates.png", 512, 288},
        // The box's inside and the gem, close up.
        {"box_inside.svg", "scenes/box_zoomin/images/box.png", 576, 400},
        // The title screen: its picture and its buttons.
        {"title.svg", "ui/menu/images/title.png", 1024, 768},
        {"menu_buttons.svg", "ui/menu/images/buttons.png", 512, 192},
        // The HUD: its band, buttons, bonuses and the characters' panel.
        {"hud.svg", "hud/images/hud.png", 1024, 352},
        // The journal: the open book and its tabs, and the study's sketch
        // on its first page.
        {"journal.svg", "ui/journal/images/book.png", 1024, 1024},
        {"journal_study.svg", "gui/journal_images/images/journal_images_pr_study.png", 160, 120},
        // The mini-games: the jigsaw's table and finished picture, the code
        // lock's door, keys and lamps.
        {"jigsaw.svg", "minigames/jigsaw/images/jigsaw.png", 1024, 796},
        {"codelock.svg", "minigames/codelock/images/codelock.png", 512, 460},
        // Spot the difference: the picture both sides show and what differs.
        {"spotdiff.svg", "minigames/spotdiff/images/spotdiff.png", 1024, 668},
        // The jewel board's four kinds of jewel.
        {"jewel_red.svg", "icons/jewels/jewels_red/images/red.png", 48, 48},
        {"jewel_gren.svg", "icons/jewels/jewels_gren/images/gren.png", 48, 48},
        {"jewel_blue.svg", "icons/jewels/jewels_blue/images/blue.png", 48, 48},
        {"jewel_amber.svg", "icons/jewels/jewels_amber/images/amber.png", 48, 48},
        // The yes/no questions' paper and buttons, in each question's root;
        // the pause menu's board and buttons.
        {"question.svg", "dialog/kinds/common_exit/images/question.png", 512, 256},
        {"question.svg", "dialog/kinds/game_reset/images/question.png", 512, 256},
        {"question.svg", "dialog/kinds/jewel_exit/images/question.png", 512, 256},
        {"question.svg", "dialog/kinds/jewel_skip/images/question.png", 512, 256},
        {"pause.svg", "ui/pause/images/pause.png", 640, 400},
        // The inventory's icons: the mended key, the name card.
        {"icon_inv_key.svg", "icons/images/icons_pr_inv_key.png", 64, 64},
        {"icon_namecard.svg", "icons/images/icons_pr_finamecardvic1.png", 64, 64},
        // The attic: the clockwork's gear in the bar.
        {"icon_gear.svg", "icons/images/icons_pr_mg_clockwork_gear.png", 64, 64},
        // The attic's grid puzzle: its painting's tiles, then the two that
        // differ. The game asks for "<picture>.jpg" and, finding none, takes
        // the picture of that name with ".png" added.
        {"grid_tiles.svg", "minigames/grid/data/house.jpg.png", 896, 64},
    };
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
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * size_t(width) * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool RenderSvgToPng(const std::filesystem::path& svg, int width, int height, std::string& png,
                    std::string& error)
{
    png.clear();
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
    // Pictures are drawn at the size the content cuts them at: a source of
    // another size would silently scale every item cut from it.
    gdouble ownWidth = 0, ownHeight = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &ownWidth, &ownHeight) ||
        std::lround(ownWidth) != width || std::lround(ownHeight) != height) {
        error = name + " does not render: it is not " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(width), double(height)};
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
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            const uint32_t word = row[x];
            const unsigned a = word >> 24;
            uint8_t* out = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const unsigned channels[3] = {(word >> 16) & 0xff, (word >> 8) & 0xff, word & 0xff};
            for (int c = 0; c < 3; ++c)
                out[c] = a == 0 ? 0 : uint8_t(std::min(255u, (channels[c] * 255 + a / 2) / a));
            out[3] = uint8_t(a);
        }
    }
    cairo_surface_destroy(surface);
    if (!EncodePng(width, height, rgba, png)) {
        error = name + " does not render: the PNG could not be encoded";
        return false;
    }
    return true;
}

} // namespace sample_art

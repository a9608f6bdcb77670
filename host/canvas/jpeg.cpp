/*
 * Turns a JPEG held in memory into 8-bit RGBA rows with libjpeg. The library reports a fatal error
 * through a callback that must not return, so OnError formats the text into the ErrorManager and
 * jumps back into DecodeJpeg, which frees the decoder and reports failure. The header is read
 * first, its size is checked against the byte count, and only then are the pixels decoded, one row
 * at a time.
 */
#include "host/canvas/canvas.h"
#include "host/canvas/picture_size.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace host::canvas {
namespace {

struct ErrorManager
{
    // Has to stay the first member: the library holds only a pointer to it, and OnError casts that
    // pointer back to the whole manager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info)
{
    ErrorManager* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings of a damaged stream are not worth a line on stderr each.
void OnMessage(j_common_ptr, int)
{
}

} // namespace

bool DecodeJpeg(const std::string& bytes, Picture& picture, std::string* error)
{
    jpeg_decompress_struct info;
    ErrorManager manager;
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = &OnError;
    manager.base.emit_message = &OnMessage;
    manager.message[0] = '\0';
    // Everything with a destructor lives before the jump point, so that an
    // error unwinds nothing it would skip.
    Picture decoded;
    std::vector<unsigned char> row;
    std::string refused;
    if (setjmp(manager.jump)) {
        jpeg_destroy_decompress(&info);
        if (error)
            *error = manager.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Refused before the decoder or this function allocates by the header.
    if (!PictureSizeAllowed(info.image_width, info.image_height, bytes.size(), &refused)) {
        jpeg_destroy_decompress(&info);
        if (error)
            *error = refused;
        return false;
    }
    // Grey sources come out as three equal channels too, so the copy below can count on 3 bytes a
    // pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    decoded.width = int(info.output_width);
    decoded.height = int(info.output_height);
    decoded.rgba.resize(size_t(decoded.width) * decoded.height * 4);
    row.resize(size_t(decoded.width) * 3);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which advances output_scanline.
        const size_t line = info.output_scanline;
        unsigned char* rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        uint8_t* out = &decoded.rgba[line * decoded.width * 4];
        for (int x = 0; x < decoded.width; ++x) {
            out[x * 4 + 0] = row[x * 3 + 0];
            out[x * 4 + 1] = row[x * 3 + 1];
            out[x * 4 + 2] = row[x * 3 + 2];
            out[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The caller's picture changes only here, so a failed decode leaves it as it was.
    picture = std::move(decoded);
    return true;
}

} // namespace host::canvas

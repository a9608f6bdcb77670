#include "core/renderer/png_file.h"

#include "core/platform/file.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/renderer/image_decoder.h"

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <png.h>

namespace QL50 {
namespace {

// The most deflate can expand its input, with a little room.
constexpr uint64_t kPngMaxExpansion = 1032;

// Everything one read or write touches. The library jumps back to the call
// through `jump`, so whatever the error path must release lives here rather
// than in locals that setjmp would leave indeterminate.
struct PngCall
{
    TFile* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    unsigned char* pixels = nullptr;
    const char* message = nullptr;
    std::jmp_buf jump;
};

[[noreturn]] void PngErrorHandler(png_structp png, png_const_charp message)
{
    auto* call = static_cast<PngCall*>(png_get_error_ptr(png));
    call->message = message;
    std::longjmp(call->jump, 1);
}

void PngReadCallback(png_structp png, png_bytep buffer, png_size_t length)
{
    auto* call = static_cast<PngCall*>(png_get_io_ptr(png));
    if (FileRead(call->file, buffer, static_cast<unsigned>(length)) != length)
        png_error(png, "Read Error");
}

void PngWriteCallback(png_structp png, png_bytep buffer, png_size_t length)
{
    auto* call = static_cast<PngCall*>(png_get_io_ptr(png));
    if (FileWrite(call->file, buffer, static_cast<unsigned>(length)) != length)
        png_error(png, "Write Error");
}

void PngFlushCallback(png_structp)
{
}

void FinishRead(PngCall& call)
{
    std::free(call.rows);
    png_destroy_read_struct(&call.png, call.info ? &call.info : nullptr, nullptr);
    FileClose(call.file);
}

void FinishWrite(PngCall& call)
{
    std::free(call.rows);
    png_destroy_write_struct(&call.png, call.info ? &call.info : nullptr);
    FileClose(call.file);
}

// Reads the header, asks for engine pixels and decodes into call.pixels.
// Only returns when every step succeeded; failures jump out.
void DecodeInto(PngCall& call, const char* path, void** pixels, int* width, int* height, int* channels,
                int* hasAlpha)
{
    png_set_read_fn(call.png, &call, PngReadCallback);
    png_set_sig_bytes(call.png, 8);
    png_set_user_limits(call.png, kMaxImageSide, kMaxImageSide);
    png_read_info(call.png, call.info);

    png_uint_32 w = 0;
    png_uint_32 h = 0;
    int depth = 0;
    int colourType = 0;
    png_get_IHDR(call.png, call.info, &w, &h, &depth, &colourType, nullptr, nullptr, nullptr);
    // Deflate expands at most about 1032 times, so rows (each with its filter
    // byte) that need more than that of the file's bytes are not in it: the
    // header lies, and nothing is allocated by it.
    const uint64_t rawBytes = uint64_t{h} * (uint64_t{png_get_rowbytes(call.png, call.info)} + 1u);
    const uint64_t fileBytes = call.file->GetSize();
    if (rawBytes > kPngMaxExpansion * fileBytes) {
        LogLine(Format("PNG %s declares %u x %u pixels in %u bytes: refused", path, unsigned(w), unsigned(h),
                       unsigned(fileBytes)));
        png_error(call.png, "Visual PNG: the image is larger than its data can hold");
    }

    if (depth == 16)
        png_set_strip_16(call.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(call.png);
    if (depth < 8)
        png_set_expand(call.png);
    if (png_get_valid(call.png, call.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(call.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(call.png);
    png_set_filler(call.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(call.png);
    double fileGamma = 0.0;
    if (png_get_gAMA(call.png, call.info, &fileGamma))
        png_set_gamma(call.png, 2.2, fileGamma);
    // Interlaced images are read whole; without this libpng complains on
    // every load (and would hand out only the first pass).
    png_set_interlace_handling(call.png);

    png_read_update_info(call.png, call.info);
    png_get_IHDR(call.png, call.info, &w, &h, &depth, &colourType, nullptr, nullptr, nullptr);
    // Decided after the update for every colour type: a transparency chunk
    // gives grey and RGB images an alpha channel just as it does palettes.
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;

    size_t bytes = 0;
    if (!ImageByteCount(w, h, &bytes) || png_get_rowbytes(call.png, call.info) != w * 4u)
        png_error(call.png, "Visual PNG: unsupported size");

    call.pixels = static_cast<unsigned char*>(std::calloc(bytes, 1));
    call.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (!call.pixels || !call.rows)
        png_error(call.png, "Visual PNG: out of memory");
    for (png_uint_32 row = 0; row < h; ++row)
        call.rows[row] = call.pixels + static_cast<size_t>(row) * w * 4u;
    png_read_image(call.png, call.rows);
    png_read_end(call.png, nullptr);

    FreePngPixels(*pixels);
    *pixels = call.pixels;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *channels = png_get_channels(call.png, call.info);
    if (hasAlpha)
        *hasAlpha = alpha ? 1 : 0;
}

} // namespace

bool ReadPngFile(const char* path, void** pixels, int* width, int* height, int* channels, int* hasAlpha)
{
    PngCall call;
    if (!path || !(call.file = FileOpen(path, kFileRead))) {
        FreePngPixels(*pixels);
        *pixels = nullptr;
        return false;
    }
    png_byte signature[8] = {};
    if (FileRead(call.file, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        FileClose(call.file);
        FreePngPixels(*pixels);
        *pixels = nullptr;
        return false;
    }
    call.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &call, PngErrorHandler, nullptr);
    if (call.png)
        call.info = png_create_info_struct(call.png);
    if (!call.info || setjmp(call.jump)) {
        std::free(call.pixels);
        FinishRead(call);
        FreePngPixels(*pixels);
        *pixels = nullptr;
        return false;
    }
    DecodeInto(call, path, pixels, width, height, channels, hasAlpha);
    FinishRead(call);
    return true;
}

bool WritePngFile(const char* path, const void* pixels, int width, int height, int pitch)
{
    PngCall call;
    if (!path || !pixels || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    if (!(call.file = FileOpen(path, kFileWrite)))
        return false;
    call.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &call, PngErrorHandler, nullptr);
    if (call.png)
        call.info = png_create_info_struct(call.png);
    if (!call.info || setjmp(call.jump)) {
        FinishWrite(call);
        return false;
    }
    png_set_write_fn(call.png, &call, PngWriteCallback, PngFlushCallback);
    png_set_IHDR(call.png, call.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(call.png, call.info);
    png_set_bgr(call.png);
    call.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(height)));
    if (!call.rows)
        png_error(call.png, "Visualpng: Out of memory");
    auto* base = static_cast<unsigned char*>(const_cast<void*>(pixels));
    for (int row = 0; row < height; ++row)
        call.rows[row] = base + static_cast<ptrdiff_t>(row) * pitch;
    png_write_image(call.png, call.rows);
    png_write_end(call.png, nullptr);
    FinishWrite(call);
    return true;
}

void FreePngPixels(void* pixels)
{
    std::free(pixels);
}

} // namespace QL50

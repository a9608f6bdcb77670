#include "core/platform/file.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/renderer/image_decoder.h"

#include <cstring>
#include <memory>
#include <openjpeg.h>
#include <vector>

namespace QL50 {
namespace {

const unsigned char kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const unsigned char kCodeStreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// The decoder sets up every tile, and every component of it, while it reads
// the header and decodes, kilobytes each, however few bytes the file holds.
// Pictures come in one tile or in tiles of hundreds of pixels a side: even
// the largest image allowed, cut into tiles of 256 x 256, has 4096 of them,
// of four components at most (more components come in fewer tiles).
constexpr uint64_t kMaxTiles = 4096;
constexpr uint64_t kMaxTileComponents = 4 * kMaxTiles;

// What the code stream's size marker declares, read before the decoder sees
// the file.
struct CodeStreamSize
{
    uint32_t x1, y1, x0, y0;
    uint32_t tileWidth, tileHeight, tileX0, tileY0;
    uint32_t components;
};

uint32_t BigEndian(const unsigned char* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// The code stream starts with its size marker; in a boxed file it is the
// contents of the first code stream box at the top level.
bool ReadCodeStreamSize(TFile* file, OPJ_CODEC_FORMAT format, CodeStreamSize* size)
{
    const uint64_t fileBytes = file->GetSize();
    uint64_t start = 0;
    if (format == OPJ_CODEC_JP2) {
        for (;;) {
            unsigned char box[16];
            if (start + 8 > fileBytes)
                return false;
            FileSeek(file, static_cast<long>(start), kSeekStart);
            if (FileRead(file, box, 8) != 8)
                return false;
            uint64_t length = BigEndian(box, 4);
            uint64_t header = 8;
            if (length == 1) {
                if (FileRead(file, box + 8, 8) != 8)
                    return false;
                length = uint64_t{BigEndian(box + 8, 4)} << 32 | BigEndian(box + 12, 4);
                header = 16;
            } else if (length == 0) {
                length = fileBytes - start;
            }
            if (std::memcmp(box + 4, "jp2c", 4) == 0) {
                start += header;
                break;
            }
            if (length < header || length > fileBytes - start)
                return false;
            start += length;
        }
    }
    unsigned char marker[42];
    FileSeek(file, static_cast<long>(start), kSeekStart);
    if (FileRead(file, marker, sizeof marker) != sizeof marker ||
        std::memcmp(marker, kCodeStreamSignature, sizeof kCodeStreamSignature) != 0)
        return false;
    const unsigned char* field = marker + 8;
    uint32_t* values[] = {&size->x1,        &size->y1,         &size->x0,     &size->y0,
                          &size->tileWidth, &size->tileHeight, &size->tileX0, &size->tileY0};
    for (uint32_t* value : values) {
        *value = BigEndian(field, 4);
        field += 4;
    }
    size->components = BigEndian(field, 2);
    return true;
}

// Refuses, with a log line, what the header declares that no picture needs:
// more pixels than an image may have, or more tiles than a picture is cut
// into. What the decoder would refuse anyway is left to it.
bool DeclaresAPicture(const char* path, const CodeStreamSize& size)
{
    size_t bytes = 0;
    if (size.x1 > size.x0 && size.y1 > size.y0 &&
        !ImageByteCount(size.x1 - size.x0, size.y1 - size.y0, &bytes)) {
        LogLine(Format("JPEG-2000 %s declares %u x %u pixels: refused", path, size.x1 - size.x0,
                       size.y1 - size.y0));
        return false;
    }
    if (size.tileWidth == 0 || size.tileHeight == 0 || size.tileX0 >= size.x1 || size.tileY0 >= size.y1)
        return true;
    const uint64_t across = (uint64_t{size.x1} - size.tileX0 + size.tileWidth - 1) / size.tileWidth;
    const uint64_t down = (uint64_t{size.y1} - size.tileY0 + size.tileHeight - 1) / size.tileHeight;
    if (across * down > kMaxTiles || across * down * size.components > kMaxTileComponents) {
        LogLine(Format("JPEG-2000 %s declares %u x %u tiles of %u component(s): refused", path,
                       unsigned(across), unsigned(down), size.components));
        return false;
    }
    return true;
}

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* file)
{
    const unsigned got = FileRead(static_cast<TFile*>(file), buffer, static_cast<unsigned>(count));
    return got == 0 ? static_cast<OPJ_SIZE_T>(-1) : got;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* file)
{
    auto* handle = static_cast<TFile*>(file);
    const long before = FileTell(handle);
    FileSeek(handle, static_cast<long>(count), kSeekCurrent);
    return FileTell(handle) - before;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* file)
{
    auto* handle = static_cast<TFile*>(file);
    FileSeek(handle, static_cast<long>(position), kSeekStart);
    return FileTell(handle) == position;
}

void Quiet(const char*, void*)
{
}

struct CodecDeleter
{
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter
{
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter
{
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
struct FileDeleter
{
    void operator()(TFile* file) const { FileClose(file); }
};

// One component read into one byte of every pixel: samples are unsigned,
// scaled to 8 bits (shallower ones fill the byte from the top, deeper ones
// keep their high bits) and looked up through the component's own grid, so
// subsampled components cover the whole image.
bool FillByte(const opj_image_t& image, const opj_image_comp_t& comp, unsigned char* pixels, uint32_t width,
              uint32_t height, int byte)
{
    if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 ||
        comp.prec > 31)
        return false;
    const int shift = static_cast<int>(comp.prec) - 8;
    const int64_t offset = comp.sgnd ? (int64_t{1} << (comp.prec - 1)) : 0;
    for (uint32_t y = 0; y < height; ++y) {
        int64_t cy = int64_t{(image.y0 + y) / comp.dy} - comp.y0;
        cy = cy < 0 ? 0 : (cy >= comp.h ? comp.h - 1 : cy);
        for (uint32_t x = 0; x < width; ++x) {
            int64_t cx = int64_t{(image.x0 + x) / comp.dx} - comp.x0;
            cx = cx < 0 ? 0 : (cx >= comp.w ? comp.w - 1 : cx);
            int64_t value = int64_t{comp.data[cy * comp.w + cx]} + offset;
            value = shift > 0 ? value >> shift : value << -shift;
            value = value < 0 ? 0 : (value > 255 ? 255 : value);
            pixels[(size_t{y} * width + x) * 4 + byte] = static_cast<unsigned char>(value);
        }
    }
    return true;
}

void FillConstant(unsigned char* pixels, size_t count, int byte, unsigned char value)
{
    for (size_t i = 0; i < count; ++i)
        pixels[i * 4 + byte] = value;
}

// Colour channels are the components without the alpha flag, in order red,
// green, blue; alpha is the flagged one, else a fourth component.
void Convert(const opj_image_t& image, unsigned char* pixels, uint32_t width, uint32_t height, int* hasAlpha)
{
    const size_t count = size_t{width} * height;
    std::vector<const opj_image_comp_t*> colour;
    const opj_image_comp_t* alpha = nullptr;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        if (image.comps[i].alpha && !alpha)
            alpha = &image.comps[i];
        else
            colour.push_back(&image.comps[i]);
    }
    const bool grey = image.color_space == OPJ_CLRSPC_GRAY || colour.size() < 3;
    if (!alpha && colour.size() > (grey ? 1u : 3u))
        alpha = colour[grey ? 1 : 3];

    if (grey) {
        if (colour.empty() || !FillByte(image, *colour[0], pixels, width, height, 0)) {
            std::memset(pixels, 0, count * 4);
        } else {
            for (size_t i = 0; i < count; ++i) {
                pixels[i * 4 + 1] = pixels[i * 4 + 2] = pixels[i * 4];
                pixels[i * 4 + 3] = 255;
            }
        }
    } else {
        // Bytes 0, 1, 2 are blue, green, red.
        for (int byte = 0; byte < 3; ++byte) {
            if (!FillByte(image, *colour[2 - byte], pixels, width, height, byte))
                FillConstant(pixels, count, byte, 0);
        }
        FillConstant(pixels, count, 3, 255);
    }
    *hasAlpha = alpha && FillByte(image, *alpha, pixels, width, height, 3) ? 1 : 0;
}

} // namespace

bool LoadJpeg2000Image(const char* path, void** pixels, int* width, int* height, int* hasAlpha)
{
    std::unique_ptr<TFile, FileDeleter> file(path ? FileOpen(path, kFileRead) : nullptr);
    if (!file)
        return false;
    unsigned char signature[12] = {};
    const unsigned got = FileRead(file.get(), signature, sizeof signature);
    OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
    if (got == sizeof signature && std::memcmp(signature, kJp2Signature, sizeof kJp2Signature) == 0)
        format = OPJ_CODEC_JP2;
    else if (got >= 4 && std::memcmp(signature, kCodeStreamSignature, sizeof kCodeStreamSignature) == 0)
        format = OPJ_CODEC_J2K;
    CodeStreamSize size;
    if (format == OPJ_CODEC_UNKNOWN || !ReadCodeStreamSize(file.get(), format, &size) ||
        !DeclaresAPicture(path, size))
        return false;
    FileSeek(file.get(), 0, kSeekStart);

    std::unique_ptr<opj_stream_t, StreamDeleter> stream(
        opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
    if (!stream || !codec)
        return false;
    opj_stream_set_user_data(stream.get(), file.get(), nullptr);
    opj_stream_set_user_data_length(stream.get(), file->GetSize());
    opj_stream_set_read_function(stream.get(), StreamRead);
    opj_stream_set_skip_function(stream.get(), StreamSkip);
    opj_stream_set_seek_function(stream.get(), StreamSeek);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        return false;
    opj_image_t* header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header))
        return false;
    std::unique_ptr<opj_image_t, ImageDeleter> image(header);
    size_t bytes = 0;
    if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0 ||
        !ImageByteCount(image->x1 - image->x0, image->y1 - image->y0, &bytes))
        return false;
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return false;

    const uint32_t w = image->x1 - image->x0;
    const uint32_t h = image->y1 - image->y0;
    auto* buffer = new unsigned char[bytes];
    int alpha = 0;
    Convert(*image, buffer, w, h, &alpha);
    *pixels = buffer;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *hasAlpha = alpha;
    return true;
}

void FreeJpeg2000Pixels(void* pixels)
{
    delete[] static_cast<unsigned char*>(pixels);
}

} // namespace QL50

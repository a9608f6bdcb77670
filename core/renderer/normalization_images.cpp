/*
 * Computes the six faces of a cube map whose colours encode unit directions, wraps each as a PNG
 * in memory and registers it as a readable file. RegisterNormalizationImages asks
 * NormalizationImagePng for each face; the first request encodes all six from NormalizationTexel,
 * and later ones return the stored strings.
 */
#include "core/renderer/normalization_images.h"

#include "core/platform/file_index.h"

#include <zlib.h>

#include <cmath>
#include <mutex>
#include <vector>

namespace QL50 {
namespace {

const char* const kNames[6] = {"normalize_posx.png", "normalize_negx.png", "normalize_posy.png",
                               "normalize_negy.png", "normalize_posz.png", "normalize_negz.png"};

// Appends the highest byte first, the order PNG requires: 128 becomes 00 00 00 80.
void AppendWord(std::string& out, uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((word >> shift) & 0xFF));
}

void AppendChunk(std::string& out, const char* type, const std::string& data)
{
    AppendWord(out, uint32_t(data.size()));
    // The checksum covers the type and the data but not the length, hence the joined body.
    std::string body = std::string(type, 4) + data;
    out += body;
    AppendWord(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

std::string EncodePng(int face)
{
    const int edge = kNormalizationEdge;
    // Each row: filter type 0, then the RGB texels.
    std::vector<uint8_t> rows;
    // 128 rows of 1 + 384 bytes, 49280 in all.
    rows.reserve(size_t(edge) * (edge * 3 + 1));
    for (int y = 0; y < edge; ++y) {
        rows.push_back(0);
        for (int x = 0; x < edge; ++x) {
            uint8_t rgb[3];
            NormalizationTexel(face, x, y, rgb);
            rows.insert(rows.end(), rgb, rgb + 3);
        }
    }
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::string packed(packedSize, '\0');
    // The image lives in memory only, read at every device reset: stored,
    // it is made and read at the speed of a copy.
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, rows.data(), uLong(rows.size()),
              Z_NO_COMPRESSION);
    // compress2 has replaced the upper bound in packedSize with the actual size; the rest is cut
    // off.
    packed.resize(packedSize);

    std::string header;
    AppendWord(header, uint32_t(edge));
    AppendWord(header, uint32_t(edge));
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", std::string());
    return png;
}

} // namespace

const char* NormalizationImageName(int face)
{
    return face >= 0 && face < 6 ? kNames[face] : "";
}

void NormalizationTexel(int face, int x, int y, uint8_t rgb[3])
{
    // Maps column 0 to -1 and column 127 to 1, so the edge texels lie exactly on the cube's edges
    // and neighbouring faces agree there.
    double s = (2.0 * x - 127.0) / 127.0;
    double t = (2.0 * y - 127.0) / 127.0;
    double d[3] = {0.0, 0.0, 0.0};
    switch (face) {
    case 0:
        d[0] = 1.0, d[1] = -t, d[2] = -s;
        break;
    case 1:
        d[0] = -1.0, d[1] = -t, d[2] = s;
        break;
    case 2:
        d[0] = s, d[1] = 1.0, d[2] = t;
        break;
    case 3:
        d[0] = s, d[1] = -1.0, d[2] = -t;
        break;
    case 4:
        d[0] = s, d[1] = -t, d[2] = 1.0;
        break;
    // Face 5, and also any number outside 0 to 5.
    default:
        d[0] = -s, d[1] = -t, d[2] = -1.0;
        break;
    }
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Maps -1 to 0, 0 to 127 and 1 to 254, dropping the fraction.
    for (int i = 0; i < 3; ++i)
        rgb[i] = uint8_t(int(127.0 * (d[i] / length) + 127.0));
}

const std::string& NormalizationImagePng(int face)
{
    static std::string images[6];
    static std::once_flag made;
    // Encodes the images once even when several threads ask at the same time; the others wait
    // until all six are ready.
    std::call_once(made, [] {
        for (int i = 0; i < 6; ++i)
            images[i] = EncodePng(i);
    });
    // A face out of range gets the first image, whereas NormalizationImageName returns an empty
    // name for it.
    return images[face >= 0 && face < 6 ? face : 0];
}

void RegisterNormalizationImages()
{
    for (int face = 0; face < 6; ++face) {
        const std::string& png = NormalizationImagePng(face);
        // The strings are static and do not change after encoding, so the pointer stays valid
        // until the program exits.
        RegisterMemoryFile(kNames[face], png.data(), unsigned(png.size()));
    }
}

} // namespace QL50

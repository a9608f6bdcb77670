// A 1024 x 768 PNG and a 1024 x 768 JPEG loaded into drawable textures by
// the texture family (decode through the file layer, engine pixels, device
// texture and upload, on the calling thread, timed directly), against the
// same files decoded with the plain libraries and the same pixel transforms
// into memory, plus one texture made and uploaded. Both on Mesa's llvmpipe
// through SDL's offscreen driver; each way makes and drops one texture per
// iteration. The "ratio" counter is engine time over plain time.

#include "core/platform/str.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/surface_texture.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

namespace {

using namespace QL50;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

class BenchHost final : public TDeviceHost
{
public:
    explicit BenchHost(host::gpu::Device* device) : m_device(device) {}
    host::gpu::Device* GetDevice() override { return m_device; }
    TPoint GetDrawOffset() override { return TPoint(); }
    bool GetViewportScale(float*) override { return false; }

private:
    host::gpu::Device* m_device;
};

// The window, context and device layer, and the two image files, made once.
struct Scene
{
    Scene()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        host::window::InitVideo(&error);
        host::window::Window::Options options;
        options.width = 64;
        options.height = 64;
        window = host::window::Window::Create(options, &error);
        context = host::gpu::Context::Create(*window, {64, 64}, 0, &error);
        impl = std::make_unique<TRendererImpl>(std::make_unique<BenchHost>(&context->GetDrawingDevice()));

        char folderTemplate[] = "/tmp/ql_bench_textures_XXXXXX";
        folder = mkdtemp(folderTemplate);
        png = folder + "/picture.png";
        jpeg = folder + "/picture.jpg";
        // Smooth gradients with some detail, as painted scenery has.
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t r = uint32_t(x * 255 / kWidth);
                const uint32_t g = uint32_t(y * 255 / kHeight);
                const uint32_t b = uint32_t((x * 7 + y * 13) ^ (x * y)) & 0xFF;
                pixels[size_t(y) * kWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        // "::" names plain files that exist: the writers need them there.
        for (const std::string& path : {png, jpeg})
            std::fclose(std::fopen(path.c_str(), "wb"));
        SavePngImage(("::" + png).c_str(), 0, kWidth, kHeight, kWidth * 4, pixels.data());
        SaveJpegImage(("::" + jpeg).c_str(), 0.9f, kWidth, kHeight, kWidth * 4, pixels.data());
    }
    ~Scene()
    {
        std::remove(png.c_str());
        std::remove(jpeg.c_str());
        rmdir(folder.c_str());
    }

    host::gpu::Device& Device() { return context->GetDrawingDevice(); }

    std::unique_ptr<host::window::Window> window;
    std::unique_ptr<host::gpu::Context> context;
    std::unique_ptr<TRendererImpl> impl;
    std::string folder;
    std::string png;
    std::string jpeg;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// One texture made and filled, as a drawable texture of the same size.
bool Upload(host::gpu::Device& device, const uint32_t* pixels, int width, int height)
{
    host::gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    std::shared_ptr<host::gpu::Texture> texture;
    return device.CreateTexture(desc, &texture) == host::gpu::kOk &&
           texture->Write(0, 0, width, height, pixels, width) == host::gpu::kOk;
}

// The plain library with the engine's transforms: 8-bit, expanded, grey to
// RGB, a filler byte after opaque pixels, blue-green-red order.
std::unique_ptr<uint32_t[]> PlainPng(const std::string& path, int* width, int* height)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colourType, nullptr, nullptr, nullptr);
    if (depth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (depth < 8)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_read_update_info(png, info);
    std::unique_ptr<uint32_t[]> pixels(new uint32_t[size_t(w) * h]);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 row = 0; row < h; ++row)
        rows[row] = reinterpret_cast<png_bytep>(pixels.get() + size_t(row) * w);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    *width = int(w);
    *height = int(h);
    return pixels;
}

std::unique_ptr<uint32_t[]> PlainJpeg(const std::string& path, int* width, int* height)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    std::unique_ptr<uint32_t[]> pixels(new uint32_t[size_t(info.output_width) * info.output_height]);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(pixels.get() + size_t(info.output_scanline) * info.output_width);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    *width = int(info.output_width);
    *height = int(info.output_height);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return pixels;
}

bool EngineLoad(const str& name)
{
    std::shared_ptr<TTexture> texture = LoadSurfaceTexture(name, false);
    // The load itself, on this thread: decode, then the device texture.
    return texture && static_cast<TSurfaceTexture&>(*texture).Load() &&
           static_cast<TSurfaceTexture&>(*texture).GetData().deviceTexture != nullptr;
}

using Decoder = std::unique_ptr<uint32_t[]> (*)(const std::string& path, int* width, int* height);

bool PlainLoad(host::gpu::Device& device, const std::string& path, Decoder decode)
{
    int width = 0, height = 0;
    std::unique_ptr<uint32_t[]> pixels = decode(path, &width, &height);
    return Upload(device, pixels.get(), width, height);
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The two ways alternate within one run, so that the machine's load weighs
// on both alike; the time measured is the engine's, and the counters give
// both means and their ratio.
void Compare(benchmark::State& state, const std::string& path, Decoder decode)
{
    Scene& scene = TheScene();
    const str name = str(("::" + path).c_str()) + "?noqueue";
    double engine = 0.0;
    double plain = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool baseline = PlainLoad(scene.Device(), path, decode);
        const auto middle = std::chrono::steady_clock::now();
        const bool loaded = EngineLoad(name);
        const auto end = std::chrono::steady_clock::now();
        if (!baseline || !loaded) {
            state.SkipWithError("an image did not load");
            break;
        }
        plain += Milliseconds(middle - start);
        engine += Milliseconds(end - middle);
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["engine_ms"] = engine / n;
    state.counters["plain_ms"] = plain / n;
    state.counters["ratio"] = plain > 0.0 ? engine / plain : 0.0;
}

void BM_PngIntoATexture(benchmark::State& state)
{
    Compare(state, TheScene().png, PlainPng);
}
BENCHMARK(BM_PngIntoATexture)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_JpegIntoATexture(benchmark::State& state)
{
    Compare(state, TheScene().jpeg, PlainJpeg);
}
BENCHMARK(BM_JpegIntoATexture)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

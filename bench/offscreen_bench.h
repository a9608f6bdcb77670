#pragma once

// What the game's drawing benchmarks share: an offscreen OpenGL context at
// the logical screen's size with the renderer over it, the texture services,
// optionally an asset manager with a temporary user folder, and pictures
// written there and loaded as textures.
#include "core/assets/asset_manager.h"
#include "core/engine/texture_services.h"
#include "core/platform/file_index.h"
#include "core/platform/str.h"
#include "core/renderer/gl_pixel_test_support.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/surface_texture.h"
#include "core/renderer/texture.h"
#include "tests/fuzz/work_folder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QL50::bench {

struct OffscreenBench
{
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    host::window::Window* window = nullptr;
    host::gpu::Context* context = nullptr;
    // Null when no context could be made.
    TRenderer* renderer = nullptr;
    std::unique_ptr<TAssetManager> assets;

    // With assets, pictures load through an asset manager from a temporary
    // folder that is every file root: the process's one work folder, which
    // goes when the process ends.
    OffscreenBench(const char* title, bool withAssets)
    {
        std::string error;
        if (!gl_test::OpenOffscreenGl(title, kWidth, kHeight, &window, &context, &error))
            return;
        renderer = gl_test::CreateGlTestRenderer(*context, kWidth, kHeight);
        InstallTextureServices();
        if (!withAssets)
            return;
        assets = std::make_unique<TAssetManager>();
        InstallTextureFactory(*assets);
        std::string stem = "bench_" + std::string(title);
        for (char& c : stem)
            c = c == ' ' ? '_' : c;
        const std::string& folder = fuzz_files::WorkFolder(stem.c_str());
        SetFileRoots(folder.c_str(), folder.c_str(), folder.c_str());
    }

    ~OffscreenBench()
    {
        assets.reset();
        TRenderer::DestroyInstance();
        gl_test::CloseOffscreenGl(&window, &context);
    }

    // A width x height PNG under "user:" of the pixels 0xAARRGGBB that the
    // function gives for (x, y), loaded as a texture.
    template <class F>
    std::shared_ptr<TTexture> Picture(const std::string& name, int width, int height, F pixel)
    {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = pixel(x, y);
        const std::string path = "user:" + name + ".png";
        SavePngImage(path.c_str(), 0, width, height, width * 4, pixels.data());
        std::shared_ptr<TTexture> texture = TTexture::Get(("user:" + name).c_str());
        if (texture)
            texture->LoadNow();
        return texture;
    }
};

} // namespace QL50::bench

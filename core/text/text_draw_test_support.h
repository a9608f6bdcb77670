#pragma once

#include "core/renderer/renderer_test_support.h"
#include "core/renderer/texture_data.h"
#include "core/text/text_test_support.h"
#include "core/text/vn_mini_vec_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace QL50::text_testing {

// One span as the device received it: pixels [x1, x2) of a row, coloured.
struct TCapturedSpan
{
    int x1 = 0;
    int x2 = 0;
    int row = 0;
    TColor32 colour;

    bool operator==(const TCapturedSpan& o) const
    {
        return x1 == o.x1 && x2 == o.x2 && row == o.row && colour == o.colour;
    }
};

// A texture with pixels in memory that the rasteriser can lock.
class TPixelTexture : public FakeTexture
{
public:
    TPixelTexture(int width, int height, uint32_t fill = 0)
        : FakeTexture("pixels", width, height), pixels(size_t(width) * size_t(height), fill)
    {
    }

    uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(GetWidth()) + size_t(x)]; }

    bool Lock(void** bits, int* pitch, int mode) override
    {
        if (refuseLock || m_locked)
            return false;
        ++locks;
        lastMode = mode;
        m_locked = true;
        if (mode == 2)
            std::fill(pixels.begin(), pixels.end(), 0u);
        *bits = pixels.data();
        *pitch = GetWidth();
        return true;
    }
    void Unlock() override
    {
        if (m_locked)
            ++unlocks;
        m_locked = false;
    }
    bool IsLocked() const override { return m_locked; }

    std::vector<uint32_t> pixels;
    int locks = 0;
    int unlocks = 0;
    int lastMode = -1;
    bool refuseLock = false;

private:
    bool m_locked = false;
};

// The texture hooks that the texture family installs, reaching the pixel
// textures' own locks, for the renderer's paths into textures.
class TPixelTextureHooks
{
public:
    TPixelTextureHooks() : m_saved(GetTextureHooks())
    {
        TTextureHooks hooks = m_saved;
        hooks.lock = [](TTexture& texture, void** bits, int* pitch, int mode) {
            return texture.Lock(bits, pitch, mode);
        };
        hooks.unlock = [](TTexture& texture) { texture.Unlock(); };
        SetTextureHooks(hooks);
    }
    ~TPixelTextureHooks() { SetTextureHooks(m_saved); }
    TPixelTextureHooks(const TPixelTextureHooks&) = delete;
    TPixelTextureHooks& operator=(const TPixelTextureHooks&) = delete;

private:
    TTextureHooks m_saved;
};

// A renderer over the recording device, inside a frame and 2D drawing, so
// that the spans the rasteriser sends can be read back from the device.
class TSpanCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto device = std::make_unique<FakeDevice>();
        m_device = device.get();
        m_renderer = TRenderer::CreateInstance(std::move(device));
        ASSERT_NE(m_renderer, nullptr);
        m_renderer->SetOption("initcache", "1");
        ASSERT_TRUE(m_renderer->BeginDraw());
        ASSERT_TRUE(m_renderer->Begin2d());
    }

    void TearDown() override
    {
        m_renderer->End2d();
        m_renderer->EndDraw(true);
        TRenderer::DestroyInstance();
    }

    // Every span drawn so far, in drawing order.
    std::vector<TCapturedSpan> Spans()
    {
        m_renderer->Flush();
        std::vector<TCapturedSpan> spans;
        for (const FakeDevice::Draw& draw : m_device->draws) {
            if (draw.kind != kScreenVertex)
                continue;
            const auto* v = reinterpret_cast<const TScreenVertex*>(draw.bytes.data());
            for (int i = 0; i + 5 < draw.count; i += 6) {
                spans.push_back(TCapturedSpan{int(v[i].x + 0.5f), int(v[i + 1].x + 0.5f), int(v[i].y + 0.5f),
                                              TColor32(v[i].color)});
            }
        }
        return spans;
    }

    // The alpha of every pixel the spans cover, by (x, y), per packed
    // colour without alpha.
    std::map<std::pair<int, int>, int> Coverage(uint32_t rgb)
    {
        std::map<std::pair<int, int>, int> out;
        for (const TCapturedSpan& s : Spans()) {
            if ((s.colour.argb & 0xFFFFFF) != rgb)
                continue;
            for (int x = s.x1; x < s.x2; ++x)
                out[{x, s.row}] = s.colour.GetAlpha();
        }
        return out;
    }

    void ClearSpans()
    {
        m_renderer->Flush();
        m_device->draws.clear();
    }

    FakeDevice* m_device = nullptr;
    TRenderer* m_renderer = nullptr;
};

} // namespace QL50::text_testing

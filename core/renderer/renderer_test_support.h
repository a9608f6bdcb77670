/*
 * Lets renderer tests run without real graphics and then look at what was asked of the device.
 * State setters overwrite one pending record, and a draw copies the pending texture and blend
 * mode, the current matrices and the vertex bytes into an entry of its own, so later changes do
 * not alter earlier entries. Frame, transform, clear and draw calls also append text to one
 * ordered list, which tests can count or compare. The fixture creates the renderer over this
 * device before a test and destroys it afterwards, keeping a plain pointer to the device so that
 * tests can set its answers and read its records.
 */
#pragma once

#include "core/assets/asset_manager.h"
#include "core/platform/log.h"
#include "core/platform/log_capture_for_tests.h"
#include "core/platform/temp_folder_for_tests.h"
#include "core/renderer/render_device.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_state.h"
#include "core/renderer/texture.h"
#include "core/renderer/vertex_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace QL50 {

// A drawing device that records what it is asked and draws nothing.
class FakeDevice : public TRenderDevice
{
public:
    struct Draw
    {
        int primitive = 0;
        int kind = 0;
        int count = 0;
        // Follows from the index pointer, not the index count: a draw given a non-null pointer and
        // a count of 0 is still indexed, with an empty index list.
        bool indexed = false;
        // Count times stride bytes, copied at the draw, so the caller may reuse its vertex array
        // afterwards.
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> indices;
        std::shared_ptr<TTexture> texture;
        int blendMode = 0;
        // The transforms the vertices were drawn under.
        TMat4 world, view, projection;

        // Reinterprets the raw bytes, so it is meaningful just for draws whose vertices were
        // T2dVertex. Neither the kind nor the range of i is checked; i must be below count.
        const T2dVertex& Vertex2d(int i) const { return reinterpret_cast<const T2dVertex*>(bytes.data())[i]; }
    };
    struct Fill
    {
        TRect rect;
        TColor colour;
        std::shared_ptr<TTexture> texture;
    };
    // The pending state as effects leave it.
    struct State
    {
        // The -1 stays until the setter is called, which lets a test tell a mode that was never
        // set from mode 0.
        int shadeMode = -1;
        int blendMode = -1;
        int textureFilter = -1;
        int addressU = -1;
        int addressV = -1;
        int cullMode = -1;
        std::shared_ptr<TTexture> texture;
        std::shared_ptr<TTexture> secondTexture;
        // The setters store a bool, giving 0 or 1, so 2 means that the switch was not touched.
        int depthWrite = 2;
        int depthTest = 2;
        int colorWrite = 2;
        int alphaWrite = 2;
        // The setter takes an 8-bit reference, 0 to 255, so -1 cannot come from a call.
        int alphaTest = -1;
        TColor ambient = TColor(0.0f, 0.0f, 0.0f, -1.0f);
        TDeviceMaterial material;
        std::vector<TLight> lights;
    };

    bool BeginDraw() override
    {
        calls.push_back("BeginDraw");
        // Set by the test, so that it can play a device that refuses to begin a frame; the call is
        // recorded either way.
        return beginDrawResult;
    }
    void EndDraw(bool) override { calls.push_back("EndDraw"); }
    void Present(bool) override { calls.push_back("Present"); }
    bool BeginRenderTarget(const std::shared_ptr<TTexture>&) override
    {
        calls.push_back("BeginRenderTarget");
        return beginTargetResult;
    }
    void EndRenderTarget() override { calls.push_back("EndRenderTarget"); }
    bool Begin2d() override
    {
        calls.push_back("Begin2d");
        return true;
    }
    void End2d() override { calls.push_back("End2d"); }
    bool Begin3d() override
    {
        calls.push_back("Begin3d");
        return true;
    }
    void End3d() override { calls.push_back("End3d"); }

    void SetShadeMode(int mode) override { pending.shadeMode = mode; }
    void SetBlendMode(int mode) override { pending.blendMode = mode; }
    void SetTextureFilter(int filter) override { pending.textureFilter = filter; }
    void SetTextureAddress(int u, int v, int sampler) override
    {
        // Addressing for other samplers is dropped, so setting up a second texture does not
        // overwrite the modes recorded for the first.
        if (sampler == 0) {
            pending.addressU = u;
            pending.addressV = v;
        }
    }
    void SetCullMode(int mode) override { pending.cullMode = mode; }
    void SetCurrentTexture(const std::shared_ptr<TTexture>& texture) override { pending.texture = texture; }
    // Refers to the pending pointer itself, so a reference held by the caller changes with the
    // next SetCurrentTexture.
    const std::shared_ptr<TTexture>& GetCurrentTexture() const override { return pending.texture; }
    void SetSecondTexture(const std::shared_ptr<TTexture>& texture) override
    {
        pending.secondTexture = texture;
    }
    void SetDepthWrite(bool on) override { pending.depthWrite = on; }
    void SetDepthTest(bool on) override { pending.depthTest = on; }
    void SetColorWrite(bool on) override { pending.colorWrite = on; }
    void SetAlphaWrite(bool on) override { pending.alphaWrite = on; }
    void SetAlphaTest(uint8_t ref) override { pending.alphaTest = ref; }
    void SetAmbient(const TColor& colour) override { pending.ambient = colour; }
    void SetMaterial(const TDeviceMaterial& material) override { pending.material = material; }
    void SetLight(int index, const TLight& light) override
    {
        // Grows the list to reach the index and leaves the gaps default-made: setting light 2 on
        // an empty list gives three entries, of which 0 and 1 were never set. The list does not
        // shrink.
        if (int(pending.lights.size()) <= index)
            pending.lights.resize(size_t(index) + 1);
        pending.lights[size_t(index)] = light;
    }

    unsigned GetMaxPrimitiveCount() const override { return maxPrimitiveCount; }

    void DrawPrimitive(int primitive, TVertexArray& vertices) override
    {
        // The null index pointer is what marks the recorded draw as not indexed.
        Record(primitive, vertices, nullptr, 0);
    }
    void DrawIndexedPrimitive(int primitive, TVertexArray& vertices, const uint16_t* indices,
                              unsigned indexCount) override
    {
        Record(primitive, vertices, indices, indexCount);
    }

    void SetWorld(const TMat4& m) override
    {
        world = m;
        calls.push_back("SetWorld");
    }
    void SetView(const TMat4& m) override
    {
        view = m;
        calls.push_back("SetView");
    }
    void SetProjection(const TMat4& m) override
    {
        projection = m;
        calls.push_back("SetProjection");
    }
    void GetWorld(TMat4& out) const override { out = world; }
    void GetView(TMat4& out) const override { out = view; }
    void GetProjection(TMat4& out) const override { out = projection; }
    void SetOrthoProjection(float zNear, float zFar) override
    {
        // Starts from a fresh matrix and takes the extents from the viewport as it is now: 0,
        // 1024, 768, 0 for the starting one. A later SetViewport leaves this projection as it was.
        projection = TMat4();
        projection.SetOrtho(0.0f, float(viewport.Width()), float(viewport.Height()), 0.0f, zNear, zFar);
        calls.push_back("SetOrthoProjection");
    }
    void SetViewport(int left, int top, int right, int bottom) override
    {
        viewport = TRect(left, top, right, bottom);
        calls.push_back("SetViewport");
    }
    TRect GetViewport() const override { return viewport; }
    void SetClipRect(const TRect& rect) override
    {
        clipRect = rect;
        calls.push_back("SetClipRect");
    }
    // The depth becomes part of the entry with six decimals, so a clear to 1 is recorded as
    // "ClearZBuffer 1.000000".
    void ClearZBuffer(float depth) override { calls.push_back("ClearZBuffer " + std::to_string(depth)); }
    void FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor& colour,
                  const std::shared_ptr<TTexture>& texture) override
    {
        // Fills have their own list and add nothing to calls, so their order relative to draws is
        // not kept.
        fills.push_back(Fill{TRect(int(left), int(top), int(right), int(bottom)), colour, texture});
    }

    void SetOption(const str& key, const str& value) override
    {
        options.push_back(std::string(key.c_str()) + "=" + value.c_str());
    }
    // Answers "0" for gfxnull and an empty string for other keys; values given to SetOption are
    // recorded but not returned here.
    str GetOption(const str& key) const override { return key == "gfxnull" ? str("0") : str(); }

    // Compares whole entries, so a depth clear is found just by its full text, depth included.
    size_t CountCalls(const std::string& name) const
    {
        size_t n = 0;
        for (const std::string& call : calls)
            n += call == name;
        return n;
    }

    bool beginDrawResult = true;
    bool beginTargetResult = true;
    unsigned maxPrimitiveCount = 100000;

    // Draws do not reset this, so a value carries over from one draw to the next until its setter
    // is called again.
    State pending;
    std::vector<Draw> draws;
    std::vector<Fill> fills;
    std::vector<std::string> calls;
    std::vector<std::string> options;
    TRect viewport = TRect(0, 0, 1024, 768);
    TRect clipRect;
    TMat4 world, view, projection;

private:
    // Both draw calls end here. Everything is copied by value except the texture, which is shared:
    // a test that changes the texture object later sees the change through the recorded draw too.
    void Record(int primitive, TVertexArray& vertices, const uint16_t* indices, unsigned indexCount)
    {
        Draw draw;
        draw.primitive = primitive;
        draw.kind = vertices.GetKind();
        draw.count = vertices.GetCount();
        const uint8_t* data = static_cast<const uint8_t*>(vertices.GetData());
        draw.bytes.assign(data, data + size_t(vertices.GetCount()) * size_t(vertices.GetStride()));
        draw.indexed = indices != nullptr;
        if (indices)
            draw.indices.assign(indices, indices + indexCount);
        draw.texture = pending.texture;
        draw.blendMode = pending.blendMode;
        draw.world = world;
        draw.view = view;
        draw.projection = projection;
        draws.push_back(std::move(draw));
        calls.push_back("Draw");
    }
};

// A texture with the answers a test gives it.
class FakeTexture : public TTexture
{
public:
    FakeTexture(const char* name, int width, int height) : m_name(name), m_width(width), m_height(height) {}

    bool Load() override { return true; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    str GetName() const override { return m_name; }
    bool IsSlow() const override { return slow; }
    bool IsRenderTarget() const override { return renderTarget; }
    // Without remaps it returns false and leaves both outputs untouched. The rotated pointer may
    // be null.
    bool GetUVTransform(float out[4], bool* rotated) const override
    {
        if (!remaps)
            return false;
        // The size comes from the member array, 16 bytes; out is a pointer here despite its array
        // form, so its own sizeof would be wrong.
        std::memcpy(out, uv, sizeof(uv));
        if (rotated)
            *rotated = false;
        return true;
    }
    std::shared_ptr<TTexture> GetAtlasPage() const override { return page; }
    // An animated texture with no current frame gives null, which lets a test play an animation
    // that has nothing to bind.
    TTexture* GetBindable() override { return animated ? currentFrame.get() : this; }
    TPoint GetTextureSize() const override { return storage; }

    bool slow = false;
    bool renderTarget = false;
    bool remaps = false;
    float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::shared_ptr<TTexture> page;
    bool animated = false;
    std::shared_ptr<TTexture> currentFrame;
    TPoint storage;

private:
    str m_name;
    int m_width;
    int m_height;
};

// Four 2D vertices of a quad fan at (x, y), 10 pixels wide.
inline void MakeQuad(T2dVertex out[4], float x, float y = 0.0f)
{
    // The corners go round the edge, as a fan needs: x = 5, y = 0 gives (5, 0), (15, 0), (15, 10),
    // (5, 10). Swapping two neighbours would fold the quad over itself.
    TVec2 corners[4] = {TVec2(x, y), TVec2(x + 10, y), TVec2(x + 10, y + 10), TVec2(x, y + 10)};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    BuildQuadVerticesUntransformed(out, corners, uv, 1.0f, nullptr);
}

// A renderer over a recording device, with its draw cache sized.
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto device = std::make_unique<FakeDevice>();
        // Taken before the move, which leaves the unique pointer empty.
        m_device = device.get();
        m_renderer = TRenderer::CreateInstance(std::move(device));
        // A fatal failure in SetUp makes the test framework skip the test body, so tests can use
        // m_renderer without checking it.
        ASSERT_NE(m_renderer, nullptr);
        m_renderer->SetOption("initcache", "1");
        // Width and height match the viewport the fake device starts with.
        m_renderer->SetOption("width", "1024");
        m_renderer->SetOption("height", "768");
    }

    void TearDown() override { TRenderer::DestroyInstance(); }

    TRendererState& State() { return m_renderer->GetState(); }

    // A texture that has finished loading.
    std::shared_ptr<FakeTexture> MakeTexture(const char* name, int width = 64, int height = 64)
    {
        auto texture = std::make_shared<FakeTexture>(name, width, height);
        texture->LoadNow();
        return texture;
    }

    void DrawQuad(float x = 0.0f, float y = 0.0f)
    {
        T2dVertex quad[4];
        MakeQuad(quad, x, y);
        TVertexArray array = TVertexArray::From2dVertices(quad, 4);
        m_renderer->DrawVertices(kTriangleFan, array);
    }

    // Members are built before SetUp and destroyed after TearDown, so the log capture and the
    // asset manager are there for the renderer's whole life.
    TLogCapture m_log;
    TAssetManager m_assets;
    // Not owned: the device was handed to the renderer, so this must not be deleted or used after
    // TearDown.
    FakeDevice* m_device = nullptr;
    TRenderer* m_renderer = nullptr;
};

} // namespace QL50

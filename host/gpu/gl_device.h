#pragma once

#include "host/gpu/device.h"
#include "host/gpu/frame_record.h"

#include <memory>
#include <string>
#include <vector>

namespace host::gpu {

class Context;

// The device on the OpenGL 3.3 core context of the application window. It
// keeps the device's states as they were set and turns them into GL state
// right before a draw, only for what changed since. Draws stream the
// caller's vertices and indices into ring buffers; one program, steered by
// uniforms, does the fixed-function work: transforms, lighting, the stage-0
// combiner, alpha test and flat shading. Draws of coloured or
// pre-transformed vertices that need none of that (texture x vertex colour,
// smooth shading, an alpha test that blending makes a no-op) go through a
// lean 2D program instead, which costs the software rasteriser a fraction
// per vertex and pixel. A third program draws toon-shaded meshes.
//
// Render targets are drawn upside down in GL terms, so that their texture
// rows run top first like every other texture.
class GlDevice final : public Device
{
public:
    // Made on the context, which must be current; null with the reason when
    // the programs cannot be built.
    static std::unique_ptr<GlDevice> Create(Context& context, std::string* error);
    ~GlDevice() override;

    // Somebody else changed GL state: everything is set again before the
    // next draw.
    void ForgetGlState();

    // While frames are recorded, clears and draws are written down and done
    // only when the frame ends, and then only when the frame differs from
    // the one on show: a still screen costs its calls, not its pixels.
    // Calls answer as they would have, getters see what was set, and
    // whatever needs pixels first draws what waits (writing a texture,
    // reading a target's texture, reading the back buffer through the
    // context). Off, as made: every call draws at once. Frames that keep
    // changing everywhere are drawn at once too, for a while, and then
    // recorded again to see whether the screen has come to rest.
    void RecordFrames(bool on);
    bool RecordsFrames() const;
    // The frame drawn since the last end ends. True, with its pixels drawn,
    // when it must be shown: frames are not recorded, or it differs from the
    // last frame that ended with true (a call, a value, the contents of a
    // texture it draws with), or it drew into a texture. False, with its
    // calls dropped, when it would draw exactly the picture the back buffer
    // holds. With true, parts are the rectangles of the back buffer (none
    // of them sharing a pixel) outside which the frame left the pixels of
    // the last one shown, or none when it may have changed any pixel.
    bool EndFrame(std::vector<FrameRecord::Box>* parts = nullptr);
    // Draws what waits: pixels are wanted now.
    void DrawRecorded();
    // The context's own viewport and clears come in turn with the device's
    // calls. A clear answers false when it is not recorded and is to be
    // done now.
    void RecordContextViewport(int x, int y, int width, int height);
    bool RecordContextClear(float red, float green, float blue, float alpha, float depth, int stencil);

    const Caps& GetCaps() const override;
    std::string GetAdapterDescription() const override;
    Result BeginScene() override;
    Result EndScene() override;
    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    Result SetTexture(uint32_t stage, std::shared_ptr<Texture> texture) override;
    Result SetTransform(uint32_t kind, const Matrix& matrix) override;
    Result GetTransform(uint32_t kind, Matrix* matrix) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport* viewport) override;
    Result SetScissorRect(const Rectangle& rect) override;
    Result Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) override;
    Result LightEnable(uint32_t index, bool on) override;
    Result SetLight(uint32_t index, const Light& light) override;
    Result SetMaterial(const Material& material) override;
    Result SetVertexFormat(uint32_t format) override;
    Result SetToonShading(const ToonShading* toon) override;
    Result DrawPrimitiveUP(uint32_t primitive, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride) override;
    Result DrawIndexedPrimitiveUP(uint32_t primitive, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t primitiveCount, const uint16_t* indices, const void* vertices,
                                  uint32_t stride) override;
    Result CreateTexture(const TextureDesc& desc, std::shared_ptr<Texture>* texture) override;
    Result CreateCubeTexture(int edge, std::shared_ptr<CubeTexture>* texture) override;
    Result SetRenderTarget(std::shared_ptr<Texture> target) override;
    std::shared_ptr<Texture> GetRenderTarget() const override;
    Result ReadBackBuffer(int width, int height, uint32_t* pixels) override;
    Result SetCursorProperties(int hotX, int hotY, Texture& image) override;
    void SetCursorPosition(int x, int y) override;
    void GetCursorPosition(int* x, int* y) override;
    void GetClientSize(int* width, int* height) override;

    // Number of draws given to GL since the device was made.
    unsigned long long DrawCount() const;
    // Vertices those draws read.
    unsigned long long VertexCount() const;
    // Times the vertex stream went round to its start.
    unsigned long long StreamWrapCount() const;

    enum class Program
    {
        kNone,
        kFixed,
        kLean,
        kToon,
    };
    // The program of the last draw.
    Program LastProgram() const;
    // Whether the last draw blended: blending is left off where it would
    // give the source itself.
    bool LastDrawBlended() const;

    struct State;

private:
    explicit GlDevice(Context& context);
    // Does the recorded calls that wait, from the settings they started
    // from, in their order.
    void DrawRecord();
    // Does the recorded call that starts where the reader is.
    void DrawCall(FrameRecord::Reader& in);
    // A new record, starting with the settings in force.
    void StartRecord();

    std::unique_ptr<State> m_state;
};

// Vertices a draw of primitiveCount primitives uses.
uint32_t VertexCountOf(uint32_t primitive, uint32_t primitiveCount);

} // namespace host::gpu

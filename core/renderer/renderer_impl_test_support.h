#pragma once

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/log_capture_for_tests.h"
#include "core/platform/temp_folder_for_tests.h"
#include "core/renderer/renderer_front_end.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_data.h"

#include "host/gpu/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace QL50::device_test {

// A device texture that keeps its pixels in memory.
class MemoryTexture final : public host::gpu::Texture
{
public:
    // The storage has the allocated size from desc, not the image size, and starts out as zeros,
    // so texels that were not written can be told apart.
    explicit MemoryTexture(const host::gpu::TextureDesc& desc)
        : Texture(desc), pixels(size_t(desc.width) * size_t(desc.height))
    {
    }

    // rowLength is the distance between source rows in pixels, while rows of the storage are
    // Width() apart. With width and rowLength 800 and a storage width of 1024, row 1 is read from
    // index 800 and written from index 1024.
    host::gpu::Result Write(int x, int y, int width, int height, const uint32_t* source,
                            int rowLength) override
    {
        // An empty rectangle, or one that reaches past the storage, is refused whole: no pixel
        // changes and lastWriteRowLength keeps its value.
        if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > Width() || y + height > Height())
            return host::gpu::kInvalidCall;
        lastWriteRowLength = rowLength;
        for (int row = 0; row < height; ++row)
            std::copy_n(source + size_t(row) * rowLength, width, &pixels[size_t(y + row) * Width() + x]);
        return host::gpu::kOk;
    }
    // The mirror of Write: rows are rowLength pixels apart in out. The rectangle is not checked,
    // so it must lie inside the storage.
    host::gpu::Result Read(int x, int y, int width, int height, uint32_t* out, int rowLength) override
    {
        for (int row = 0; row < height; ++row)
            std::copy_n(&pixels[size_t(y + row) * Width() + x], width, out + size_t(row) * rowLength);
        return host::gpu::kOk;
    }

    std::vector<uint32_t> pixels;
    // Row length of the last accepted write, for tests that check how the source was laid out.
    int lastWriteRowLength = 0;
};

// Keeps six faces in memory. A face is an empty vector until it is written, which separates an
// unwritten face from a black one.
class MemoryCube final : public host::gpu::CubeTexture
{
public:
    explicit MemoryCube(int edge) : CubeTexture(edge), faces(6) {}

    host::gpu::Result WriteFace(int face, const uint32_t* source, int rowLength) override
    {
        // Rows are stored without gaps whatever rowLength was, so a face can be compared directly
        // with a tightly packed image. face must be 0 to 5.
        std::vector<uint32_t>& out = faces[size_t(face)];
        out.resize(size_t(Edge()) * Edge());
        for (int row = 0; row < Edge(); ++row)
            std::copy_n(source + size_t(row) * rowLength, Edge(), &out[size_t(row) * Edge()]);
        return host::gpu::kOk;
    }

    std::vector<std::vector<uint32_t>> faces;
};

// A device that records every call as text and draws nothing. Any call can
// be made to fail by its name.
class RecordingGpu final : public host::gpu::Device
{
public:
    RecordingGpu()
    {
        // The layer copies the primitive limit when it is sent kCreated, so a test that changes
        // caps must do so before that code.
        caps.maxPrimitiveCount = 0xFFFFF;
        caps.maxTextureSize = 4096;
    }

    // Texts in the order of the calls, as "Name(1,2)", or the bare name for a call without
    // arguments. Calls that were made to fail are here too.
    std::vector<std::string> calls;
    // The key is a call's name, or its whole text to fail it for those arguments alone. An entry
    // works for every matching call until it is removed.
    std::map<std::string, host::gpu::Result> failures;
    host::gpu::Caps caps;
    std::string adapter = "Test Adapter";
    int cursorX = 0;
    int cursorY = 0;
    int clientWidth = 1024;
    int clientHeight = 768;
    // Larger reads in ReadBackBuffer are refused with kInvalidCall.
    int backBufferWidth = 1024;
    int backBufferHeight = 768;
    host::gpu::Viewport viewport;
    // Null means the back buffer, which is also the state at the start.
    std::shared_ptr<host::gpu::Texture> target;
    std::shared_ptr<host::gpu::Texture> boundTextures[host::gpu::kStageCount];
    // One copy of the vertex bytes for each DrawPrimitiveUP, also when the draw is made to fail.
    // Indexed draws add nothing here.
    std::vector<std::vector<uint8_t>> drawnVertices;

    // The calls whose text starts with prefix.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            // Longer names match as well: "SetTexture" also finds SetTextureStageState. Adding the
            // opening bracket to the prefix keeps them out.
            if (call.compare(0, prefix.size(), prefix) == 0)
                out.push_back(call);
        }
        return out;
    }
    // Calls other than draws and vertex formats, which every draw makes.
    std::vector<std::string> StateCalls() const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            // Searching backwards from position 0 can match only at the start of the text, so this
            // is a prefix test that covers both draw calls.
            if (call.rfind("Draw", 0) != 0 && call.rfind("SetVertexFormat", 0) != 0)
                out.push_back(call);
        }
        return out;
    }
    // Forgets the texts only. Planted failures, bound textures, the target and the viewport stay
    // as they are.
    void Clear() { calls.clear(); }

    const host::gpu::Caps& GetCaps() const override { return caps; }
    std::string GetAdapterDescription() const override { return adapter; }
    host::gpu::Result BeginScene() override { return Record("BeginScene"); }
    host::gpu::Result EndScene() override { return Record("EndScene"); }
    host::gpu::Result SetRenderState(uint32_t state, uint32_t value) override
    {
        return Record("SetRenderState", {state, value});
    }
    host::gpu::Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        return Record("SetTextureStageState", {stage, type, value});
    }
    host::gpu::Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override
    {
        return Record("SetSamplerState", {sampler, type, value});
    }
    // Unbinding is recorded under a name of its own, as "SetTexture(none)(0)" for stage 0, so a
    // failure planted for "SetTexture" does not touch it. The binding changes only when the call
    // succeeds.
    host::gpu::Result SetTexture(uint32_t stage, std::shared_ptr<host::gpu::Texture> texture) override
    {
        host::gpu::Result result = Record(texture ? "SetTexture" : "SetTexture(none)", {stage});
        if (result == host::gpu::kOk)
            boundTextures[stage] = texture;
        return result;
    }
    // The matrix is kept even if the call is made to fail, and the text holds the kind alone.
    // Values are checked through transforms.
    host::gpu::Result SetTransform(uint32_t kind, const host::gpu::Matrix& matrix) override
    {
        transforms[kind] = matrix;
        return Record("SetTransform", {kind});
    }
    host::gpu::Result GetTransform(uint32_t kind, host::gpu::Matrix* matrix) override
    {
        *matrix = transforms[kind];
        return Record("GetTransform", {kind});
    }
    host::gpu::Result SetViewport(const host::gpu::Viewport& v) override
    {
        // Arguments are recorded unsigned, so a negative coordinate shows wrapped: -1 reads
        // 4294967295. A failed call leaves the kept viewport alone, and GetViewport goes on
        // returning the old one.
        host::gpu::Result result =
            Record("SetViewport", {uint32_t(v.x), uint32_t(v.y), uint32_t(v.width), uint32_t(v.height)});
        if (result == host::gpu::kOk)
            viewport = v;
        return result;
    }
    host::gpu::Result GetViewport(host::gpu::Viewport* v) override
    {
        *v = viewport;
        return Record("GetViewport");
    }
    host::gpu::Result SetScissorRect(const host::gpu::Rectangle& r) override
    {
        return Record("SetScissorRect",
                      {uint32_t(r.left), uint32_t(r.top), uint32_t(r.right), uint32_t(r.bottom)});
    }
    host::gpu::Result Clear(uint32_t flags, uint32_t, float depth, uint32_t) override
    {
        // The depth is written in hundredths, because the texts hold whole numbers: 1.0 becomes
        // 100 and 0.5 becomes 50. The second and last arguments do not appear.
        return Record("Clear", {flags, uint32_t(depth * 100.0f)});
    }
    host::gpu::Result LightEnable(uint32_t index, bool on) override
    {
        return Record("LightEnable", {index, on ? 1u : 0u});
    }
    // The text shows the index and type; the other fields must be read from lights, which has room
    // for indices 0 to 7.
    host::gpu::Result SetLight(uint32_t index, const host::gpu::Light& light) override
    {
        lights[index] = light;
        return Record("SetLight", {index, light.type});
    }
    host::gpu::Result SetMaterial(const host::gpu::Material&) override { return Record("SetMaterial"); }
    host::gpu::Result SetVertexFormat(uint32_t format) override
    {
        return Record("SetVertexFormat", {format});
    }
    host::gpu::Result SetToonShading(const host::gpu::ToonShading* toon) override
    {
        // Switching toon shading off leaves lastToon as it was, so the last real settings can
        // still be read afterwards.
        if (toon)
            lastToon = *toon;
        return Record(toon ? "SetToonShading" : "SetToonShading(none)");
    }
    host::gpu::Result DrawPrimitiveUP(uint32_t primitive, uint32_t count, const void* vertices,
                                      uint32_t stride) override
    {
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        // The caller passes no buffer size, so it is worked out from the primitive: kind 4 with a
        // count of 2 and a stride of 20 means 6 vertices and 120 bytes.
        size_t size = size_t(VertexCount(primitive, count)) * stride;
        drawnVertices.emplace_back(bytes, bytes + size);
        return Record("DrawPrimitiveUP", {primitive, count, stride});
    }
    host::gpu::Result DrawIndexedPrimitiveUP(uint32_t primitive, uint32_t minIndex, uint32_t vertexCount,
                                             uint32_t count, const uint16_t*, const void*,
                                             uint32_t stride) override
    {
        return Record("DrawIndexedPrimitiveUP", {primitive, minIndex, vertexCount, count, stride});
    }
    host::gpu::Result CreateTexture(const host::gpu::TextureDesc& desc,
                                    std::shared_ptr<host::gpu::Texture>* texture) override
    {
        // When creation is made to fail, the caller's pointer is left untouched rather than
        // cleared.
        host::gpu::Result result = Record("CreateTexture", {uint32_t(desc.width), uint32_t(desc.height)});
        if (result == host::gpu::kOk)
            *texture = std::make_shared<MemoryTexture>(desc);
        return result;
    }
    host::gpu::Result CreateCubeTexture(int edge, std::shared_ptr<host::gpu::CubeTexture>* texture) override
    {
        host::gpu::Result result = Record("CreateCubeTexture", {uint32_t(edge)});
        if (result == host::gpu::kOk) {
            // The cube is shared with the caller, so a test can still read its faces after the
            // layer has let go of its own reference.
            lastCube = std::make_shared<MemoryCube>(edge);
            *texture = lastCube;
        }
        return result;
    }
    // A null texture selects the back buffer and gets its own text. Since failures go by name, one
    // planted for "SetRenderTarget" does not stop the return to the back buffer.
    host::gpu::Result SetRenderTarget(std::shared_ptr<host::gpu::Texture> texture) override
    {
        host::gpu::Result result = Record(texture ? "SetRenderTarget" : "SetRenderTarget(back buffer)");
        if (result == host::gpu::kOk)
            target = texture;
        return result;
    }
    std::shared_ptr<host::gpu::Texture> GetRenderTarget() const override { return target; }
    // The back buffer holds y * 65536 + x at (x, y).
    host::gpu::Result ReadBackBuffer(int width, int height, uint32_t* pixels) override
    {
        host::gpu::Result result = Record("ReadBackBuffer", {uint32_t(width), uint32_t(height)});
        if (result != host::gpu::kOk)
            return result;
        // The call is already recorded at this point, so an oversized read shows in calls although
        // it fails and writes no pixels.
        if (width > backBufferWidth || height > backBufferHeight)
            return host::gpu::kInvalidCall;
        for (int y = 0; y < height; ++y) {
            // Rows are packed width to a row. Because x stays below 65536, the value names its own
            // position: 65541 can only be (5,1).
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] = uint32_t(y) * 65536u + uint32_t(x);
        }
        return host::gpu::kOk;
    }
    host::gpu::Result SetCursorProperties(int hotX, int hotY, host::gpu::Texture&) override
    {
        return Record("SetCursorProperties", {uint32_t(hotX), uint32_t(hotY)});
    }
    // There is no result to return, so a planted failure has no effect here and the position
    // always changes. Reading the position back is not recorded.
    void SetCursorPosition(int x, int y) override
    {
        Record("SetCursorPosition", {uint32_t(x), uint32_t(y)});
        cursorX = x;
        cursorY = y;
    }
    void GetCursorPosition(int* x, int* y) override
    {
        *x = cursorX;
        *y = cursorY;
    }
    void GetClientSize(int* width, int* height) override
    {
        *width = clientWidth;
        *height = clientHeight;
    }

    // Indexed directly by kind, which must therefore be 256 or less.
    host::gpu::Matrix transforms[257];
    host::gpu::Light lights[8];
    std::shared_ptr<MemoryCube> lastCube;
    host::gpu::ToonShading lastToon;

private:
    // Turns a primitive count into the number of vertices it reads. A count of 2 gives 2, 4, 3 and
    // 6 for kinds 1 to 4, and 4 for the rest. Where vertices are shared, a count of 0 must give 0
    // and not the extra one or two.
    static uint32_t VertexCount(uint32_t primitive, uint32_t count)
    {
        switch (primitive) {
        case 1:
            return count;
        case 2:
            return count * 2;
        case 3:
            return count ? count + 1 : 0;
        case 4:
            return count * 3;
        default:
            return count ? count + 2 : 0;
        }
    }

    // Every recorded call passes through here. It builds the text, such as
    // "SetViewport(0,0,800,600)", stores it, and only then looks up the result, so a failed call
    // still counts as made.
    host::gpu::Result Record(const std::string& name, std::initializer_list<uint32_t> arguments = {})
    {
        std::string text = name;
        if (arguments.size() > 0) {
            text += "(";
            bool first = true;
            for (uint32_t argument : arguments) {
                text += (first ? "" : ",") + std::to_string(argument);
                first = false;
            }
            text += ")";
        }
        calls.push_back(text);
        auto failure = failures.find(name);
        // The bare name is tried first, so it wins over an entry for the whole text.
        if (failure == failures.end())
            failure = failures.find(text);
        return failure == failures.end() ? host::gpu::kOk : failure->second;
    }
};

// The last value sent for each state, from calls "Name(state,value)" or
// "Name(stage,type,value)" (keyed stage * 64 + type).
inline std::map<uint32_t, uint32_t> LastValues(const RecordingGpu& gpu, const std::string& name)
{
    std::map<uint32_t, uint32_t> values;
    // The bracket in the prefix limits the search to this exact name. Calls come in order, so a
    // later value replaces an earlier one for the same key.
    for (const std::string& call : gpu.Calls(name + "(")) {
        std::vector<uint32_t> numbers;
        std::stringstream in(call.substr(name.size() + 1));
        for (std::string field; std::getline(in, field, ',');)
            numbers.push_back(uint32_t(std::stoul(field)));
        if (numbers.size() == 2)
            values[numbers[0]] = numbers[1];
        else if (numbers.size() == 3)
            values[numbers[0] * 64 + numbers[1]] = numbers[2];
    }
    return values;
}

// The device and display figures given to the device layer under test.
class TestDeviceHost final : public TDeviceHost
{
public:
    // The device is borrowed, not owned: it must live as long as the layer that holds this host.
    explicit TestDeviceHost(host::gpu::Device* device) : m_device(device) {}

    host::gpu::Device* GetDevice() override { return m_device; }
    TPoint GetDrawOffset() override { return offset; }
    // The scale is written even when the answer is false, so a caller has to go by the returned
    // flag.
    bool GetViewportScale(float* value) override
    {
        *value = scale;
        return scaled;
    }

    // Public so that a test can set it to null in mid-run and see how the layer behaves with no
    // device.
    host::gpu::Device* m_device;
    TPoint offset;
    bool scaled = false;
    float scale = 1.0f;
};

// A renderer front end that keeps the state machine's flags and records
// what it is asked.
class FakeFrontEnd final : public TRendererFrontEnd
{
public:
    bool IsInDrawBlock() const override { return inFrame; }
    bool BeginDraw() override
    {
        calls.push_back("BeginDraw");
        // A refused frame leaves inFrame false, so the flag agrees with the answer the caller got.
        inFrame = beginDrawResult;
        return inFrame;
    }
    void EndDraw(bool) override
    {
        calls.push_back("EndDraw");
        inFrame = false;
    }
    bool IsIn2d() const override { return in2d; }
    // The 2d and 3d flags are independent: beginning one does not end the other, and no frame has
    // to be open. Wrong nesting must be checked from calls.
    bool Begin2d() override
    {
        calls.push_back("Begin2d");
        in2d = true;
        return true;
    }
    void End2d() override
    {
        calls.push_back("End2d");
        in2d = false;
    }
    bool IsIn3d() const override { return in3d; }
    bool Begin3d() override
    {
        calls.push_back("Begin3d");
        in3d = true;
        return true;
    }
    void End3d() override
    {
        calls.push_back("End3d");
        in3d = false;
    }
    // The getters return what was last set and leave no record; the setters record their name
    // without the values.
    TMat4 GetWorldMatrix() const override { return world; }
    TMat4 GetViewMatrix() const override { return view; }
    TMat4 GetProjectionMatrix() const override { return projection; }
    void SetWorldMatrix(const TMat4& m) override
    {
        calls.push_back("SetWorldMatrix");
        world = m;
    }
    void SetViewMatrix(const TMat4& m) override
    {
        calls.push_back("SetViewMatrix");
        view = m;
    }
    void SetProjectionMatrix(const TMat4& m) override
    {
        calls.push_back("SetProjectionMatrix");
        projection = m;
    }
    void SetViewport(const TRect& r) override
    {
        // The text holds the four edges, whereas the recording device writes width and height for
        // its viewport. The two agree only for rectangles that start at (0,0).
        calls.push_back(Format("SetViewport(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom).c_str());
    }
    void PushViewport(const TRect& r) override
    {
        calls.push_back(Format("PushViewport(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom).c_str());
    }
    // No stack of viewports is kept. Tests compare the order of pushes and pops instead.
    void PopViewport() override { calls.push_back("PopViewport"); }
    std::shared_ptr<TTexture> GetCaptureTexture() const override { return capture; }
    // Not recorded in calls; tests look at capture itself, which is null once a capture request
    // has been dropped.
    void SetCaptureTexture(const std::shared_ptr<TTexture>& texture) override { capture = texture; }

    std::vector<std::string> calls;
    bool inFrame = false;
    bool in2d = false;
    bool in3d = false;
    // Set to false to make the next BeginDraw refuse the frame.
    bool beginDrawResult = true;
    TMat4 world;
    TMat4 view;
    TMat4 projection;
    std::shared_ptr<TTexture> capture;
};

// A texture with texture data of its own, or an atlas region of a page.
class DataTexture final : public TTexture
{
public:
    DataTexture(int width, int height) : m_width(width), m_height(height) {}

    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    str GetName() const override { return name; }
    bool IsSlow() const override { return false; }
    // Asks the texture's own data, so a region reports false here even if its page is a render
    // target.
    bool IsRenderTarget() const override { return data.IsRenderTarget(); }
    bool GetUVTransform(float[4], bool*) const override { return false; }
    std::shared_ptr<TTexture> GetAtlasPage() const override { return page; }

    TTextureData data;
    // When set, the texture counts as a region of this page, and the getData hook answers with the
    // page's data instead of its own.
    std::shared_ptr<TTexture> page;
    str name;
    // Pixels for locks; empty refuses them.
    std::vector<uint32_t> pixels;
    // Handed out by a lock exactly as set. The cube map tests give it in pixels, not bytes.
    int pitch = 0;
    // Locks still open: raised by a granted lock, lowered by an unlock, and 0 again when they
    // balance.
    int locks = 0;

private:
    int m_width;
    int m_height;
};

// Textures of the tests answer through the device layer's hooks.
inline void InstallTestTextureHooks(std::shared_ptr<TTexture> (*get)(const str&) = nullptr)
{
    TTextureHooks hooks;
    // Textures of other classes get null. A region's page is cast without a check, so it must be a
    // DataTexture too.
    hooks.getData = [](const TTexture& texture) -> TTextureData* {
        auto* data = dynamic_cast<const DataTexture*>(&texture);
        if (!data)
            return nullptr;
        if (data->page)
            return &static_cast<DataTexture&>(*data->page).data;
        // The hook receives a const texture but must return data that can be changed; that holds
        // because the tests create their textures as non-const objects.
        return const_cast<TTextureData*>(&data->data);
    };
    hooks.lock = [](TTexture& texture, void** bits, int* pitch, int) {
        auto* data = dynamic_cast<DataTexture*>(&texture);
        // Empty pixels refuse the lock and leave the count and both outputs alone, which lets a
        // test play a texture that cannot be locked.
        if (!data || data->pixels.empty())
            return false;
        ++data->locks;
        *bits = data->pixels.data();
        *pitch = data->pitch;
        return true;
    };
    // Casts without a check, so it is meant for a texture whose lock was granted.
    hooks.unlock = [](TTexture& texture) { --static_cast<DataTexture&>(texture).locks; };
    hooks.get = get;
    SetTextureHooks(hooks);
}

// A texture whose data holds a device texture made on the device.
inline std::shared_ptr<DataTexture> MakeDeviceTexture(host::gpu::Device& device, int width, int height,
                                                      bool renderTarget = false, int allocatedWidth = 0,
                                                      int allocatedHeight = 0)
{
    auto texture = std::make_shared<DataTexture>(width, height);
    host::gpu::TextureDesc desc;
    // An allocated size of 0 means the storage is exactly as large as the image.
    desc.width = allocatedWidth ? allocatedWidth : width;
    desc.height = allocatedHeight ? allocatedHeight : height;
    desc.renderTarget = renderTarget;
    // This goes through the device and is recorded as a CreateTexture call, which is why tests
    // clear the calls after making textures. If creation is made to fail, deviceTexture stays
    // null.
    device.CreateTexture(desc, &texture->data.deviceTexture);
    // The image size and the storage size are kept apart: an image of 100 by 50 in storage of 128
    // by 64 fills both pairs differently.
    texture->data.width = uint32_t(width);
    texture->data.height = uint32_t(height);
    texture->data.textureWidth = uint32_t(desc.width);
    texture->data.textureHeight = uint32_t(desc.height);
    if (renderTarget)
        texture->data.flags |= TTextureData::kRenderTarget;
    return texture;
}

// A device layer over a recording device, with a fake front end.
class DeviceLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTestTextureHooks();
        auto deviceHost = std::make_unique<TestDeviceHost>(&gpu);
        // The plain pointer is taken before ownership moves into impl. Moving the owner does not
        // move the host, so the pointer stays good for as long as impl keeps it.
        deviceHostView = deviceHost.get();
        impl = std::make_unique<TRendererImpl>(std::move(deviceHost));
        impl->SetFrontEnd(&frontEnd);
    }
    void TearDown() override
    {
        // The layer is destroyed while the test hooks are still in place; then empty hooks replace
        // them, so nothing carries over into the next test. A test may already have released impl
        // itself.
        impl.reset();
        SetTextureHooks(TTextureHooks());
    }

    // A pending state that every commit can send whole.
    void SetTypicalState()
    {
        impl->SetShadeMode(2);
        impl->SetBlendMode(0);
        impl->SetTextureFilter(1);
        impl->SetTextureAddress(0, 0, 0);
        impl->SetCullMode(1);
        impl->SetDepthWrite(false);
        impl->SetDepthTest(false);
        impl->SetColorWrite(true);
        impl->SetAlphaWrite(true);
        impl->SetAlphaTest(1);
    }

    TLogCapture log;
    RecordingGpu gpu;
    // Lets a test change the offset, scale or device under a running layer. It must not be used
    // after impl is released.
    TestDeviceHost* deviceHostView = nullptr;
    FakeFrontEnd frontEnd;
    // Declared last and so destroyed first, before the device and front end it points to.
    std::unique_ptr<TRendererImpl> impl;
};

} // namespace QL50::device_test

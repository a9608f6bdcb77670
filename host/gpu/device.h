#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The drawing device: a small fixed-function device with the states, draws,
// textures and render targets the engine's device layer uses. States are
// numbered as the engine numbers them; every call answers a result code.
//
// Conventions: matrices transform row vectors (v' = v * M, translation in the
// last row); clip-space depth runs 0..w; pixel centres lie on whole pixel
// coordinates, so the engine's half-pixel-shifted 2D projection puts 2D art
// exactly on pixels; rectangles and viewports have their origin at the top
// left of the target. Pixels are 32-bit words B,G,R,A in memory, rows top
// first.
namespace host::gpu {

using Result = uint32_t;
constexpr Result kOk = 0;
constexpr Result kOutOfVideoMemory = 0x8876017c;
constexpr Result kDeviceLost = 0x88760868;
constexpr Result kNotAvailable = 0x8876086a;
constexpr Result kInvalidCall = 0x8876086c;
constexpr Result kOutOfMemory = 0x8007000e;

// A short text for a result code.
const char* ResultText(Result result);

// Render states and their values.
enum RenderState : uint32_t
{
    kRsZEnable = 7,
    kRsFillMode = 8,  // 1 points, 2 wireframe, 3 solid
    kRsShadeMode = 9, // 1 flat (first vertex), 2 smooth
    kRsZWriteEnable = 14,
    kRsAlphaTestEnable = 15,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22, // 1 none, 2 clockwise, 3 counter-clockwise
    kRsZFunc = 23,
    kRsAlphaRef = 24,
    kRsAlphaFunc = 25,
    kRsAlphaBlendEnable = 27,
    kRsSpecularEnable = 29,
    kRsTextureFactor = 60, // packed ARGB
    kRsClipping = 136,
    kRsLighting = 137,
    kRsAmbient = 139, // packed ARGB
    kRsScissorTestEnable = 174,
    kRsAntialiasedLineEnable = 176,
    kRsSeparateAlphaBlendEnable = 206,
    kRsSrcBlendAlpha = 207,
    kRsDestBlendAlpha = 208,
};
constexpr uint32_t kRenderStateCount = 256;

// Comparison functions (depth and alpha test).
enum Compare : uint32_t
{
    kCmpNever = 1,
    kCmpLess = 2,
    kCmpEqual = 3,
    kCmpLessEqual = 4,
    kCmpGreater = 5,
    kCmpNotEqual = 6,
    kCmpGreaterEqual = 7,
    kCmpAlways = 8,
};

enum BlendFactor : uint32_t
{
    kBlendZero = 1,
    kBlendOne = 2,
    kBlendSrcColor = 3,
    kBlendInvSrcColor = 4,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6,
    kBlendDestAlpha = 7,
    kBlendInvDestAlpha = 8,
    kBlendDestColor = 9,
    kBlendInvDestColor = 10,
};

// Texture-stage states: how a stage combines its arguments.
enum StageState : uint32_t
{
    kTssColorOp = 1,
    kTssColorArg1 = 2,
    kTssColorArg2 = 3,
    kTssAlphaOp = 4,
    kTssAlphaArg1 = 5,
    kTssAlphaArg2 = 6,
};
enum StageOp : uint32_t
{
    kOpDisable = 1,
    kOpSelectArg1 = 2,
    kOpSelectArg2 = 3,
    kOpModulate = 4,
};
enum StageArg : uint32_t
{
    kArgDiffuse = 0,
    kArgCurrent = 1,
    kArgTexture = 2,
    kArgTFactor = 3,
};

enum SamplerStateType : uint32_t
{
    kSampAddressU = 1,
    kSampAddressV = 2,
    kSampMagFilter = 5,
    kSampMinFilter = 6,
    kSampMipFilter = 7,
};
enum Address : uint32_t
{
    kAddressWrap = 1,
    kAddressMirror = 2,
    kAddressClamp = 3,
};
enum Filter : uint32_t
{
    kFilterNone = 0,
    kFilterPoint = 1,
    kFilterLinear = 2,
};
constexpr uint32_t kStageCount = 8;

enum TransformKind : uint32_t
{
    kTransformView = 2,
    kTransformProjection = 3,
    kTransformWorld = 256,
};

// Vertex layouts. Colours are packed words, B,G,R,A in memory.
enum VertexFormat : uint32_t
{
    kFormatMesh = 0x112,     // position, normal, uv (32 bytes)
    kFormatColoured = 0x142, // position, colour, uv (24 bytes)
    kFormatScreen = 0x144,   // target pixels x, y, z, rhw, colour, uv (28 bytes)
};

enum Primitive : uint32_t
{
    kPointList = 1,
    kLineList = 2,
    kLineStrip = 3,
    kTriangleList = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6,
};

enum ClearFlags : uint32_t
{
    kClearTarget = 1,
    kClearDepth = 2,
    kClearStencil = 4,
};

struct Matrix
{
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct Color4
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

enum LightType : uint32_t
{
    kLightPoint = 1,
    kLightSpot = 2,
    kLightDirectional = 3,
};

struct Light
{
    uint32_t type = kLightDirectional;
    Color4 diffuse;
    Color4 specular;
    Color4 ambient;
    float position[3] = {};
    float direction[3] = {0, 0, 1};
    float range = 0.0f;
    float falloff = 1.0f;
    float attenuation[3] = {};
    // Full angles of the inner and outer cone of a spot light, in radians.
    float theta = 0.0f;
    float phi = 0.0f;
};

struct Material
{
    Color4 diffuse;
    Color4 ambient;
    Color4 specular;
    Color4 emissive;
    float power = 0.0f;
};

struct Viewport
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct Rectangle
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What the device can do. Fixed when the device is made, so other threads
// may read a copy.
struct Caps
{
    bool pow2Textures = false;
    bool squareTextures = false;
    unsigned maxPrimitiveCount = 0;
    int maxTextureSize = 0;
};

struct TextureDesc
{
    int width = 0;
    int height = 0;
    // Mip levels; the levels below the first are made from it after writes.
    int levels = 1;
    // Without alpha the texture samples and reads back alpha 255.
    bool alpha = true;
    bool renderTarget = false;
    bool dynamic = false;
};

// A 2D texture of the device.
class Texture
{
public:
    explicit Texture(const TextureDesc& desc) : m_desc(desc) {}
    virtual ~Texture() = default;

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const TextureDesc& Desc() const { return m_desc; }
    int Width() const { return m_desc.width; }
    int Height() const { return m_desc.height; }

    // Level 0 pixels of the rectangle at (x, y); rowLength pixels per row of
    // the caller's memory. Refused when the rectangle leaves the texture.
    virtual Result Write(int x, int y, int width, int height, const uint32_t* pixels, int rowLength) = 0;
    // As Write, for pixels that the draws given so far may sample as they
    // stand after it: texels no draw has used yet, or old texels written with
    // the values they hold. Those draws need not be drawn first, so the write
    // does not wait for them.
    virtual Result WriteAhead(int x, int y, int width, int height, const uint32_t* pixels, int rowLength)
    {
        return Write(x, y, width, height, pixels, rowLength);
    }
    // A render target reads what was drawn into it.
    virtual Result Read(int x, int y, int width, int height, uint32_t* pixels, int rowLength) = 0;

private:
    TextureDesc m_desc;
};

// A cube texture without alpha: faces +x, -x, +y, -y, +z, -z.
class CubeTexture
{
public:
    explicit CubeTexture(int edge) : m_edge(edge) {}
    virtual ~CubeTexture() = default;

    CubeTexture(const CubeTexture&) = delete;
    CubeTexture& operator=(const CubeTexture&) = delete;

    int Edge() const { return m_edge; }
    // The whole face, rowLength pixels per row of the caller's memory.
    virtual Result WriteFace(int face, const uint32_t* pixels, int rowLength) = 0;

private:
    int m_edge;
};

// The constants of the toon program (see Device::SetToonShading), in the
// registers the engine fills, each four floats.
struct ToonShading
{
    // 0..3: the transpose of world x view x projection (a vertex's position
    // is its dot products with these rows); 4..6: the rows a normal is
    // dotted with (the first three rows of the world's inverse); 7 and 8:
    // the two directions towards the light (x, y, z, 1).
    float vertex[9][4] = {};
    // 2: the material colour; 3: the light colour. Like every pixel
    // constant, read clamped to -1..1.
    float pixel[4][4] = {};
    // Gives normals their unit length per pixel; without one the program
    // normalises them itself.
    std::shared_ptr<CubeTexture> normalizationCube;
};

class Device
{
public:
    virtual ~Device() = default;

    virtual const Caps& GetCaps() const = 0;
    // The name of the graphics adapter (its renderer string).
    virtual std::string GetAdapterDescription() const = 0;

    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;

    virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    // None unbinds; an unbound stage samples opaque white.
    virtual Result SetTexture(uint32_t stage, std::shared_ptr<Texture> texture) = 0;

    virtual Result SetTransform(uint32_t kind, const Matrix& matrix) = 0;
    virtual Result GetTransform(uint32_t kind, Matrix* matrix) = 0;
    // Refused when the viewport does not lie within the target.
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport* viewport) = 0;
    virtual Result SetScissorRect(const Rectangle& rect) = 0;
    // Clears the viewport (within the scissor rectangle when the scissor test
    // is on).
    virtual Result Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) = 0;

    // Up to four lights light a draw; lighting needs vertices with normals.
    virtual Result LightEnable(uint32_t index, bool on) = 0;
    virtual Result SetLight(uint32_t index, const Light& light) = 0;
    virtual Result SetMaterial(const Material& material) = 0;

    // The layout of the vertices of the next draws; drawing goes through the
    // device's fixed pipeline.
    virtual Result SetVertexFormat(uint32_t format) = 0;
    // Draws that follow go through the toon program instead of the fixed
    // pipeline, with mesh vertices (position, normal, uv) whatever the vertex
    // format says, until this is called with null. The program takes the
    // normal through constants 4..6 and looks the light up, per pixel, in
    // the texture of stage 2 at (u, v) = the two light directions dotted
    // with the unit normal (clamped to 0..1); the colour is light x material
    // x the texture of stage 3 x that ramp texel, with alpha 1. Devices
    // without shaders answer kNotAvailable.
    virtual Result SetToonShading(const ToonShading* toon) { return toon ? kNotAvailable : kOk; }

    // Draws from the caller's memory.
    virtual Result DrawPrimitiveUP(uint32_t primitive, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride) = 0;
    // Refused when an index reaches past the vertices given.
    virtual Result DrawIndexedPrimitiveUP(uint32_t primitive, uint32_t minIndex, uint32_t vertexCount,
                                          uint32_t primitiveCount, const uint16_t* indices,
                                          const void* vertices, uint32_t stride) = 0;

    virtual Result CreateTexture(const TextureDesc& desc, std::shared_ptr<Texture>* texture) = 0;
    virtual Result CreateCubeTexture(int edge, std::shared_ptr<CubeTexture>* texture) = 0;

    // Draws into a render-target texture (with a depth buffer of its own
    // size), or into the back buffer for none. The viewport and the scissor
    // rectangle become the whole target; the scissor test stays as it was.
    virtual Result SetRenderTarget(std::shared_ptr<Texture> target) = 0;
    virtual std::shared_ptr<Texture> GetRenderTarget() const = 0;
    // The top-left width x height pixels of the back buffer.
    virtual Result ReadBackBuffer(int width, int height, uint32_t* pixels) = 0;

    // The mouse cursor: an image with its hot spot, and the pointer's place
    // in back-buffer pixels of the window's drawing area.
    virtual Result SetCursorProperties(int hotX, int hotY, Texture& image) = 0;
    virtual void SetCursorPosition(int x, int y) = 0;
    virtual void GetCursorPosition(int* x, int* y) = 0;
    // The window's drawing area, in pixels.
    virtual void GetClientSize(int* width, int* height) = 0;
};

} // namespace host::gpu

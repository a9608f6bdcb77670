#include "host/gpu/gl_device.h"

#include "host/gpu/context.h"
#include "host/gpu/cursor.h"
#include "host/gpu/frame_record.h"
#include "host/gpu/gl_link.h"
#include "host/gpu/gl_programs.h"
#include "host/gpu/prefix_copy.h"
#include "host/window/window.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace host::gpu {
namespace {

// Uploads bind their texture here, so that no stage's binding is disturbed.
constexpr GLenum kUploadUnit = GL_TEXTURE0 + kStageCount;
constexpr size_t kVertexRingBytes = 4 << 20;
constexpr size_t kIndexRingBytes = 1 << 20;
constexpr float kPi = 3.14159265358979f;

enum Dirty : uint32_t
{
    kDirtyFramebuffer = 1 << 0,
    kDirtyViewport = 1 << 1,
    kDirtyScissor = 1 << 2,
    kDirtyBlend = 1 << 3,
    kDirtyDepth = 1 << 4,
    kDirtyRaster = 1 << 5,
    kDirtyFixed = 1 << 6,
    kDirtyTransforms = 1 << 7,
    kDirtyLights = 1 << 8,
    kDirtyMaterial = 1 << 9,
    kDirtyCombiner = 1 << 10,
    kDirtyBindings = 1 << 11,
    kDirtyAll = 0xFFFFFFFFu,
};

GLenum BlendFactorOf(uint32_t factor)
{
    switch (factor) {
    case kBlendZero:
        return GL_ZERO;
    case kBlendOne:
        return GL_ONE;
    case kBlendSrcColor:
        return GL_SRC_COLOR;
    case kBlendInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha:
        return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha:
        return GL_DST_ALPHA;
    case kBlendInvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor:
        return GL_DST_COLOR;
    case kBlendInvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ZERO;
    }
}

GLenum CompareOf(uint32_t compare)
{
    switch (compare) {
    case kCmpNever:
        return GL_NEVER;
    case kCmpLess:
        return GL_LESS;
    case kCmpEqual:
        return GL_EQUAL;
    case kCmpLessEqual:
        return GL_LEQUAL;
    case kCmpGreater:
        return GL_GREATER;
    case kCmpNotEqual:
        return GL_NOTEQUAL;
    case kCmpGreaterEqual:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

GLenum AddressOf(uint32_t address)
{
    switch (address) {
    case kAddressWrap:
        return GL_REPEAT;
    case kAddressMirror:
        return GL_MIRRORED_REPEAT;
    case 4: // border
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_CLAMP_TO_EDGE;
    }
}

GLenum PrimitiveOf(uint32_t primitive)
{
    switch (primitive) {
    case kPointList:
        return GL_POINTS;
    case kLineList:
        return GL_LINES;
    case kLineStrip:
        return GL_LINE_STRIP;
    case kTriangleStrip:
        return GL_TRIANGLE_STRIP;
    case kTriangleFan:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

uint32_t StrideOf(uint32_t format)
{
    switch (format) {
    case kFormatMesh:
        return 32;
    case kFormatColoured:
        return 24;
    case kFormatScreen:
        return 28;
    default:
        return 0;
    }
}

Color4 ColorOf(uint32_t argb)
{
    return Color4{float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                  float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            out.m[i][j] = sum;
        }
    }
    return out;
}

// The inverse transpose of the upper 3 x 3 of m (row-major), which takes
// normals with m; the identity when m is singular.
void NormalMatrixOf(const Matrix& m, float out[9])
{
    const float(*a)[4] = m.m;
    float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (det == 0.0f) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out, identity, sizeof identity);
        return;
    }
    // The cofactor matrix over the determinant is the inverse transpose.
    float cof[9] = {c00,
                    c01,
                    c02,
                    a[0][2] * a[2][1] - a[0][1] * a[2][2],
                    a[0][0] * a[2][2] - a[0][2] * a[2][0],
                    a[0][1] * a[2][0] - a[0][0] * a[2][1],
                    a[0][1] * a[1][2] - a[0][2] * a[1][1],
                    a[0][2] * a[1][0] - a[0][0] * a[1][2],
                    a[0][0] * a[1][1] - a[0][1] * a[1][0]};
    for (int i = 0; i < 9; ++i)
        out[i] = cof[i] / det;
}

// A point (w 1) or a direction (w 0) through m.
void Transform(const float v[3], float w, const Matrix& m, float out[3])
{
    for (int j = 0; j < 3; ++j)
        out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + w * m.m[3][j];
}

} // namespace

const char* ResultText(Result result)
{
    switch (result) {
    case kOk:
        return "no error";
    case kOutOfVideoMemory:
        return "out of video memory";
    case kDeviceLost:
        return "device lost";
    case kNotAvailable:
        return "not available";
    case kInvalidCall:
        return "invalid call";
    case kOutOfMemory:
        return "out of memory";
    default:
        return "unknown error";
    }
}

uint32_t VertexCountOf(uint32_t primitive, uint32_t primitiveCount)
{
    if (primitiveCount == 0)
        return 0;
    switch (primitive) {
    case kPointList:
        return primitiveCount;
    case kLineList:
        return primitiveCount * 2;
    case kLineStrip:
        return primitiveCount + 1;
    case kTriangleList:
        return primitiveCount * 3;
    case kTriangleStrip:
    case kTriangleFan:
        return primitiveCount + 2;
    default:
        return 0;
    }
}

// A buffer that draws write into one after the other, wrapping round to its
// start when full. It is cut into regions: leaving a region fences the
// draws that read it, and writing into a region again first waits for its
// fence, which has long passed in steady state (frames end with a read of
// the target). Unlike giving the storage up to the driver at every wrap,
// this never makes the driver allocate fresh memory whose pages fault in as
// they are first written.
struct StreamRing
{
    static constexpr size_t kRegions = 4;

    GLenum target = GL_ARRAY_BUFFER;
    GLuint buffer = 0;
    size_t capacity = 0;
    size_t offset = 0;
    size_t region = 0;
    GLsync fences[kRegions] = {};
    unsigned long long wraps = 0;

    // Copies bytes at a multiple of align; false when GL refuses.
    bool Write(const void* data, size_t bytes, size_t align, size_t* at)
    {
        size_t start = (offset + align - 1) / align * align;
        if (bytes > capacity) {
            // Larger than the whole ring: new storage, which no draw reads.
            DropFences();
            capacity = bytes;
            glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
            start = 0;
            region = 0;
        } else if (start + bytes > capacity) {
            start = 0;
            ++wraps;
        }
        const size_t regionBytes = (capacity + kRegions - 1) / kRegions;
        const size_t first = start / regionBytes;
        const size_t last = (start + bytes - 1) / regionBytes;
        for (size_t r = first;; r = (r + 1) % kRegions) {
            Enter(r);
            if (r == last)
                break;
        }
        void* mapped = glMapBufferRange(target, GLintptr(start), GLsizeiptr(bytes),
                                        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        if (!mapped)
            return false;
        std::memcpy(mapped, data, bytes);
        glUnmapBuffer(target);
        offset = start + bytes;
        *at = start;
        return true;
    }

    // Moves writing into region r: the region left is fenced, the one
    // entered waited for.
    void Enter(size_t r)
    {
        if (r == region)
            return;
        if (fences[region])
            glDeleteSync(fences[region]);
        fences[region] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        region = r;
        if (GLsync fence = fences[r]) {
            while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
            }
            glDeleteSync(fence);
            fences[r] = nullptr;
        }
    }

    void DropFences()
    {
        for (GLsync& fence : fences) {
            if (fence)
                glDeleteSync(fence);
            fence = nullptr;
        }
    }
};

namespace {

// Everything the device's setters set and its draws read: what a recorded
// frame starts from, and what drawing it later starts again from.
struct DeviceSettings
{
    uint32_t renderStates[kRenderStateCount] = {};
    uint32_t stageStates[kStageCount][8] = {};
    uint32_t samplerStates[kStageCount][8] = {};
    std::shared_ptr<Texture> textures[kStageCount];
    Matrix world;
    Matrix view;
    Matrix projection;
    Viewport viewport;
    Rectangle scissor;
    Light lights[kMaxLights];
    bool lightOn[kMaxLights] = {};
    Material material;
    uint32_t format = 0;
    std::shared_ptr<Texture> target;
    ToonShading toon;
    bool toonActive = false;
};

// The calls a recorded frame holds.
enum class Call : uint32_t
{
    kRenderState,
    kStageState,
    kSamplerState,
    kTexture,
    kTransform,
    kViewport,
    kScissor,
    kClear,
    kLightEnable,
    kLight,
    kMaterial,
    kVertexFormat,
    kToon,
    kDraw,
    kDrawIndexed,
    kTarget,
    kContextViewport,
    kContextClear,
};

} // namespace

struct GlDevice::State : DeviceSettings
{
    explicit State(Context& c) : context(c) {}

    Context& context;
    GlDevice* device = nullptr;
    // Device objects ask it before they touch GL: the context may be gone.
    std::shared_ptr<State*> alive;
    Caps caps;
    std::string adapter;
    bool inScene = false;

    // Frames are recorded rather than drawn (RecordFrames), and are being
    // drawn from their record now.
    bool recording = false;
    bool replaying = false;
    FrameRecord record;
    // The record of the frame on show, to compare the next one with.
    FrameRecord shown;
    // Where the calls not yet drawn start in the record, and the settings
    // and back-buffer viewport that were in force there.
    size_t undrawn = 0;
    DeviceSettings undrawnSettings;
    int undrawnViewport[4] = {};
    // Calls not yet drawn that change pixels; pixels of this frame were
    // drawn before its end; the frame must be shown whatever it recorded.
    bool undrawnPixels = false;
    bool drewEarly = false;
    bool mustShow = false;
    // A screen that changes everywhere frame after frame (a scroll, a fade,
    // a board in motion) gains nothing from its record: after kBusyFrames
    // such frames in a row, kPassFrames are drawn as their calls come, and
    // then two are recorded again to tell whether the screen has come to
    // rest.
    static constexpr int kBusyFrames = 8;
    static constexpr int kPassFrames = 30;
    int busyFrames = 0;
    int passFrames = 0;
    // Every texture's contents get a number of their own when they are
    // made and whenever they change, so that a frame names exactly what it
    // draws with.
    uint64_t lastStamp = 0;
    // Frames ended: their draws are done once the frame is shown.
    uint64_t framesEnded = 0;

    uint32_t dirty = kDirtyAll;
    uint32_t dirtyTextures = 0xFF;
    uint32_t dirtySamplers = 0xFF;
    // What the pixel uniforms were computed for.
    Viewport pixelViewport;
    float pixelFlip = 0.0f;
    uint32_t attributesFormat = 0;
    uint32_t attributesStride = 0;

    GLuint program = 0;
    // The program in use: the fixed one, or the toon one while toonActive.
    GLuint usedProgram = 0;
    // The layout the fixed program's uFormat was set for.
    uint32_t fixedFormat = 0;
    GLuint toonProgram = 0;
    GLuint leanProgram = 0;
    GlDevice::Program lastProgram = GlDevice::Program::kNone;
    // Whether GL blends now, and whether the last draw blended.
    bool blending = false;
    bool lastBlended = false;
    // Changes with every SetTransform, so that the lean program's matrix is
    // made again only when something it is made of changed.
    uint64_t transformSerial = 1;
    struct LeanKey
    {
        uint32_t format = 0;
        uint64_t transformSerial = 0;
        Viewport viewport;
        float flip = 0.0f;
    } leanKey;
    float leanTerms[3] = {-1.0f, -1.0f, -1.0f};
    float leanFactorAlpha = -1.0f;
    GLuint vertexArray = 0;
    StreamRing vertices;
    StreamRing indices;
    GLuint samplers[kStageCount] = {};
    // The same samplers without a mip filter, for textures of one level: a
    // mip filter then changes no pixel, but the rasteriser still works out
    // a level for every one.
    GLuint flatSamplers[kStageCount] = {};
    GLuint boundSamplers[kStageCount] = {};
    GLuint white = 0;
    unsigned long long drawCount = 0;
    unsigned long long vertexCount = 0;

    struct Uniforms
    {
        GLint format, worldViewProjection, worldView, normalMatrix, pixel, screen;
        GLint lighting, specularEnable, ambient, material, lightCount;
        GLint lightPosition, lightDirection, lightDiffuse, lightSpecular, lightAmbient, lightAttenuation,
            lightCone;
        GLint texture, flat, colorStage, alphaStage, textureFactor, alphaTest, alphaFunc, alphaRef;
    } u = {};
    struct ToonUniforms
    {
        GLint vertex, pixel, pixelConstants, hasNormals;
    } toonU = {};
    struct LeanUniforms
    {
        GLint transform, alphaTerms, factorAlpha;
    } leanU = {};

    // A call made now is written down instead of done.
    bool Records() const { return recording && !replaying && passFrames == 0; }
    template <typename... Values> void Note(Call call, const Values&... values)
    {
        record.StartCall();
        record.Put(call);
        (record.Put(values), ...);
    }
    // A draw of count vertices from first: its call, with the box its
    // pixels lie in; how it lays its vertices out, to be completed with
    // where they lie in the record.
    template <typename... Values>
    FrameRecord::Shape NoteDraw(const uint8_t* first, uint32_t stride, uint32_t count, Call call,
                                const Values&... values)
    {
        FrameRecord::Shape shape = DrawShape(stride);
        float bounds[4];
        FrameRecord::Shape::Open(bounds);
        const bool placed = count > 0 && shape.ReachAll(first, count, bounds);
        record.StartDraw(placed ? shape.Bounded(bounds) : shape.clip);
        record.Put(call);
        (record.Put(values), ...);
        return shape;
    }
    // How a draw with the settings in force lays its vertices out.
    FrameRecord::Shape DrawShape(uint32_t stride);
    // Where pixels go now: the viewport, within the scissor rectangle when
    // the test is on.
    FrameRecord::Box ClipBox();
    // Drawing from a record only the parts of the back buffer that differ
    // from the frame on show: each draw and clear is done in each part it
    // meets, kept inside it.
    bool damageOn = false;
    std::vector<FrameRecord::Box> damageParts;
    // For each part, where the last draw that paints it whole starts.
    std::vector<size_t> coveredFrom;
    FrameRecord::Box damage;
    // The back buffer as the first calls of the frame leave it: each part
    // starts from it (restorePrefix), or the frame drawn whole makes it at
    // makePrefixAt.
    PrefixCopy prefix;
    bool restorePrefix = false;
    size_t makePrefixAt = PrefixCopy::kNone;
    // Whether the calls before the offset leave nothing in the back buffer
    // but colour that a copy can stand for, whatever it held before them:
    // one of them paints all of it whole, none draws into a texture, and
    // every clear or draw of the back buffer writes colour alone or no
    // colour at all.
    bool PrefixSuitsCopy(size_t at) const;
    // The frame on show is no longer one to compare with.
    void ForgetShown()
    {
        shown.Reset();
        prefix.Forget();
    }
    // A rectangle of the target cut down to the damage while it is on.
    Rectangle Damaged(const Rectangle& rect) const;
    // The contents of the textures a draw reads, as they are now: a texture
    // written between two frames makes the second differ from the first.
    void NoteContentsDrawn();
    // A clear or a draw was written down: pixels wait to be drawn. Drawing
    // into a texture changes what it holds, and may build on what it held,
    // so such a frame is always shown.
    void NotePixels();
    // Called before a texture's pixels are written or a target's read: the
    // calls written down that draw must be done first, in their order.
    void DrawUndrawn();
    // The record's calls up to here are drawn: the settings now in force are
    // those the rest starts from.
    void MarkUndrawnStart();
    // Writes the settings in force into the record, to be compared.
    void NoteSettings();

    bool TargetIsTexture() const { return target != nullptr; }
    FrameRecord::Box BackBufferBox() const
    {
        const host::window::Size size = context.GetBackBufferSize();
        return FrameRecord::Box{0, 0, size.width, size.height};
    }
    int TargetWidth() const { return target ? target->Width() : context.GetBackBufferSize().width; }
    int TargetHeight() const { return target ? target->Height() : context.GetBackBufferSize().height; }
    void Dirty(uint32_t bits) { dirty |= bits; }
    // The toon program reads mesh vertices whatever the format says.
    uint32_t DrawFormat() const { return toonActive ? uint32_t(kFormatMesh) : format; }
    void SetDefaults();
    // The back buffer's viewport lives in the context, where the platform
    // may also set it.
    void SyncViewport();
    void BindFramebuffer();
    void ApplyViewport();
    void ApplyScissorBox(const Rectangle& rect);
    // Sets GL up for a draw of count vertices from the caller's memory.
    void Flush(uint32_t format, uint32_t stride, const void* vertices, uint32_t count);
    // Whether the lean program draws this as the fixed one would, with the
    // alpha terms it then takes.
    bool LeanSuits(uint32_t drawFormat, float terms[3]) const;
    // Whether the lean program's source alpha, with these terms, is 1 at
    // every pixel of the draw, where blending gives the source itself.
    bool BlendChangesNothing(uint32_t drawFormat, const float terms[3], const uint8_t* vertices,
                             uint32_t stride, uint32_t count) const;
    // Marks the draw just written down: whether it writes colour alone, and
    // the pixels it paints whole whatever lay under them (a rectangle of two
    // triangles that neither blends with the target nor is tested away).
    void NoteCover(const FrameRecord::Shape& shape, uint32_t primitive, uint32_t primitiveCount,
                   const uint8_t* vertices, const uint16_t* indices, uint32_t stride, uint32_t first,
                   uint32_t count);
    void FlushLeanUniforms(uint32_t drawFormat, const float terms[3]);
    void FlushUniforms();
    void FlushToonUniforms();
    void FlushLights();
};

namespace {

// Gives the bound 2D texture its levels, the first from pixels when given
// (laid out as the unpack state says), and what sampling it needs.
void SpecifyStorage(const TextureDesc& desc, const void* pixels)
{
    for (int level = 0; level < desc.levels; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, std::max(desc.width >> level, 1),
                     std::max(desc.height >> level, 1), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     level == 0 ? pixels : nullptr);
    }
    // A mip filter must never find missing levels, which would sample black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, desc.levels - 1);
    if (!desc.alpha)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
}

class GlTexture final : public Texture
{
public:
    GlTexture(const TextureDesc& desc, GlDevice::State& state)
        : Texture(desc), m_state(&state), m_alive(state.alive)
    {
    }
    ~GlTexture() override
    {
        if (m_alive.expired())
            return;
        glDeleteTextures(1, &name);
        glDeleteFramebuffers(1, &frameBuffer);
        glDeleteRenderbuffers(1, &depth);
    }

    Result Write(int x, int y, int width, int height, const uint32_t* pixels, int rowLength) override
    {
        return WritePixels(x, y, width, height, pixels, rowLength, false);
    }

    Result WriteAhead(int x, int y, int width, int height, const uint32_t* pixels, int rowLength) override
    {
        return WritePixels(x, y, width, height, pixels, rowLength, true);
    }

    Result Read(int x, int y, int width, int height, uint32_t* pixels, int rowLength) override
    {
        if (m_alive.expired())
            return kInvalidCall;
        if (!pixels || x < 0 || y < 0 || width <= 0 || height <= 0 || x > Width() - width ||
            y > Height() - height || rowLength < width)
            return kInvalidCall;
        // Only a target's pixels can wait in a record.
        if (frameBuffer)
            m_state->DrawUndrawn();
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (frameBuffer) {
            // Rendered rows already run top first.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
            glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
            glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            m_state->Dirty(kDirtyFramebuffer);
        } else {
            std::vector<uint32_t> whole(size_t(Width()) * Height());
            glActiveTexture(kUploadUnit);
            glBindTexture(GL_TEXTURE_2D, name);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, whole.data());
            for (int row = 0; row < height; ++row)
                std::memcpy(pixels + size_t(row) * rowLength, &whole[size_t(y + row) * Width() + x],
                            size_t(width) * 4);
        }
        if (!Desc().alpha) {
            for (int row = 0; row < height; ++row) {
                for (int column = 0; column < width; ++column)
                    pixels[size_t(row) * rowLength + column] |= 0xFF000000u;
            }
        }
        return kOk;
    }

    // Makes the framebuffer that draws into the texture, with its own depth.
    bool MakeFramebuffer()
    {
        if (frameBuffer)
            return true;
        glGenFramebuffers(1, &frameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Width(), Height());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        m_state->Dirty(kDirtyFramebuffer);
        if (!complete) {
            glDeleteFramebuffers(1, &frameBuffer);
            glDeleteRenderbuffers(1, &depth);
            frameBuffer = 0;
            depth = 0;
        }
        return complete;
    }

    bool IsAlive() const { return !m_alive.expired(); }

    GLuint name = 0;
    GLuint frameBuffer = 0;
    GLuint depth = 0;
    uint64_t stamp = 0;
    // The frame whose draws last bound the texture: only draws of the frame
    // under way may still be reading it.
    uint64_t drawnInFrame = ~uint64_t(0);
    // Set on a stage or made the target since it was made.
    bool named = false;

private:
    Result WritePixels(int x, int y, int width, int height, const uint32_t* pixels, int rowLength, bool ahead)
    {
        if (m_alive.expired())
            return kInvalidCall;
        if (!pixels || x < 0 || y < 0 || width <= 0 || height <= 0 || x > Width() - width ||
            y > Height() - height || rowLength < width)
            return kInvalidCall;
        // Calls written down before may read the pixels as they are, unless
        // none has named the texture yet (a picture made and written before
        // its first draw).
        if (!ahead && named)
            m_state->DrawUndrawn();
        stamp = ++m_state->lastStamp;
        glActiveTexture(kUploadUnit);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        const bool whole = x == 0 && y == 0 && width == Width() && height == Height();
        if (!ahead && whole && drawnInFrame == m_state->framesEnded && !frameBuffer && Desc().levels == 1) {
            Renew(pixels);
        } else {
            glBindTexture(GL_TEXTURE_2D, name);
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (Desc().levels > 1)
            glGenerateMipmap(GL_TEXTURE_2D);
        return kOk;
    }

    // A whole new picture for a texture that draws of this frame may still
    // read goes to new storage: written in place, the driver would first wait for those
    // draws to be done. They are sent on before, so that the driver works
    // on them meanwhile, and keep the old storage until they are done.
    void Renew(const uint32_t* pixels)
    {
        glFlush();
        GLuint renewed = 0;
        glGenTextures(1, &renewed);
        glBindTexture(GL_TEXTURE_2D, renewed);
        SpecifyStorage(Desc(), pixels);
        glDeleteTextures(1, &name);
        name = renewed;
        drawnInFrame = ~uint64_t(0);
        // Stages that held the old storage take the new one at the next draw.
        for (uint32_t i = 0; i < kStageCount; ++i) {
            if (m_state->textures[i].get() == this)
                m_state->dirtyTextures |= 1u << i;
        }
    }

    GlDevice::State* m_state;
    std::weak_ptr<GlDevice::State*> m_alive;
};

class GlCubeTexture final : public CubeTexture
{
public:
    GlCubeTexture(int edge, const std::shared_ptr<GlDevice::State*>& alive)
        : CubeTexture(edge), m_alive(alive)
    {
    }
    ~GlCubeTexture() override
    {
        if (!m_alive.expired())
            glDeleteTextures(1, &name);
    }

    Result WriteFace(int face, const uint32_t* pixels, int rowLength) override
    {
        std::shared_ptr<GlDevice::State*> alive = m_alive.lock();
        if (!alive || face < 0 || face > 5 || !pixels || rowLength < Edge())
            return kInvalidCall;
        (*alive)->DrawUndrawn();
        stamp = ++(*alive)->lastStamp;
        glActiveTexture(kUploadUnit);
        glBindTexture(GL_TEXTURE_CUBE_MAP, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glTexSubImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, 0, 0, Edge(), Edge(), GL_BGRA,
                        GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return kOk;
    }

    bool IsAlive() const { return !m_alive.expired(); }

    GLuint name = 0;
    uint64_t stamp = 0;

private:
    std::weak_ptr<GlDevice::State*> m_alive;
};

uint64_t StampOf(const std::shared_ptr<Texture>& texture)
{
    return texture ? static_cast<const GlTexture&>(*texture).stamp : 0;
}

uint64_t StampOf(const std::shared_ptr<CubeTexture>& texture)
{
    return texture ? static_cast<const GlCubeTexture&>(*texture).stamp : 0;
}

constexpr uint32_t kNoTexture = 0xFFFFFFFFu;
// The contents a draw names: the eight stages' textures and toon shading's
// cube.
constexpr size_t kContentsDrawnBytes = (kStageCount + 1) * sizeof(uint64_t);

} // namespace

void GlDevice::State::NoteContentsDrawn()
{
    for (const std::shared_ptr<Texture>& texture : textures)
        record.Put(StampOf(texture));
    record.Put(toonActive ? StampOf(toon.normalizationCube) : 0);
}

void GlDevice::State::NotePixels()
{
    undrawnPixels = true;
    if (target) {
        mustShow = true;
        static_cast<GlTexture&>(*target).stamp = ++lastStamp;
    }
}

void GlDevice::State::DrawUndrawn()
{
    if (!Records() || !undrawnPixels)
        return;
    device->DrawRecord();
    drewEarly = true;
}

void GlDevice::State::MarkUndrawnStart()
{
    undrawn = record.Size();
    undrawnSettings = static_cast<const DeviceSettings&>(*this);
    int* v = undrawnViewport;
    context.GetViewport(&v[0], &v[1], &v[2], &v[3]);
    undrawnPixels = false;
}

void GlDevice::State::NoteSettings()
{
    record.Put(renderStates);
    record.Put(stageStates);
    record.Put(samplerStates);
    for (const std::shared_ptr<Texture>& texture : textures)
        record.Put(StampOf(texture));
    record.Put(world);
    record.Put(view);
    record.Put(projection);
    record.Put(viewport);
    record.Put(scissor);
    record.Put(lights);
    record.Put(lightOn);
    record.Put(material);
    record.Put(format);
    record.Put(StampOf(target));
    record.Put(toon.vertex);
    record.Put(toon.pixel);
    record.Put(StampOf(toon.normalizationCube));
    record.Put(toonActive);
    int backBufferViewport[4] = {};
    int* v = backBufferViewport;
    context.GetViewport(&v[0], &v[1], &v[2], &v[3]);
    record.Put(backBufferViewport);
}

FrameRecord::Box GlDevice::State::ClipBox()
{
    SyncViewport();
    FrameRecord::Box box{viewport.x, viewport.y, viewport.x + viewport.width, viewport.y + viewport.height};
    if (renderStates[kRsScissorTestEnable]) {
        box.left = std::max(box.left, scissor.left);
        box.top = std::max(box.top, scissor.top);
        box.right = std::min(box.right, scissor.right);
        box.bottom = std::min(box.bottom, scissor.bottom);
    }
    return box;
}

FrameRecord::Shape GlDevice::State::DrawShape(uint32_t stride)
{
    FrameRecord::Shape shape;
    shape.clip = ClipBox();
    shape.stride = stride;
    // Toon shading places its vertices by constants of its own.
    shape.placed = !toonActive;
    shape.screen = DrawFormat() == kFormatScreen;
    if (shape.placed && !shape.screen)
        shape.transform = Multiply(Multiply(world, view), projection);
    shape.viewport = viewport;
    return shape;
}

Rectangle GlDevice::State::Damaged(const Rectangle& rect) const
{
    if (!damageOn || target)
        return rect;
    return Rectangle{std::max(rect.left, damage.left), std::max(rect.top, damage.top),
                     std::min(rect.right, damage.right), std::min(rect.bottom, damage.bottom)};
}

void GlDevice::State::SetDefaults()
{
    std::fill(std::begin(renderStates), std::end(renderStates), 0u);
    renderStates[kRsZEnable] = 1;
    renderStates[kRsFillMode] = 3;
    renderStates[kRsShadeMode] = 2;
    renderStates[kRsZWriteEnable] = 1;
    renderStates[kRsSrcBlend] = kBlendOne;
    renderStates[kRsDestBlend] = kBlendZero;
    renderStates[kRsCullMode] = 3;
    renderStates[kRsZFunc] = kCmpLessEqual;
    renderStates[kRsAlphaFunc] = kCmpAlways;
    renderStates[kRsTextureFactor] = 0xFFFFFFFFu;
    renderStates[kRsClipping] = 1;
    renderStates[kRsLighting] = 1;
    renderStates[kRsSrcBlendAlpha] = kBlendOne;
    renderStates[kRsDestBlendAlpha] = kBlendZero;
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        uint32_t* s = stageStates[stage];
        s[kTssColorOp] = stage == 0 ? kOpModulate : kOpDisable;
        s[kTssColorArg1] = kArgTexture;
        s[kTssColorArg2] = kArgCurrent;
        s[kTssAlphaOp] = stage == 0 ? kOpSelectArg1 : kOpDisable;
        s[kTssAlphaArg1] = kArgTexture;
        s[kTssAlphaArg2] = kArgCurrent;
        uint32_t* sampler = samplerStates[stage];
        sampler[kSampAddressU] = kAddressWrap;
        sampler[kSampAddressV] = kAddressWrap;
        sampler[kSampMagFilter] = kFilterPoint;
        sampler[kSampMinFilter] = kFilterPoint;
        sampler[kSampMipFilter] = kFilterNone;
    }
}

void GlDevice::State::SyncViewport()
{
    if (!target)
        context.GetViewport(&viewport.x, &viewport.y, &viewport.width, &viewport.height);
}

void GlDevice::State::BindFramebuffer()
{
    if (!(dirty & kDirtyFramebuffer))
        return;
    dirty &= ~kDirtyFramebuffer;
    GLuint name = target ? static_cast<GlTexture&>(*target).frameBuffer : context.BackBufferFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    // Texture targets are drawn upside down, which turns every triangle.
    dirty |= kDirtyViewport | kDirtyScissor | kDirtyRaster;
}

void GlDevice::State::ApplyViewport()
{
    if (!(dirty & kDirtyViewport))
        return;
    dirty &= ~kDirtyViewport;
    if (target)
        glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    else
        context.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glDepthRange(viewport.minZ, viewport.maxZ);
}

void GlDevice::State::ApplyScissorBox(const Rectangle& rect)
{
    int left = std::max(rect.left, 0);
    int top = std::max(rect.top, 0);
    int right = std::min(rect.right, TargetWidth());
    int bottom = std::min(rect.bottom, TargetHeight());
    int width = std::max(right - left, 0);
    int height = std::max(bottom - top, 0);
    glScissor(left, target ? top : TargetHeight() - top - height, width, height);
}

void GlDevice::State::FlushLights()
{
    float position[kMaxLights][4] = {};
    float direction[kMaxLights][3] = {};
    float diffuse[kMaxLights][3] = {};
    float specular[kMaxLights][3] = {};
    float ambient[kMaxLights][3] = {};
    float attenuation[kMaxLights][4] = {};
    float cone[kMaxLights][3] = {};
    int count = 0;
    for (int i = 0; i < kMaxLights; ++i) {
        if (!lightOn[i])
            continue;
        const Light& l = lights[i];
        Transform(l.position, 1.0f, view, position[count]);
        position[count][3] = float(l.type);
        Transform(l.direction, 0.0f, view, direction[count]);
        const Color4* colours[3] = {&l.diffuse, &l.specular, &l.ambient};
        float(*targets[3])[3] = {diffuse, specular, ambient};
        for (int c = 0; c < 3; ++c) {
            targets[c][count][0] = colours[c]->r;
            targets[c][count][1] = colours[c]->g;
            targets[c][count][2] = colours[c]->b;
        }
        attenuation[count][0] = l.attenuation[0];
        attenuation[count][1] = l.attenuation[1];
        attenuation[count][2] = l.attenuation[2];
        attenuation[count][3] = l.range;
        cone[count][0] = std::cos(l.theta * 0.5f);
        cone[count][1] = std::cos(l.phi * 0.5f);
        cone[count][2] = l.falloff;
        ++count;
    }
    glUniform1i(u.lightCount, count);
    glUniform4fv(u.lightPosition, kMaxLights, &position[0][0]);
    glUniform3fv(u.lightDirection, kMaxLights, &direction[0][0]);
    glUniform3fv(u.lightDiffuse, kMaxLights, &diffuse[0][0]);
    glUniform3fv(u.lightSpecular, kMaxLights, &specular[0][0]);
    glUniform3fv(u.lightAmbient, kMaxLights, &ambient[0][0]);
    glUniform4fv(u.lightAttenuation, kMaxLights, &attenuation[0][0]);
    glUniform3fv(u.lightCone, kMaxLights, &cone[0][0]);
}

void GlDevice::State::FlushUniforms()
{
    const uint32_t* rs = renderStates;
    if (dirty & kDirtyFixed) {
        glUniform1i(u.flat, rs[kRsShadeMode] == 1);
        glUniform1i(u.lighting, rs[kRsLighting] != 0);
        glUniform1i(u.specularEnable, rs[kRsSpecularEnable] != 0);
        Color4 ambient = ColorOf(rs[kRsAmbient]);
        glUniform4f(u.ambient, ambient.r, ambient.g, ambient.b, ambient.a);
        Color4 factor = ColorOf(rs[kRsTextureFactor]);
        glUniform4f(u.textureFactor, factor.r, factor.g, factor.b, factor.a);
        glUniform1i(u.alphaTest, rs[kRsAlphaTestEnable] != 0);
        glUniform1i(u.alphaFunc, GLint(rs[kRsAlphaFunc]));
        glUniform1f(u.alphaRef, float(rs[kRsAlphaRef] & 0xFF));
    }
    if (dirty & kDirtyCombiner) {
        const uint32_t* s = stageStates[0];
        glUniform3i(u.colorStage, GLint(s[kTssColorOp]), GLint(s[kTssColorArg1]), GLint(s[kTssColorArg2]));
        glUniform3i(u.alphaStage, GLint(s[kTssAlphaOp]), GLint(s[kTssAlphaArg1]), GLint(s[kTssAlphaArg2]));
    }
    if (dirty & kDirtyTransforms) {
        Matrix worldView = Multiply(world, view);
        Matrix all = Multiply(worldView, projection);
        glUniformMatrix4fv(u.worldViewProjection, 1, GL_FALSE, &all.m[0][0]);
        glUniformMatrix4fv(u.worldView, 1, GL_FALSE, &worldView.m[0][0]);
        float normal[9];
        NormalMatrixOf(worldView, normal);
        glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, normal);
    }
    if (dirty & kDirtyMaterial) {
        const Color4* colours[4] = {&material.diffuse, &material.ambient, &material.specular,
                                    &material.emissive};
        float values[5][4] = {};
        for (int i = 0; i < 4; ++i) {
            values[i][0] = colours[i]->r;
            values[i][1] = colours[i]->g;
            values[i][2] = colours[i]->b;
            values[i][3] = colours[i]->a;
        }
        values[4][0] = material.power;
        glUniform4fv(u.material, 5, &values[0][0]);
    }
    if (dirty & (kDirtyLights | kDirtyTransforms))
        FlushLights();
    dirty &= ~(kDirtyFixed | kDirtyCombiner | kDirtyTransforms | kDirtyMaterial | kDirtyLights);

    float flip = target ? -1.0f : 1.0f;
    const Viewport& v = viewport;
    const Viewport& p = pixelViewport;
    if (v.x != p.x || v.y != p.y || v.width != p.width || v.height != p.height || flip != pixelFlip) {
        pixelViewport = viewport;
        pixelFlip = flip;
        float w = float(std::max(v.width, 1));
        float h = float(std::max(v.height, 1));
        glUniform3f(u.pixel, 1.0f / w, 1.0f / h, flip);
        // Pre-transformed vertices at whole pixels put edges through pixel
        // centres, where the device's rule takes the top edge and GL's the
        // bottom one: a shift far below a texel's worth lifts them off the
        // centres.
        const float tieShift = 1.0f / 128.0f;
        glUniform4f(u.screen, float(v.x) - 0.5f, float(v.y) - 0.5f + tieShift, 2.0f / w, 2.0f / h);
    }
}

void GlDevice::State::FlushToonUniforms()
{
    // Few meshes are toon shaded: everything is sent on every draw.
    glUniform4fv(toonU.vertex, 9, &toon.vertex[0][0]);
    glUniform4fv(toonU.pixelConstants, 4, &toon.pixel[0][0]);
    float w = float(std::max(viewport.width, 1));
    float h = float(std::max(viewport.height, 1));
    glUniform3f(toonU.pixel, 1.0f / w, 1.0f / h, target ? -1.0f : 1.0f);
    auto* cube = static_cast<GlCubeTexture*>(toon.normalizationCube.get());
    bool hasCube = cube && cube->IsAlive();
    glUniform1i(toonU.hasNormals, hasCube ? 1 : 0);
    // Stage 0's 2D binding, which the fixed program samples, stays as it is.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, hasCube ? cube->name : 0);
}

bool GlDevice::State::LeanSuits(uint32_t drawFormat, float terms[3]) const
{
    if (!leanProgram || drawFormat == kFormatMesh)
        return false;
    const uint32_t* rs = renderStates;
    // Flat shading takes the first vertex's colour, which the lean program
    // does not know.
    if (rs[kRsShadeMode] == 1)
        return false;
    const uint32_t* stage = stageStates[0];
    auto isTexture = [](uint32_t arg) { return arg == kArgTexture; };
    auto isDiffuse = [](uint32_t arg) { return arg == kArgDiffuse || arg == kArgCurrent; };
    if (stage[kTssColorOp] != kOpModulate ||
        !((isTexture(stage[kTssColorArg1]) && isDiffuse(stage[kTssColorArg2])) ||
          (isDiffuse(stage[kTssColorArg1]) && isTexture(stage[kTssColorArg2]))))
        return false;
    // Each alpha argument is one term; a product of one term with itself
    // is not one the lean program makes.
    auto term = [&](uint32_t arg) {
        return isTexture(arg) ? 0 : isDiffuse(arg) ? 1 : arg == kArgTFactor ? 2 : -1;
    };
    int first = -1;
    int second = -1;
    switch (stage[kTssAlphaOp]) {
    case kOpDisable:
        first = 1;
        break;
    case kOpSelectArg1:
        first = term(stage[kTssAlphaArg1]);
        break;
    case kOpSelectArg2:
        first = term(stage[kTssAlphaArg2]);
        break;
    default:
        first = term(stage[kTssAlphaArg1]);
        second = term(stage[kTssAlphaArg2]);
        if (second < 0 || second == first)
            return false;
        break;
    }
    if (first < 0)
        return false;
    terms[0] = terms[1] = terms[2] = 0.0f;
    terms[first] = 1.0f;
    if (second >= 0)
        terms[second] = 1.0f;

    if (rs[kRsAlphaTestEnable] && rs[kRsAlphaFunc] != kCmpAlways) {
        // The test can only throw away pixels of alpha 0 (rounded), which a
        // blend that scales the source by its alpha and keeps the
        // destination whole at alpha 0 leaves as they were anyway.
        const uint32_t func = rs[kRsAlphaFunc];
        const uint32_t ref = rs[kRsAlphaRef] & 0xFF;
        const bool onlyZero = (func == kCmpGreaterEqual && ref <= 1) || (func == kCmpGreater && ref == 0);
        if (!onlyZero || !rs[kRsAlphaBlendEnable])
            return false;
        auto sourceVanishes = [](uint32_t f) { return f == kBlendSrcAlpha || f == kBlendZero; };
        auto destinationStays = [](uint32_t f) { return f == kBlendInvSrcAlpha || f == kBlendOne; };
        if (!sourceVanishes(rs[kRsSrcBlend]) || !destinationStays(rs[kRsDestBlend]))
            return false;
        if (rs[kRsSeparateAlphaBlendEnable] &&
            (!sourceVanishes(rs[kRsSrcBlendAlpha]) || !destinationStays(rs[kRsDestBlendAlpha])))
            return false;
    }
    return true;
}

bool GlDevice::State::BlendChangesNothing(uint32_t drawFormat, const float terms[3], const uint8_t* vertices,
                                          uint32_t stride, uint32_t count) const
{
    const uint32_t* rs = renderStates;
    // At a source alpha of 1 these take the source whole and none of the
    // target, in colour and in alpha.
    auto sourceWhole = [](uint32_t f) { return f == kBlendSrcAlpha || f == kBlendOne; };
    auto targetGone = [](uint32_t f) { return f == kBlendInvSrcAlpha || f == kBlendZero; };
    if (!sourceWhole(rs[kRsSrcBlend]) || !targetGone(rs[kRsDestBlend]))
        return false;
    if (rs[kRsSeparateAlphaBlendEnable] &&
        (!sourceWhole(rs[kRsSrcBlendAlpha]) || !targetGone(rs[kRsDestBlendAlpha])))
        return false;
    if (terms[2] != 0.0f && rs[kRsTextureFactor] >> 24 != 0xFF)
        return false;
    if (terms[0] != 0.0f) {
        // A texture without alpha reads as opaque, and so does the white one
        // that stands in for none; a border colour may be see-through.
        const auto* texture = static_cast<const GlTexture*>(textures[0].get());
        if (texture && texture->IsAlive() && texture->Desc().alpha)
            return false;
        const uint32_t* sampler = samplerStates[0];
        if (AddressOf(sampler[kSampAddressU]) == GL_CLAMP_TO_BORDER ||
            AddressOf(sampler[kSampAddressV]) == GL_CLAMP_TO_BORDER)
            return false;
    }
    if (terms[1] != 0.0f) {
        // The colour's alpha is its last byte in memory.
        const size_t alpha = (drawFormat == kFormatScreen ? 16 : 12) + 3;
        for (uint32_t i = 0; i < count; ++i) {
            if (vertices[size_t(i) * stride + alpha] != 0xFF)
                return false;
        }
    }
    return true;
}

void GlDevice::State::NoteCover(const FrameRecord::Shape& shape, uint32_t primitive, uint32_t primitiveCount,
                                const uint8_t* vertices, const uint16_t* indices, uint32_t stride,
                                uint32_t first, uint32_t count)
{
    if (target)
        return;
    const uint32_t* rs = renderStates;
    if (!(rs[kRsZEnable] && rs[kRsZWriteEnable]))
        record.MarkColourOnly();
    // The corners of the two triangles, as the primitive takes its vertices.
    static constexpr uint8_t kCorners[3][6] = {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 1, 3, 2}, {0, 1, 2, 0, 2, 3}};
    const int layout = primitive == kTriangleList    ? 0
                       : primitive == kTriangleStrip ? 1
                       : primitive == kTriangleFan   ? 2
                                                     : -1;
    if (!shape.placed || layout < 0 || primitiveCount != 2 || rs[kRsFillMode] != 3 || rs[kRsCullMode] != 1 ||
        (rs[kRsZEnable] && rs[kRsZFunc] != kCmpAlways))
        return;
    const uint32_t drawFormat = DrawFormat();
    if (rs[kRsAlphaBlendEnable]) {
        float terms[3] = {};
        if (!LeanSuits(drawFormat, terms) ||
            !BlendChangesNothing(drawFormat, terms, vertices + size_t(first) * stride, stride, count))
            return;
    } else if (rs[kRsAlphaTestEnable] && rs[kRsAlphaFunc] != kCmpAlways) {
        return;
    }
    // Where each of the six corners lands: the two triangles must be the
    // halves of one upright rectangle, split along a diagonal.
    float x[6];
    float y[6];
    float bounds[4];
    FrameRecord::Shape::Open(bounds);
    for (uint32_t i = 0; i < 6; ++i) {
        const uint32_t corner = kCorners[layout][i];
        const uint32_t index = indices ? indices[corner] : corner;
        float at[4];
        FrameRecord::Shape::Open(at);
        if (!shape.Reach(vertices + size_t(index) * stride, at))
            return;
        x[i] = at[0];
        y[i] = at[1];
        bounds[0] = std::min(bounds[0], x[i]);
        bounds[1] = std::min(bounds[1], y[i]);
        bounds[2] = std::max(bounds[2], x[i]);
        bounds[3] = std::max(bounds[3], y[i]);
    }
    constexpr float kNear = 1.0f / 1024.0f;
    unsigned missing[2] = {};
    for (uint32_t triangle = 0; triangle < 2; ++triangle) {
        unsigned corners = 0;
        for (uint32_t i = triangle * 3; i < triangle * 3 + 3; ++i) {
            const bool left = std::fabs(x[i] - bounds[0]) <= kNear;
            const bool right = std::fabs(x[i] - bounds[2]) <= kNear;
            const bool top = std::fabs(y[i] - bounds[1]) <= kNear;
            const bool bottom = std::fabs(y[i] - bounds[3]) <= kNear;
            if (left == right || top == bottom)
                return;
            corners |= 1u << ((right ? 1u : 0u) | (bottom ? 2u : 0u));
        }
        // Three corners of four: the one left out.
        if (__builtin_popcount(corners) != 3)
            return;
        missing[triangle] = unsigned(__builtin_ctz(~corners & 0xFu));
    }
    if ((missing[0] ^ missing[1]) != 3)
        return;
    // Pixels a whole pixel inside the rectangle's edges, wherever the half
    // pixel of the mapping puts them.
    FrameRecord::Box cover{int(std::ceil(bounds[0] + 1.0f)), int(std::ceil(bounds[1] + 1.0f)),
                           int(std::floor(bounds[2] - 1.0f)), int(std::floor(bounds[3] - 1.0f))};
    cover.left = std::max(cover.left, shape.clip.left);
    cover.top = std::max(cover.top, shape.clip.top);
    cover.right = std::min(cover.right, shape.clip.right);
    cover.bottom = std::min(cover.bottom, shape.clip.bottom);
    if (!cover.Empty())
        record.MarkCover(cover);
}

void GlDevice::State::FlushLeanUniforms(uint32_t drawFormat, const float terms[3])
{
    const float flip = target ? -1.0f : 1.0f;
    const Viewport& v = viewport;
    const Viewport& k = leanKey.viewport;
    if (leanKey.format != drawFormat || leanKey.transformSerial != transformSerial || leanKey.flip != flip ||
        v.x != k.x || v.y != k.y || v.width != k.width || v.height != k.height) {
        leanKey.format = drawFormat;
        leanKey.transformSerial = transformSerial;
        leanKey.flip = flip;
        leanKey.viewport = v;
        const float w = float(std::max(v.width, 1));
        const float h = float(std::max(v.height, 1));
        Matrix m;
        if (drawFormat == kFormatScreen) {
            // Target pixels to the viewport's clip space, as the fixed
            // program maps them (with its tie shift), then flipped and with
            // depth from 0..1 to -1..1.
            const float tieShift = 1.0f / 128.0f;
            const float sx = float(v.x) - 0.5f;
            const float sy = float(v.y) - 0.5f + tieShift;
            const float sz = 2.0f / w;
            const float sw = 2.0f / h;
            m.m[0][0] = sz;
            m.m[1][1] = -flip * sw;
            m.m[2][2] = 2.0f;
            m.m[3][0] = -(sx * sz + 1.0f);
            m.m[3][1] = flip * (1.0f + sy * sw);
            m.m[3][2] = -1.0f;
        } else {
            // The transforms, then half a pixel, the flip and the depth range.
            Matrix adjust;
            adjust.m[1][1] = flip;
            adjust.m[2][2] = 2.0f;
            adjust.m[3][0] = 1.0f / w;
            adjust.m[3][1] = -flip / h;
            adjust.m[3][2] = -1.0f;
            m = Multiply(Multiply(Multiply(world, view), projection), adjust);
        }
        glUniformMatrix4fv(leanU.transform, 1, GL_FALSE, &m.m[0][0]);
    }
    if (std::memcmp(terms, leanTerms, sizeof leanTerms) != 0) {
        std::memcpy(leanTerms, terms, sizeof leanTerms);
        glUniform3f(leanU.alphaTerms, terms[0], terms[1], terms[2]);
    }
    const float factorAlpha = float(renderStates[kRsTextureFactor] >> 24) / 255.0f;
    if (factorAlpha != leanFactorAlpha) {
        leanFactorAlpha = factorAlpha;
        glUniform1f(leanU.factorAlpha, factorAlpha);
    }
}

void GlDevice::State::Flush(uint32_t drawFormat, uint32_t stride, const void* drawVertices, uint32_t count)
{
    if (dirty & kDirtyBindings) {
        dirty &= ~kDirtyBindings;
        usedProgram = 0;
        fixedFormat = 0;
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, vertices.buffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.buffer);
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        glDisable(GL_STENCIL_TEST);
        std::fill(std::begin(boundSamplers), std::end(boundSamplers), 0u);
        attributesFormat = 0;
        pixelFlip = 0.0f;
    }
    float leanTerms[3] = {};
    const bool lean = !toonActive && LeanSuits(drawFormat, leanTerms);
    GLuint wanted = toonActive ? toonProgram : lean ? leanProgram : program;
    lastProgram = toonActive ? GlDevice::Program::kToon
                  : lean     ? GlDevice::Program::kLean
                             : GlDevice::Program::kFixed;
    if (usedProgram != wanted) {
        glUseProgram(wanted);
        usedProgram = wanted;
    }
    SyncViewport();
    BindFramebuffer();
    ApplyViewport();
    const uint32_t* rs = renderStates;
    if (dirty & kDirtyScissor) {
        dirty &= ~kDirtyScissor;
        const bool damaged = damageOn && !target;
        if (rs[kRsScissorTestEnable] || damaged) {
            glEnable(GL_SCISSOR_TEST);
            const Rectangle whole{0, 0, TargetWidth(), TargetHeight()};
            ApplyScissorBox(Damaged(rs[kRsScissorTestEnable] ? scissor : whole));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }
    // An opaque source (a picture without alpha, say, drawn over the whole
    // screen) blends into exactly itself: the rasteriser is spared reading
    // and mixing the target's pixels.
    const bool blend =
        rs[kRsAlphaBlendEnable] &&
        !(lean && BlendChangesNothing(drawFormat, leanTerms, static_cast<const uint8_t*>(drawVertices),
                                      stride, count));
    lastBlended = blend;
    if (blend != blending || (dirty & kDirtyBlend)) {
        blending = blend;
        if (blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    if (dirty & kDirtyBlend) {
        dirty &= ~kDirtyBlend;
        if (rs[kRsAlphaBlendEnable]) {
            GLenum source = BlendFactorOf(rs[kRsSrcBlend]);
            GLenum dest = BlendFactorOf(rs[kRsDestBlend]);
            if (rs[kRsSeparateAlphaBlendEnable])
                glBlendFuncSeparate(source, dest, BlendFactorOf(rs[kRsSrcBlendAlpha]),
                                    BlendFactorOf(rs[kRsDestBlendAlpha]));
            else
                glBlendFunc(source, dest);
        }
    }
    if (dirty & kDirtyDepth) {
        dirty &= ~kDirtyDepth;
        if (rs[kRsZEnable])
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(rs[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
        glDepthFunc(CompareOf(rs[kRsZFunc]));
    }
    if (dirty & kDirtyRaster) {
        dirty &= ~kDirtyRaster;
        uint32_t cull = rs[kRsCullMode];
        if (cull == 2 || cull == 3) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            // Culling clockwise keeps the counter-clockwise faces as they are
            // seen; a texture target is drawn mirrored, which turns them.
            bool keepCounterClockwise = (cull == 2) != TargetIsTexture();
            glFrontFace(keepCounterClockwise ? GL_CCW : GL_CW);
        } else {
            glDisable(GL_CULL_FACE);
        }
        uint32_t fill = rs[kRsFillMode];
        glPolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);
    }
    if (dirtySamplers) {
        for (uint32_t i = 0; i < kStageCount; ++i) {
            if (!(dirtySamplers & (1u << i)))
                continue;
            const uint32_t* s = samplerStates[i];
            bool minLinear = s[kSampMinFilter] >= kFilterLinear;
            GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
            if (s[kSampMipFilter] == kFilterPoint)
                minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            else if (s[kSampMipFilter] >= kFilterLinear)
                minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            glSamplerParameteri(samplers[i], GL_TEXTURE_MIN_FILTER, GLint(minFilter));
            glSamplerParameteri(flatSamplers[i], GL_TEXTURE_MIN_FILTER, minLinear ? GL_LINEAR : GL_NEAREST);
            for (GLuint sampler : {samplers[i], flatSamplers[i]}) {
                glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                                    s[kSampMagFilter] >= kFilterLinear ? GL_LINEAR : GL_NEAREST);
                glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressOf(s[kSampAddressU])));
                glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressOf(s[kSampAddressV])));
            }
        }
        dirtySamplers = 0;
    }
    if (dirtyTextures) {
        for (uint32_t i = 0; i < kStageCount; ++i) {
            if (!(dirtyTextures & (1u << i)))
                continue;
            glActiveTexture(GL_TEXTURE0 + i);
            GlTexture* texture = static_cast<GlTexture*>(textures[i].get());
            const bool alive = texture && texture->IsAlive();
            glBindTexture(GL_TEXTURE_2D, alive ? texture->name : white);
            if (alive)
                texture->drawnInFrame = framesEnded;
            // The white texture has one level too.
            const GLuint sampler = alive && texture->Desc().levels > 1 ? samplers[i] : flatSamplers[i];
            if (boundSamplers[i] != sampler) {
                glBindSampler(i, sampler);
                boundSamplers[i] = sampler;
            }
        }
        dirtyTextures = 0;
    }
    for (uint32_t i = 0; i < kStageCount; ++i) {
        if (!boundSamplers[i]) {
            GlTexture* texture = static_cast<GlTexture*>(textures[i].get());
            const bool alive = texture && texture->IsAlive();
            boundSamplers[i] = alive && texture->Desc().levels > 1 ? samplers[i] : flatSamplers[i];
            glBindSampler(i, boundSamplers[i]);
        }
    }
    // Uniforms belong to their program: the fixed program's wait, marked
    // dirty, while the toon program draws.
    if (toonActive) {
        FlushToonUniforms();
    } else if (lean) {
        FlushLeanUniforms(drawFormat, leanTerms);
    } else {
        FlushUniforms();
        if (fixedFormat != drawFormat) {
            fixedFormat = drawFormat;
            glUniform1i(u.format, drawFormat == kFormatMesh ? 0 : drawFormat == kFormatColoured ? 1 : 2);
        }
    }
    if (attributesFormat != drawFormat || attributesStride != stride) {
        attributesFormat = drawFormat;
        attributesStride = stride;
        GLsizei s = GLsizei(stride);
        auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(3);
        if (drawFormat == kFormatMesh) {
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, s, at(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, s, at(12));
            glDisableVertexAttribArray(2);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, s, at(24));
        } else {
            bool screen = drawFormat == kFormatScreen;
            glVertexAttribPointer(0, screen ? 4 : 3, GL_FLOAT, GL_FALSE, s, at(0));
            glDisableVertexAttribArray(1);
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, at(screen ? 16 : 12));
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, s, at(screen ? 20 : 16));
        }
    }
}

GlDevice::GlDevice(Context& context) : m_state(std::make_unique<State>(context))
{
}

GlDevice::~GlDevice()
{
    State& s = *m_state;
    s.alive.reset();
    for (auto& texture : s.textures)
        texture.reset();
    s.target.reset();
    s.toon.normalizationCube.reset();
    glBindFramebuffer(GL_FRAMEBUFFER, s.context.BackBufferFramebuffer());
    glDeleteProgram(s.program);
    glDeleteProgram(s.toonProgram);
    glDeleteProgram(s.leanProgram);
    glDeleteVertexArrays(1, &s.vertexArray);
    s.vertices.DropFences();
    s.indices.DropFences();
    GLuint buffers[] = {s.vertices.buffer, s.indices.buffer};
    glDeleteBuffers(2, buffers);
    glDeleteSamplers(GLsizei(kStageCount), s.samplers);
    glDeleteSamplers(GLsizei(kStageCount), s.flatSamplers);
    glDeleteTextures(1, &s.white);
}

std::unique_ptr<GlDevice> GlDevice::Create(Context& context, std::string* error)
{
    std::unique_ptr<GlDevice> device(new GlDevice(context));
    State& s = *device->m_state;
    s.device = device.get();
    s.alive = std::make_shared<State*>(&s);

    s.program = LinkProgram(kFixedVertexShader, kFixedFragmentShader, error);
    if (!s.program)
        return nullptr;
    // Made once: toon draws only switch to it. Without it the device still
    // draws everything else.
    std::string toonError;
    s.toonProgram = LinkProgram(kToonVertexShader, kToonFragmentShader, &toonError);
    if (s.toonProgram) {
        State::ToonUniforms& t = s.toonU;
        auto toonAt = [&s](const char* name) { return glGetUniformLocation(s.toonProgram, name); };
        t.vertex = toonAt("uVertex");
        t.pixel = toonAt("uPixel");
        t.pixelConstants = toonAt("uPixelConstants");
        t.hasNormals = toonAt("uHasNormals");
        glUseProgram(s.toonProgram);
        glUniform1i(toonAt("uNormals"), 0);
        glUniform1i(toonAt("uRamp"), 2);
        glUniform1i(toonAt("uTexture"), 3);
    }
    // Without it every draw goes through the fixed program.
    std::string leanError;
    s.leanProgram = LinkProgram(kLeanVertexShader, kLeanFragmentShader, &leanError);
    if (s.leanProgram) {
        auto leanAt = [&s](const char* name) { return glGetUniformLocation(s.leanProgram, name); };
        s.leanU.transform = leanAt("uTransform");
        s.leanU.alphaTerms = leanAt("uAlphaTerms");
        s.leanU.factorAlpha = leanAt("uFactorAlpha");
        glUseProgram(s.leanProgram);
        glUniform1i(leanAt("uTexture"), 0);
    }
    auto at = [&s](const char* name) { return glGetUniformLocation(s.program, name); };
    State::Uniforms& u = s.u;
    u.format = at("uFormat");
    u.worldViewProjection = at("uWorldViewProjection");
    u.worldView = at("uWorldView");
    u.normalMatrix = at("uNormalMatrix");
    u.pixel = at("uPixel");
    u.screen = at("uScreen");
    u.lighting = at("uLighting");
    u.specularEnable = at("uSpecularEnable");
    u.ambient = at("uAmbient");
    u.material = at("uMaterial");
    u.lightCount = at("uLightCount");
    u.lightPosition = at("uLightPosition");
    u.lightDirection = at("uLightDirection");
    u.lightDiffuse = at("uLightDiffuse");
    u.lightSpecular = at("uLightSpecular");
    u.lightAmbient = at("uLightAmbient");
    u.lightAttenuation = at("uLightAttenuation");
    u.lightCone = at("uLightCone");
    u.texture = at("uTexture");
    u.flat = at("uFlat");
    u.colorStage = at("uColorStage");
    u.alphaStage = at("uAlphaStage");
    u.textureFactor = at("uTextureFactor");
    u.alphaTest = at("uAlphaTest");
    u.alphaFunc = at("uAlphaFunc");
    u.alphaRef = at("uAlphaRef");
    glUseProgram(s.program);
    glUniform1i(u.texture, 0);
    // Normals looked up at a face's edge blend with the next face.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);

    glGenVertexArrays(1, &s.vertexArray);
    glBindVertexArray(s.vertexArray);
    glGenBuffers(1, &s.vertices.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertices.buffer);
    s.vertices.capacity = kVertexRingBytes;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vertices.capacity), nullptr, GL_STREAM_DRAW);
    s.indices.target = GL_ELEMENT_ARRAY_BUFFER;
    glGenBuffers(1, &s.indices.buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indices.buffer);
    s.indices.capacity = kIndexRingBytes;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.indices.capacity), nullptr, GL_STREAM_DRAW);
    glGenSamplers(GLsizei(kStageCount), s.samplers);
    glGenSamplers(GLsizei(kStageCount), s.flatSamplers);

    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &s.white);
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, s.white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    s.caps.maxTextureSize = maxTextureSize;
    s.caps.pow2Textures = false;
    s.caps.squareTextures = false;
    // Draws are streamed, so GL sets no limit of its own: the usual limit of
    // fixed-function hardware.
    s.caps.maxPrimitiveCount = 0xFFFFF;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    s.adapter = renderer ? renderer : "";

    s.SetDefaults();
    host::window::Size size = context.GetBackBufferSize();
    s.viewport = Viewport{0, 0, size.width, size.height, 0.0f, 1.0f};
    s.scissor = Rectangle{0, 0, size.width, size.height};
    if (glGetError() != GL_NO_ERROR) {
        if (error)
            *error = "the drawing device's GL objects could not be made";
        return nullptr;
    }
    return device;
}

void GlDevice::ForgetGlState()
{
    m_state->dirty = kDirtyAll;
    m_state->dirtyTextures = 0xFF;
    m_state->dirtySamplers = 0xFF;
}

void GlDevice::RecordFrames(bool on)
{
    State& s = *m_state;
    if (on == s.recording)
        return;
    s.busyFrames = 0;
    s.passFrames = 0;
    if (!on) {
        DrawRecord();
        s.recording = false;
        s.record.Reset();
        s.ForgetShown();
        return;
    }
    s.recording = true;
    s.ForgetShown();
    StartRecord();
}

bool GlDevice::RecordsFrames() const
{
    return m_state->recording;
}

bool GlDevice::EndFrame(std::vector<FrameRecord::Box>* parts)
{
    State& s = *m_state;
    if (parts != nullptr)
        parts->clear();
    if (!s.recording) {
        ++s.framesEnded;
        return true;
    }
    if (s.passFrames > 0) {
        // Drawn as its calls came, and shown whole.
        if (--s.passFrames == 0)
            StartRecord();
        ++s.framesEnded;
        return true;
    }
    s.damageParts.clear();
    // A frame drawn before its end is drawn whole: where it differs does
    // not matter, only whether.
    size_t firstDifferent = 0;
    const FrameRecord::Difference difference =
        s.mustShow ? FrameRecord::Difference::kAll
                   : s.record.Compare(s.shown, s.BackBufferBox(), s.drewEarly ? nullptr : &s.damageParts,
                                      &firstDifferent);
    const bool show = difference != FrameRecord::Difference::kNone;
    // Outside the damage the back buffer holds this frame's pixels already.
    // A frame drawn in part before its end is drawn whole, so that the back
    // buffer holds its picture and nothing between two.
    s.damageOn = difference == FrameRecord::Difference::kWithin && !s.drewEarly;
    if (s.damageOn && s.damageParts.size() > 1) {
        // Each part costs the draws that meet it: parts that lie close are
        // drawn as one where that adds few pixels.
        FrameRecord::Box all;
        long long pixels = 0;
        for (const FrameRecord::Box& part : s.damageParts) {
            all.Add(part);
            pixels += part.Area();
        }
        if (all.Area() <= pixels * 2)
            s.damageParts.assign(1, all);
    }
    s.restorePrefix = false;
    s.makePrefixAt = PrefixCopy::kNone;
    // A frame that differs everywhere after the copy's calls is drawn as one
    // part, the whole back buffer, and shown whole.
    bool wholeFromCopy = false;
    if (s.context.Samples() == 0) {
        const FrameRecord::Box size = s.BackBufferBox();
        switch (
            s.prefix.Next(difference, firstDifferent, !s.drewEarly && !s.mustShow, size.right, size.bottom)) {
        case PrefixCopy::Use::kRestore:
            s.restorePrefix = true;
            if (!s.damageOn) {
                wholeFromCopy = true;
                s.damageOn = true;
                s.damageParts.assign(1, size);
            }
            break;
        case PrefixCopy::Use::kMake:
            if (s.PrefixSuitsCopy(s.prefix.At())) {
                s.damageOn = false;
                s.makePrefixAt = s.prefix.At();
            } else {
                s.prefix.Refuse();
            }
            break;
        case PrefixCopy::Use::kNothing:
            break;
        }
    }
    if (show || s.drewEarly)
        DrawRecord();
    s.Dirty(kDirtyScissor);
    if (parts != nullptr && s.damageOn && !wholeFromCopy)
        *parts = s.damageParts;
    s.damageOn = false;
    s.busyFrames = difference == FrameRecord::Difference::kAll ? s.busyFrames + 1 : 0;
    if (s.busyFrames >= State::kBusyFrames) {
        // After the frames drawn as they come, the first recorded one has
        // nothing to compare with and the second tells.
        s.busyFrames = State::kBusyFrames - 2;
        s.passFrames = State::kPassFrames;
        s.ForgetShown();
        s.record.Reset();
        s.MarkUndrawnStart();
    } else {
        if (show)
            s.shown.KeepBytesOf(s.record);
        StartRecord();
    }
    ++s.framesEnded;
    return show;
}

void GlDevice::DrawRecorded()
{
    m_state->DrawUndrawn();
}

void GlDevice::RecordContextViewport(int x, int y, int width, int height)
{
    if (m_state->Records())
        m_state->Note(Call::kContextViewport, x, y, width, height);
}

bool GlDevice::RecordContextClear(float red, float green, float blue, float alpha, float depth, int stencil)
{
    State& s = *m_state;
    if (!s.Records())
        return false;
    s.Note(Call::kContextClear, red, green, blue, alpha, depth, stencil);
    s.NotePixels();
    return true;
}

void GlDevice::StartRecord()
{
    State& s = *m_state;
    s.record.Reset();
    s.mustShow = false;
    s.drewEarly = false;
    s.NoteSettings();
    s.MarkUndrawnStart();
}

void GlDevice::DrawRecord()
{
    State& s = *m_state;
    if (s.undrawn >= s.record.Size())
        return;
    s.replaying = true;
    static_cast<DeviceSettings&>(s) = s.undrawnSettings;
    const int* v = s.undrawnViewport;
    s.context.SetViewport(v[0], v[1], v[2], v[3]);
    ++s.transformSerial;
    const bool restore = s.damageOn && s.restorePrefix;
    if (restore)
        s.prefix.Restore(s.context.BackBufferFramebuffer(), s.damageParts);
    ForgetGlState();
    const FrameRecord& record = s.record;
    // The record may go on into the back buffer after a texture target.
    if (s.damageOn) {
        s.coveredFrom.resize(s.damageParts.size());
        for (size_t k = 0; k < s.damageParts.size(); ++k) {
            s.coveredFrom[k] = record.CoveredFrom(s.undrawn, s.damageParts[k]);
            // The copy holds what the colour of the calls before it left.
            if (restore)
                s.coveredFrom[k] = std::max(s.coveredFrom[k], s.prefix.At());
        }
    }
    const auto makePrefix = [&s, this](size_t at) {
        if (s.makePrefixAt == PrefixCopy::kNone || at < s.makePrefixAt)
            return;
        const FrameRecord::Box size = s.BackBufferBox();
        s.prefix.Make(s.context.BackBufferFramebuffer(), size.right, size.bottom);
        s.makePrefixAt = PrefixCopy::kNone;
        ForgetGlState();
    };
    FrameRecord::Reader in = record.ReadFrom(s.undrawn);
    while (!in.AtEnd()) {
        makePrefix(in.Offset());
        // Drawing in part, a clear or a draw of the back buffer is done in
        // each part it meets, cut to it; one that meets none is not done at
        // all, not even its vertices need work.
        if (s.damageOn && !s.target) {
            const size_t at = in.Offset();
            const FrameRecord::CallSpan call = record.CallAt(at);
            const Call kind = record.ReadFrom(at).Get<Call>();
            if (call.draw || kind == Call::kClear || kind == Call::kContextClear) {
                for (size_t k = 0; k < s.damageParts.size(); ++k) {
                    const FrameRecord::Box& part = s.damageParts[k];
                    if (call.draw && !call.box.Meets(part))
                        continue;
                    // A later draw paints the whole part over what this one
                    // would leave there.
                    if (call.colourOnly && at < s.coveredFrom[k])
                        continue;
                    s.damage = part;
                    s.Dirty(kDirtyScissor);
                    in.SkipTo(at);
                    DrawCall(in);
                }
                in.SkipTo(call.end);
                continue;
            }
        }
        DrawCall(in);
    }
    makePrefix(record.Size());
    s.replaying = false;
    s.MarkUndrawnStart();
}

bool GlDevice::State::PrefixSuitsCopy(size_t at) const
{
    // What the calls leave must not hang on what the back buffer held
    // before them.
    if (!record.Covers(undrawn, at, BackBufferBox()))
        return false;
    for (size_t offset = undrawn; offset < at;) {
        const FrameRecord::CallSpan call = record.CallAt(offset);
        FrameRecord::Reader in = record.ReadFrom(offset);
        const Call kind = in.Get<Call>();
        if (kind == Call::kTarget || kind == Call::kContextClear)
            return false;
        if (kind == Call::kClear && (in.Get<uint32_t>() & kClearTarget) && !call.colourOnly)
            return false;
        if (call.draw && !call.colourOnly)
            return false;
        offset = call.end;
    }
    return true;
}

void GlDevice::DrawCall(FrameRecord::Reader& in)
{
    State& s = *m_state;
    const FrameRecord& record = s.record;
    auto texture = [&record](uint32_t index) { return index == kNoTexture ? nullptr : record.Kept(index); };
    switch (in.Get<Call>()) {
    case Call::kRenderState: {
        const auto state = in.Get<uint32_t>();
        SetRenderState(state, in.Get<uint32_t>());
        break;
    }
    case Call::kStageState: {
        const auto stage = in.Get<uint32_t>();
        const auto type = in.Get<uint32_t>();
        SetTextureStageState(stage, type, in.Get<uint32_t>());
        break;
    }
    case Call::kSamplerState: {
        const auto sampler = in.Get<uint32_t>();
        const auto type = in.Get<uint32_t>();
        SetSamplerState(sampler, type, in.Get<uint32_t>());
        break;
    }
    case Call::kTexture: {
        const auto stage = in.Get<uint32_t>();
        SetTexture(stage, texture(in.Get<uint32_t>()));
        in.Get<uint64_t>();
        break;
    }
    case Call::kTransform: {
        const auto kind = in.Get<uint32_t>();
        SetTransform(kind, in.Get<Matrix>());
        break;
    }
    case Call::kViewport:
        SetViewport(in.Get<Viewport>());
        break;
    case Call::kScissor:
        SetScissorRect(in.Get<Rectangle>());
        break;
    case Call::kClear: {
        const auto flags = in.Get<uint32_t>();
        const auto argb = in.Get<uint32_t>();
        const auto depth = in.Get<float>();
        Clear(flags, argb, depth, in.Get<uint32_t>());
        break;
    }
    case Call::kLightEnable: {
        const auto index = in.Get<uint32_t>();
        LightEnable(index, in.Get<bool>());
        break;
    }
    case Call::kLight: {
        const auto index = in.Get<uint32_t>();
        SetLight(index, in.Get<Light>());
        break;
    }
    case Call::kMaterial:
        SetMaterial(in.Get<Material>());
        break;
    case Call::kVertexFormat:
        SetVertexFormat(in.Get<uint32_t>());
        break;
    case Call::kToon: {
        if (!in.Get<bool>()) {
            SetToonShading(nullptr);
            break;
        }
        ToonShading toon;
        in.Read(&toon.vertex);
        in.Read(&toon.pixel);
        const auto cube = in.Get<uint32_t>();
        in.Get<uint64_t>();
        if (cube != kNoTexture)
            toon.normalizationCube = record.KeptCube(cube);
        SetToonShading(&toon);
        break;
    }
    case Call::kDraw: {
        const auto primitive = in.Get<uint32_t>();
        const auto primitiveCount = in.Get<uint32_t>();
        const auto stride = in.Get<uint32_t>();
        size_t bytes = 0;
        const uint8_t* vertices = in.Block(&bytes);
        in.Skip(kContentsDrawnBytes);
        DrawPrimitiveUP(primitive, primitiveCount, vertices, stride);
        break;
    }
    case Call::kDrawIndexed: {
        const auto primitive = in.Get<uint32_t>();
        const auto minIndex = in.Get<uint32_t>();
        const auto vertexCount = in.Get<uint32_t>();
        const auto primitiveCount = in.Get<uint32_t>();
        const auto stride = in.Get<uint32_t>();
        size_t bytes = 0;
        const uint8_t* vertices = in.Block(&bytes);
        const auto* indices = reinterpret_cast<const uint16_t*>(in.Block(&bytes));
        in.Skip(kContentsDrawnBytes);
        DrawIndexedPrimitiveUP(primitive, minIndex, vertexCount, primitiveCount, indices, vertices, stride);
        break;
    }
    case Call::kTarget: {
        const auto target = in.Get<uint32_t>();
        in.Get<uint64_t>();
        SetRenderTarget(texture(target));
        break;
    }
    case Call::kContextViewport: {
        int viewport[4];
        in.Read(&viewport);
        s.context.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        break;
    }
    case Call::kContextClear: {
        float colour[4];
        in.Read(&colour);
        const auto depth = in.Get<float>();
        const auto stencil = in.Get<int>();
        int v[4];
        s.context.GetViewport(&v[0], &v[1], &v[2], &v[3]);
        const Rectangle area = s.Damaged(Rectangle{v[0], v[1], v[0] + v[2], v[1] + v[3]});
        if (area.right <= area.left || area.bottom <= area.top)
            break;
        s.context.SetViewport(area.left, area.top, area.right - area.left, area.bottom - area.top);
        s.context.Clear(colour[0], colour[1], colour[2], colour[3], depth, stencil);
        s.context.SetViewport(v[0], v[1], v[2], v[3]);
        break;
    }
    }
}

const Caps& GlDevice::GetCaps() const
{
    return m_state->caps;
}

std::string GlDevice::GetAdapterDescription() const
{
    return m_state->adapter;
}

Result GlDevice::BeginScene()
{
    if (m_state->inScene)
        return kInvalidCall;
    m_state->inScene = true;
    return kOk;
}

Result GlDevice::EndScene()
{
    if (!m_state->inScene)
        return kInvalidCall;
    m_state->inScene = false;
    return kOk;
}

Result GlDevice::SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= kRenderStateCount)
        return kInvalidCall;
    State& s = *m_state;
    s.renderStates[state] = value;
    if (s.Records())
        s.Note(Call::kRenderState, state, value);
    switch (state) {
    case kRsZEnable:
    case kRsZWriteEnable:
    case kRsZFunc:
        s.Dirty(kDirtyDepth);
        break;
    case kRsFillMode:
    case kRsCullMode:
        s.Dirty(kDirtyRaster);
        break;
    case kRsSrcBlend:
    case kRsDestBlend:
    case kRsAlphaBlendEnable:
    case kRsSeparateAlphaBlendEnable:
    case kRsSrcBlendAlpha:
    case kRsDestBlendAlpha:
        s.Dirty(kDirtyBlend);
        break;
    case kRsScissorTestEnable:
        s.Dirty(kDirtyScissor);
        break;
    case kRsShadeMode:
    case kRsAlphaTestEnable:
    case kRsAlphaRef:
    case kRsAlphaFunc:
    case kRsTextureFactor:
    case kRsLighting:
    case kRsSpecularEnable:
    case kRsAmbient:
        s.Dirty(kDirtyFixed);
        break;
    default:
        break;
    }
    return kOk;
}

Result GlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= kStageCount || type >= 8)
        return kInvalidCall;
    m_state->stageStates[stage][type] = value;
    if (m_state->Records())
        m_state->Note(Call::kStageState, stage, type, value);
    if (stage == 0)
        m_state->Dirty(kDirtyCombiner);
    return kOk;
}

Result GlDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
    if (sampler >= kStageCount || type >= 8)
        return kInvalidCall;
    m_state->samplerStates[sampler][type] = value;
    m_state->dirtySamplers |= 1u << sampler;
    if (m_state->Records())
        m_state->Note(Call::kSamplerState, sampler, type, value);
    return kOk;
}

Result GlDevice::SetTexture(uint32_t stage, std::shared_ptr<Texture> texture)
{
    if (stage >= kStageCount)
        return kInvalidCall;
    if (texture && !static_cast<GlTexture&>(*texture).IsAlive())
        return kInvalidCall;
    if (texture)
        static_cast<GlTexture&>(*texture).named = true;
    if (m_state->Records())
        m_state->Note(Call::kTexture, stage, texture ? m_state->record.Keep(texture) : kNoTexture,
                      StampOf(texture));
    m_state->textures[stage] = std::move(texture);
    m_state->dirtyTextures |= 1u << stage;
    return kOk;
}

Result GlDevice::SetTransform(uint32_t kind, const Matrix& matrix)
{
    State& s = *m_state;
    Matrix* slot = kind == kTransformWorld        ? &s.world
                   : kind == kTransformView       ? &s.view
                   : kind == kTransformProjection ? &s.projection
                                                  : nullptr;
    if (!slot)
        return kInvalidCall;
    *slot = matrix;
    if (s.Records())
        s.Note(Call::kTransform, kind, matrix);
    s.Dirty(kDirtyTransforms);
    ++s.transformSerial;
    return kOk;
}

Result GlDevice::GetTransform(uint32_t kind, Matrix* matrix)
{
    State& s = *m_state;
    const Matrix* slot = kind == kTransformWorld        ? &s.world
                         : kind == kTransformView       ? &s.view
                         : kind == kTransformProjection ? &s.projection
                                                        : nullptr;
    if (!slot || !matrix)
        return kInvalidCall;
    *matrix = *slot;
    return kOk;
}

Result GlDevice::SetViewport(const Viewport& viewport)
{
    State& s = *m_state;
    if (viewport.x < 0 || viewport.y < 0 || viewport.width <= 0 || viewport.height <= 0 ||
        viewport.x > s.TargetWidth() - viewport.width || viewport.y > s.TargetHeight() - viewport.height ||
        !(viewport.minZ >= 0.0f && viewport.minZ <= viewport.maxZ && viewport.maxZ <= 1.0f))
        return kInvalidCall;
    s.viewport = viewport;
    if (s.Records())
        s.Note(Call::kViewport, viewport);
    s.Dirty(kDirtyViewport);
    // The platform clears through the context, which must know the viewport.
    s.BindFramebuffer();
    s.ApplyViewport();
    return kOk;
}

Result GlDevice::GetViewport(Viewport* viewport)
{
    State& s = *m_state;
    if (!viewport)
        return kInvalidCall;
    s.SyncViewport();
    *viewport = s.viewport;
    return kOk;
}

Result GlDevice::SetScissorRect(const Rectangle& rect)
{
    if (rect.left > rect.right || rect.top > rect.bottom)
        return kInvalidCall;
    m_state->scissor = rect;
    if (m_state->Records())
        m_state->Note(Call::kScissor, rect);
    m_state->Dirty(kDirtyScissor);
    return kOk;
}

Result GlDevice::Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil)
{
    State& s = *m_state;
    if (!(flags & (kClearTarget | kClearDepth | kClearStencil)))
        return kInvalidCall;
    if (s.Records()) {
        s.Note(Call::kClear, flags, argb, depth, stencil);
        if (!s.target && !(flags & (kClearDepth | kClearStencil)))
            s.record.MarkColourOnly();
        if (!s.target && (flags & kClearTarget))
            s.record.MarkCover(s.ClipBox());
        s.NotePixels();
        return kOk;
    }
    s.SyncViewport();
    s.BindFramebuffer();
    s.ApplyViewport();
    const Viewport& v = s.viewport;
    Rectangle area{v.x, v.y, v.x + v.width, v.y + v.height};
    if (s.renderStates[kRsScissorTestEnable]) {
        area.left = std::max(area.left, s.scissor.left);
        area.top = std::max(area.top, s.scissor.top);
        area.right = std::min(area.right, s.scissor.right);
        area.bottom = std::min(area.bottom, s.scissor.bottom);
    }
    glEnable(GL_SCISSOR_TEST);
    s.ApplyScissorBox(s.Damaged(area));
    GLbitfield bits = 0;
    if (flags & kClearTarget) {
        Color4 c = ColorOf(argb);
        glClearColor(c.r, c.g, c.b, c.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearDepth) {
        glClearDepth(depth);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kClearStencil) {
        glClearStencil(GLint(stencil));
        glStencilMask(0xFF);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
    s.Dirty(kDirtyScissor | kDirtyDepth);
    return kOk;
}

Result GlDevice::LightEnable(uint32_t index, bool on)
{
    if (index >= uint32_t(kMaxLights))
        return kInvalidCall;
    m_state->lightOn[index] = on;
    if (m_state->Records())
        m_state->Note(Call::kLightEnable, index, on);
    m_state->Dirty(kDirtyLights);
    return kOk;
}

Result GlDevice::SetLight(uint32_t index, const Light& light)
{
    if (index >= uint32_t(kMaxLights))
        return kInvalidCall;
    if (light.type != kLightDirectional) {
        bool noAttenuation =
            light.attenuation[0] == 0.0f && light.attenuation[1] == 0.0f && light.attenuation[2] == 0.0f;
        bool badAttenuation =
            light.attenuation[0] < 0.0f || light.attenuation[1] < 0.0f || light.attenuation[2] < 0.0f;
        if (light.type != kLightPoint && light.type != kLightSpot)
            return kInvalidCall;
        if (noAttenuation || badAttenuation || !(light.range >= 0.0f))
            return kInvalidCall;
        if (light.type == kLightSpot &&
            !(light.phi >= 0.0f && light.phi <= kPi && light.theta >= 0.0f && light.theta <= light.phi))
            return kInvalidCall;
    }
    m_state->lights[index] = light;
    if (m_state->Records())
        m_state->Note(Call::kLight, index, light);
    m_state->Dirty(kDirtyLights);
    return kOk;
}

Result GlDevice::SetMaterial(const Material& material)
{
    m_state->material = material;
    if (m_state->Records())
        m_state->Note(Call::kMaterial, material);
    m_state->Dirty(kDirtyMaterial);
    return kOk;
}

Result GlDevice::SetVertexFormat(uint32_t format)
{
    if (StrideOf(format) == 0)
        return kInvalidCall;
    // A batch that sets the format already in force leaves no call behind,
    // so that a batch that comes or goes (sparkles, say) changes only the
    // draws of a frame, not the calls between them.
    if (m_state->Records() && format != m_state->format)
        m_state->Note(Call::kVertexFormat, format);
    m_state->format = format;
    return kOk;
}

Result GlDevice::SetToonShading(const ToonShading* toon)
{
    State& s = *m_state;
    if (!toon) {
        if (s.Records())
            s.Note(Call::kToon, false);
        s.toonActive = false;
        s.toon.normalizationCube.reset();
        return kOk;
    }
    if (!s.toonProgram)
        return kNotAvailable;
    if (toon->normalizationCube && !static_cast<GlCubeTexture&>(*toon->normalizationCube).IsAlive())
        return kInvalidCall;
    if (s.Records()) {
        const std::shared_ptr<CubeTexture>& cube = toon->normalizationCube;
        s.Note(Call::kToon, true, toon->vertex, toon->pixel, cube ? s.record.Keep(cube) : kNoTexture,
               StampOf(cube));
    }
    s.toon = *toon;
    s.toonActive = true;
    return kOk;
}

Result GlDevice::DrawPrimitiveUP(uint32_t primitive, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride)
{
    State& s = *m_state;
    uint32_t format = s.DrawFormat();
    if (primitive < kPointList || primitive > kTriangleFan || !format || stride < StrideOf(format))
        return kInvalidCall;
    uint32_t count = VertexCountOf(primitive, primitiveCount);
    if (count == 0)
        return kOk;
    if (!vertices)
        return kInvalidCall;
    if (s.Records()) {
        FrameRecord::Shape shape = s.NoteDraw(static_cast<const uint8_t*>(vertices), stride, count,
                                              Call::kDraw, primitive, primitiveCount, stride);
        shape.vertexBytes = size_t(count) * stride;
        shape.vertices = s.record.PutBlock(vertices, shape.vertexBytes);
        shape.contents = s.record.Size();
        s.NoteContentsDrawn();
        shape.triangles = primitive == kTriangleList;
        shape.triangleCount = primitiveCount;
        s.record.ShapeDraw(shape);
        s.NoteCover(shape, primitive, primitiveCount, static_cast<const uint8_t*>(vertices), nullptr, stride,
                    0, count);
        s.NotePixels();
        return kOk;
    }
    s.Flush(format, stride, vertices, count);
    size_t at = 0;
    if (!s.vertices.Write(vertices, size_t(count) * stride, stride, &at))
        return kOutOfVideoMemory;
    glDrawArrays(PrimitiveOf(primitive), GLint(at / stride), GLsizei(count));
    ++s.drawCount;
    s.vertexCount += count;
    return kOk;
}

Result GlDevice::DrawIndexedPrimitiveUP(uint32_t primitive, uint32_t minIndex, uint32_t vertexCount,
                                        uint32_t primitiveCount, const uint16_t* indices,
                                        const void* vertices, uint32_t stride)
{
    State& s = *m_state;
    uint32_t format = s.DrawFormat();
    if (primitive < kPointList || primitive > kTriangleFan || !format || stride < StrideOf(format))
        return kInvalidCall;
    uint32_t count = VertexCountOf(primitive, primitiveCount);
    if (count == 0)
        return kOk;
    if (!vertices || !indices || vertexCount == 0)
        return kInvalidCall;
    // Indices drawn from a record were looked at when they were recorded.
    for (uint32_t i = 0; i < count && !s.replaying; ++i) {
        if (indices[i] < minIndex || indices[i] - minIndex >= vertexCount)
            return kInvalidCall;
    }
    if (s.Records()) {
        // The vertices before the first one drawn are kept too, so that the
        // indices stay as they are.
        FrameRecord::Shape shape =
            s.NoteDraw(static_cast<const uint8_t*>(vertices) + size_t(minIndex) * stride, stride, vertexCount,
                       Call::kDrawIndexed, primitive, minIndex, vertexCount, primitiveCount, stride);
        shape.vertexBytes = (size_t(minIndex) + vertexCount) * stride;
        shape.vertices = s.record.PutBlock(vertices, shape.vertexBytes);
        shape.indices = s.record.PutBlock(indices, size_t(count) * 2);
        shape.contents = s.record.Size();
        s.NoteContentsDrawn();
        shape.triangles = primitive == kTriangleList;
        shape.indexed = true;
        shape.triangleCount = primitiveCount;
        s.record.ShapeDraw(shape);
        s.NoteCover(shape, primitive, primitiveCount, static_cast<const uint8_t*>(vertices), indices, stride,
                    minIndex, vertexCount);
        s.NotePixels();
        return kOk;
    }
    const uint8_t* first = static_cast<const uint8_t*>(vertices) + size_t(minIndex) * stride;
    s.Flush(format, stride, first, vertexCount);
    size_t vertexAt = 0;
    size_t indexAt = 0;
    if (!s.vertices.Write(first, size_t(vertexCount) * stride, stride, &vertexAt) ||
        !s.indices.Write(indices, size_t(count) * 2, 2, &indexAt))
        return kOutOfVideoMemory;
    glDrawElementsBaseVertex(PrimitiveOf(primitive), GLsizei(count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(indexAt),
                             GLint(vertexAt / stride) - GLint(minIndex));
    ++s.drawCount;
    s.vertexCount += vertexCount;
    return kOk;
}

Result GlDevice::CreateTexture(const TextureDesc& desc, std::shared_ptr<Texture>* texture)
{
    State& s = *m_state;
    if (!texture || desc.width <= 0 || desc.height <= 0 || desc.width > s.caps.maxTextureSize ||
        desc.height > s.caps.maxTextureSize)
        return kInvalidCall;
    int fullChain = 1;
    for (int side = std::max(desc.width, desc.height); side > 1; side /= 2)
        ++fullChain;
    TextureDesc made = desc;
    made.levels = desc.levels <= 0 ? fullChain : std::min(desc.levels, fullChain);
    if (desc.renderTarget)
        made.levels = 1;
    auto result = std::make_shared<GlTexture>(made, s);
    result->stamp = ++s.lastStamp;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &result->name);
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, result->name);
    SpecifyStorage(made, nullptr);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        return error == GL_OUT_OF_MEMORY ? kOutOfVideoMemory : kInvalidCall;
    *texture = std::move(result);
    return kOk;
}

Result GlDevice::CreateCubeTexture(int edge, std::shared_ptr<CubeTexture>* texture)
{
    State& s = *m_state;
    if (!texture || edge <= 0 || edge > s.caps.maxTextureSize)
        return kInvalidCall;
    auto result = std::make_shared<GlCubeTexture>(edge, s.alive);
    result->stamp = ++s.lastStamp;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &result->name);
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, result->name);
    for (int face = 0; face < 6; ++face) {
        glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA8, edge, edge, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        return error == GL_OUT_OF_MEMORY ? kOutOfVideoMemory : kInvalidCall;
    *texture = std::move(result);
    return kOk;
}

Result GlDevice::SetRenderTarget(std::shared_ptr<Texture> target)
{
    State& s = *m_state;
    if (target) {
        auto& texture = static_cast<GlTexture&>(*target);
        if (!texture.IsAlive() || !texture.Desc().renderTarget || !texture.MakeFramebuffer())
            return kInvalidCall;
        texture.named = true;
    }
    if (s.Records())
        s.Note(Call::kTarget, target ? s.record.Keep(target) : kNoTexture, StampOf(target));
    s.target = std::move(target);
    s.Dirty(kDirtyFramebuffer);
    // A new target is drawn whole: viewport and scissor rectangle cover it.
    Viewport whole{0, 0, s.TargetWidth(), s.TargetHeight(), 0.0f, 1.0f};
    s.scissor = Rectangle{0, 0, whole.width, whole.height};
    s.Dirty(kDirtyScissor);
    return SetViewport(whole);
}

std::shared_ptr<Texture> GlDevice::GetRenderTarget() const
{
    return m_state->target;
}

Result GlDevice::ReadBackBuffer(int width, int height, uint32_t* pixels)
{
    host::window::Size size = m_state->context.GetBackBufferSize();
    if (!pixels || width <= 0 || height <= 0 || width > size.width || height > size.height)
        return kInvalidCall;
    std::vector<uint8_t> rgba = m_state->context.ReadPixels(0, 0, width, height);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const uint8_t* p = &rgba[i * 4];
        pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return kOk;
}

Result GlDevice::SetCursorProperties(int hotX, int hotY, Texture& image)
{
    std::vector<uint32_t> pixels(size_t(image.Width()) * image.Height());
    Result read = image.Read(0, 0, image.Width(), image.Height(), pixels.data(), image.Width());
    if (read != kOk)
        return read;
    return SetColorCursor(pixels.data(), image.Width(), image.Height(), hotX, hotY, nullptr) ? kOk
                                                                                             : kInvalidCall;
}

void GlDevice::SetCursorPosition(int x, int y)
{
    WarpCursor(m_state->context.GetWindow(), m_state->context.GetBackBufferSize(), x, y);
}

void GlDevice::GetCursorPosition(int* x, int* y)
{
    host::gpu::GetCursorPosition(m_state->context.GetWindow(), m_state->context.GetBackBufferSize(), x, y);
}

void GlDevice::GetClientSize(int* width, int* height)
{
    host::window::Size size = m_state->context.GetWindow().GetClientSize();
    *width = size.width;
    *height = size.height;
}

unsigned long long GlDevice::DrawCount() const
{
    return m_state->drawCount;
}

unsigned long long GlDevice::VertexCount() const
{
    return m_state->vertexCount;
}

unsigned long long GlDevice::StreamWrapCount() const
{
    return m_state->vertices.wraps;
}

GlDevice::Program GlDevice::LastProgram() const
{
    return m_state->lastProgram;
}

bool GlDevice::LastDrawBlended() const
{
    return m_state->lastBlended;
}

} // namespace host::gpu

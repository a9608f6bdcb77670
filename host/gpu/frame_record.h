#pragma once

#include "host/gpu/device.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

// The calls of one frame on the drawing device, written down instead of
// drawn: the frame is drawn from them later, or not at all when they are
// exactly the calls of the frame already on show. The record is bytes, so
// two frames compare byte for byte and nothing that differs can pass for
// the same; the textures the calls name are kept alive by the record until
// it is drawn or dropped.
namespace host::gpu {

class FrameRecord
{
public:
    // A rectangle of back-buffer pixels, origin at the top left; empty when
    // it has no width or height.
    struct Box
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;

        bool Empty() const { return right <= left || bottom <= top; }
        void Add(const Box& other);
        long long Area() const { return Empty() ? 0 : (long long)(right - left) * (bottom - top); }
        // Whether some pixel lies in both.
        bool Meets(const Box& other) const
        {
            return !Empty() && !other.Empty() && left < other.right && other.left < right &&
                   top < other.bottom && other.top < bottom;
        }
    };

    // How a frame differs from the one on show.
    enum class Difference
    {
        kNone,   // the same calls, byte for byte
        kWithin, // only draws differ, all inside the boxes
        kAll,    // anything else
    };

    // At most this many boxes tell where a frame differs: beyond them the
    // boxes that join at the least cost in pixels are joined.
    static constexpr size_t kMostBoxes = 8;
    // Adds a box to boxes that share no pixel, keeping them so: a box that
    // meets one of them, or lies so near that one box round both would add
    // fewer pixels than a rasteriser's tile, is joined with it.
    static void Join(std::vector<Box>* boxes, Box box);

    // How a draw's vertices land on the target, so that the pixels of each
    // of its triangles can be bounded apart: a batch of quads of which a
    // few change changes the pixels of those few.
    struct Shape
    {
        // Vertices placed by the transform below, or given in pixels; false
        // when they may land anywhere in the clip box (toon shading places
        // its vertices by constants of its own).
        bool placed = false;
        bool screen = false;
        Matrix transform;
        Viewport viewport;
        Box clip;
        uint32_t stride = 0;
        // A list of triangles, indexed or in order: where its vertices, its
        // indices and the contents it draws with lie in the record, and the
        // number of triangles. A draw of anything else is bounded whole.
        bool triangles = false;
        bool indexed = false;
        size_t vertices = 0;
        size_t vertexBytes = 0;
        size_t indices = 0;
        size_t contents = 0;
        uint32_t triangleCount = 0;

        // Widens the bounds (left, top, right, bottom) by a vertex; false
        // when it may land anywhere in the clip box.
        bool Reach(const uint8_t* vertex, float bounds[4]) const;
        // Widens the bounds by count vertices from first, stride apart, as
        // Reach does one by one; where the transform keeps lines parallel
        // (any 2D one) it bounds the vertices where they lie and places the
        // corners of that box alone.
        bool ReachAll(const uint8_t* first, uint32_t count, float bounds[4]) const;
        // The box of pixels within the bounds, within the clip box.
        Box Bounded(const float bounds[4]) const;
        static void Open(float bounds[4]);
    };

    // Starts an empty record; the textures it held are let go.
    void Reset();

    size_t Size() const { return m_bytes.size(); }
    // A call starts here. A draw's pixels lie inside its box, wherever its
    // state puts them (the whole target when that cannot be told).
    void StartCall() { m_calls.push_back({m_bytes.size(), false, false, Box(), kNoShape}); }
    void StartDraw(const Box& box) { m_calls.push_back({m_bytes.size(), true, false, box, kNoShape}); }
    // The call started last writes colour alone (no depth): where a later
    // draw covers its pixels, it leaves no trace in them.
    void MarkColourOnly() { m_calls.back().colourOnly = true; }
    // The call started last (a draw or a clear) paints every pixel of the
    // box whole, whatever lay under it.
    void MarkCover(const Box& box) { m_covers.push_back({m_calls.back().at, box}); }
    // The draw started last lays its triangles out so.
    void ShapeDraw(const Shape& shape)
    {
        m_calls.back().shape = uint32_t(m_shapes.size());
        m_shapes.push_back(shape);
    }
    // The call that starts at the offset: whether it is a draw, the box of
    // its pixels if so, and where the next call starts.
    struct CallSpan
    {
        bool draw = false;
        bool colourOnly = false;
        Box box;
        size_t end = 0;
    };
    CallSpan CallAt(size_t offset) const;
    // The offset of the last call from the one at the offset on that covers
    // every pixel of the box; the offset itself when none does. A call of
    // colour alone before it need not be done in the box.
    size_t CoveredFrom(size_t offset, const Box& box) const;
    // Whether a call from the offset `from` on, before `to`, paints every
    // pixel of the box whole.
    bool Covers(size_t from, size_t to, const Box& box) const;
    // Compares the record, call by call, with the one on show: when both
    // make the same calls with the same settings and only some draws differ
    // (their vertices, or the contents they draw with) or are made in one
    // of them alone, the pixels that differ lie in the boxes, those of the
    // draws' triangles that differ here and there where both lay out their
    // triangles alike, else those of the whole draws.
    // Once the boxes cover the whole (the back buffer), the frame differs
    // everywhere and the rest is not compared. Without boxes asked for, any
    // call that differs makes the frame differ everywhere. Where asked, it
    // tells where the first call of the record that differs starts: the
    // calls before it are those of the frame on show, byte for byte.
    Difference Compare(const FrameRecord& shown, const Box& whole, std::vector<Box>* damage,
                       size_t* firstDifferent = nullptr) const;
    // Whether boxes that share no pixel together cover every pixel of the
    // box.
    static bool Cover(const std::vector<Box>& boxes, const Box& box);
    // Takes the other record's bytes and calls, as the frame now on show;
    // its textures are not needed to compare and are not taken.
    void KeepBytesOf(FrameRecord& other)
    {
        m_bytes.swap(other.m_bytes);
        m_calls.swap(other.m_calls);
        m_shapes.swap(other.m_shapes);
        m_covers.swap(other.m_covers);
    }

    // Values of plain types without padding: every byte is part of the
    // value, so equal values are equal bytes.
    template <typename T> void Put(const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        PutBytes(&value, sizeof value);
    }
    void PutBytes(const void* data, size_t bytes);
    // A block of bytes that is read where it lies (vertices, indices): its
    // size, then the bytes at a place aligned for any plain value, which is
    // returned.
    size_t PutBlock(const void* data, size_t bytes);
    // A texture the record holds until it is reset; its place among them.
    uint32_t Keep(const std::shared_ptr<Texture>& texture);
    uint32_t Keep(const std::shared_ptr<CubeTexture>& texture);
    const std::shared_ptr<Texture>& Kept(uint32_t index) const { return m_textures[index]; }
    const std::shared_ptr<CubeTexture>& KeptCube(uint32_t index) const { return m_cubes[index]; }

    // Reads the record back in the order it was written.
    class Reader
    {
    public:
        Reader(const FrameRecord& record, size_t from) : m_record(record), m_at(from) {}
        bool AtEnd() const { return m_at >= m_record.m_bytes.size(); }
        size_t Offset() const { return m_at; }
        // Goes on at a later offset (the start of a call).
        void SkipTo(size_t offset) { m_at = offset; }
        template <typename T> T Get()
        {
            T value;
            std::memcpy(&value, Bytes(sizeof value), sizeof value);
            return value;
        }
        template <typename T> void Read(T* value) { std::memcpy(value, Bytes(sizeof *value), sizeof *value); }
        void Skip(size_t bytes) { Bytes(bytes); }
        // A block put with PutBlock, where it lies in the record, and its
        // size.
        const uint8_t* Block(size_t* bytes);

    private:
        const uint8_t* Bytes(size_t bytes);

        const FrameRecord& m_record;
        size_t m_at;
    };
    Reader ReadFrom(size_t offset) const { return Reader(*this, offset); }

private:
    static constexpr size_t kBlockAlign = alignof(std::max_align_t);
    static size_t Aligned(size_t at) { return (at + kBlockAlign - 1) / kBlockAlign * kBlockAlign; }

    // Kept on aligned memory, so that aligned places in the record are
    // aligned in memory too.
    std::vector<uint8_t> m_bytes;
    static constexpr uint32_t kNoShape = 0xFFFFFFFFu;
    struct CallStart
    {
        size_t at;
        bool draw;
        bool colourOnly;
        Box box;
        uint32_t shape;
    };
    std::vector<CallStart> m_calls;
    // The draws that paint a box whole, in order: where each starts.
    struct CoverStart
    {
        size_t at;
        Box box;
    };
    std::vector<CoverStart> m_covers;
    std::vector<Shape> m_shapes;
    // Adds the boxes of the draw's triangles that differ from the draw on
    // show; false when the two cannot be told apart triangle by triangle.
    bool JoinChangedTriangles(const CallStart& call, size_t end, const FrameRecord& shown,
                              const CallStart& before, size_t shownEnd, const Box& whole,
                              std::vector<Box>* damage) const;
    std::vector<std::shared_ptr<Texture>> m_textures;
    std::vector<std::shared_ptr<CubeTexture>> m_cubes;
};

} // namespace host::gpu

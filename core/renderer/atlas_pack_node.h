#pragma once

#include "core/platform/rect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QL50 {

// One image to be placed on an atlas page. Before packing only the size of
// its rectangle matters; after a successful placement the rectangle is its
// place on the page, and rotated tells that it lies there turned a quarter
// (height wide and width high).
class TImageInfo
{
public:
    TImageInfo() = default;
    TImageInfo(int width, int height, bool mayNotRotate)
        : rect(0, 0, width, height), mayNotRotate(mayNotRotate)
    {
    }
    virtual ~TImageInfo() = default;

    TRect rect;
    bool rotated = false;
    bool mayNotRotate = false;
};

// The packing tree: free space that is split in two at each placement. The
// second child always starts one pixel after the first one ends, so images
// placed side by side keep a one-pixel gap and never bleed into each other
// when filtered.
//
// A plain walk of the tree spends nearly all its time in leaves that can
// never hold an image again: slivers, and the stubs that images too large
// for them cut off. So a free leaf closes as soon as none of the images still
// to come could fit it, and a split one of whose halves would close at once
// just shrinks the leaf to the other half: nothing could ever be placed in
// what is left out, so no placement and no order of images changes. The free
// leaves still open are kept in a list in the tree's order, which is the
// order a walk of the tree reaches them in, so an insert looks only at them.
class TAtlasPackTree
{
public:
    explicit TAtlasPackTree(const TRect& page);

    // Empties the tree down to its root, the page, keeping the memory of the
    // nodes for the next packing.
    void Reset(const TRect& page);

    // The images still to be inserted after the next one, as the smallest
    // long side and the smallest short side among them: a leaf shorter than
    // the one or narrower than the other is closed when an insert reaches
    // it. With no image to come, UINT_MAX twice.
    void SetImagesToCome(unsigned shortestLongSide, unsigned shortestShortSide)
    {
        m_shortestLongSide = shortestLongSide;
        m_shortestShortSide = shortestShortSide;
    }

    // True when the image went in; its rectangle is then its place on the
    // page.
    bool Insert(TImageInfo* image);

    // The placed images in the tree's order: each node's image, then its
    // first subtree's, then its second's.
    void CollectImages(std::vector<TImageInfo*>& out) const;

    // How many nodes the tree holds, the root included, and how many of its
    // leaves are still open.
    size_t GetNodeCount() const { return m_nodes.size(); }
    size_t GetOpenLeafCount() const { return m_open.size(); }

private:
    enum class TState : uint8_t
    {
        kFree,
        kSplit,
        kTaken,
        kClosed
    };

    struct TAtlasPackNode
    {
        TRect rect;
        // The first child; the second one follows it.
        int32_t first = -1;
        TState state = TState::kFree;
        TImageInfo* image = nullptr;
    };

    // An open leaf: its node, its place, which the node takes on only when
    // something else than a shrink happens there, and its sides.
    struct TOpenLeaf
    {
        int32_t node;
        TRect rect;
        unsigned width;
        unsigned height;
        unsigned longSide;
        unsigned shortSide;
    };

    struct TInsert
    {
        TImageInfo* image;
        unsigned w;
        unsigned h;
        unsigned longSide;
        unsigned shortSide;
        bool mayNotRotate;
    };

    bool InsertAtLeaf(int32_t index, const TInsert& insert);
    // The insert at the open leaf i when the image is too broad for it and
    // the cut it makes leaves nothing of use beside it; false, and nothing
    // done, otherwise. Moves i on past what is left of the leaf.
    bool ShrinkAlong(size_t& i, const TInsert& insert);
    void Open(int32_t index, const TRect& rect);
    void Close(int32_t index);
    void Take(int32_t index, TImageInfo* image, bool rotated);
    void CollectOpen(int32_t index);
    static uint64_t KeyOf(const TOpenLeaf& leaf);
    bool IsOfNoUse(unsigned W, unsigned H) const
    {
        return std::max(W, H) < m_shortestLongSide || std::min(W, H) < m_shortestShortSide;
    }

    std::vector<TAtlasPackNode> m_nodes;
    std::vector<TOpenLeaf> m_open;
    // The open leaves' long and short sides as one number each, for the
    // images that may turn.
    std::vector<uint64_t> m_keys;
    std::vector<TOpenLeaf> m_opened;
    unsigned m_shortestLongSide = 0;
    unsigned m_shortestShortSide = 0;
};

// The packing order: images that may turn are keyed by their longer side,
// then their shorter one; images that may not by their height, then their
// width. True when a comes before b.
bool CompareImageInfoSize(const TImageInfo* a, const TImageInfo* b);

// Places as many of the images as fit into the page, largest first. On
// return the list holds the placed images in tree order followed by the
// images that did not fit, largest first; the result is how many were
// placed.
int PackAtlasImages(const TRect& page, std::vector<TImageInfo*>& images);

} // namespace QL50

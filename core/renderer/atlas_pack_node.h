#pragma once

#include "core/platform/rect.h"

#include <memory>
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

// A node of the packing tree: free space that is split in two at each
// placement. The second child always starts one pixel after the first one
// ends, so images placed side by side keep a one-pixel gap and never bleed
// into each other when filtered.
class TAtlasPackNode
{
public:
    explicit TAtlasPackNode(const TRect& rect) : m_rect(rect) {}

    TAtlasPackNode(const TAtlasPackNode&) = delete;
    TAtlasPackNode& operator=(const TAtlasPackNode&) = delete;

    // The node that now holds the image, or null when it does not fit. A
    // split made on the way is kept even when the image fails further down:
    // later images may use both halves.
    TAtlasPackNode* Insert(TImageInfo* image);

    // The node's image, then the first subtree's, then the second's.
    void CollectImages(std::vector<TImageInfo*>& out) const;

    const TRect& GetRect() const { return m_rect; }

private:
    // Splits across (the first child takes the top size rows) or down (the
    // first child takes the left size columns); false when size exceeds the
    // node in that direction.
    bool SplitAcross(unsigned size);
    bool SplitDown(unsigned size);

    TRect m_rect;
    std::unique_ptr<TAtlasPackNode> m_first;
    std::unique_ptr<TAtlasPackNode> m_second;
    TImageInfo* m_image = nullptr;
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

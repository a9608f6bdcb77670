#include "core/renderer/atlas_pack_node.h"

#include <algorithm>

namespace QL50 {
namespace {

unsigned Width(const TRect& rect)
{
    return static_cast<unsigned>(rect.right - rect.left);
}

unsigned Height(const TRect& rect)
{
    return static_cast<unsigned>(rect.bottom - rect.top);
}

struct SortKey
{
    unsigned primary;
    unsigned secondary;
};

SortKey KeyOf(const TImageInfo& image)
{
    const unsigned w = Width(image.rect);
    const unsigned h = Height(image.rect);
    if (image.mayNotRotate)
        return {h, w};
    return {std::max(w, h), std::min(w, h)};
}

} // namespace

bool TAtlasPackNode::SplitAcross(unsigned size)
{
    if (size > Height(m_rect))
        return false;
    const int cut = m_rect.top + static_cast<int>(size);
    m_first = std::make_unique<TAtlasPackNode>(TRect(m_rect.left, m_rect.top, m_rect.right, cut));
    m_second = std::make_unique<TAtlasPackNode>(TRect(m_rect.left, cut + 1, m_rect.right, m_rect.bottom));
    return true;
}

bool TAtlasPackNode::SplitDown(unsigned size)
{
    if (size > Width(m_rect))
        return false;
    const int cut = m_rect.left + static_cast<int>(size);
    m_first = std::make_unique<TAtlasPackNode>(TRect(m_rect.left, m_rect.top, cut, m_rect.bottom));
    m_second = std::make_unique<TAtlasPackNode>(TRect(cut + 1, m_rect.top, m_rect.right, m_rect.bottom));
    return true;
}

TAtlasPackNode* TAtlasPackNode::Insert(TImageInfo* image)
{
    const unsigned w = Width(image->rect);
    const unsigned h = Height(image->rect);
    TAtlasPackNode* node = this;
    for (;;) {
        const unsigned W = Width(node->m_rect);
        const unsigned H = Height(node->m_rect);
        const unsigned longSide = std::max(w, h);
        if (image->mayNotRotate) {
            if (w > W || h > H)
                return nullptr;
        } else if (longSide > W && longSide > H) {
            return nullptr;
        }

        if (node->m_first) {
            if (TAtlasPackNode* placed = node->m_first->Insert(image))
                return placed;
            return node->m_second->Insert(image);
        }
        if (node->m_image)
            return nullptr;

        if (w == W && h == H) {
            node->m_image = image;
            image->rect = node->m_rect;
            return node;
        }

        bool split = false;
        if (image->mayNotRotate) {
            // The fit test above guarantees W >= w and H >= h.
            split = (W - w <= H - h) ? node->SplitAcross(h) : node->SplitDown(w);
        } else if (w == H && h == W) {
            node->m_image = image;
            image->rect = node->m_rect;
            image->rotated = true;
            return node;
        } else {
            const unsigned shortSide = w >= h ? h : w;
            if (longSide == W)
                split = node->SplitAcross(shortSide);
            else if (longSide == H)
                split = node->SplitDown(shortSide);
            else if (W > longSide && W * 6 / 10 < longSide)
                split = node->SplitDown(longSide);
            else if (H > longSide && H * 6 / 10 < longSide)
                split = node->SplitAcross(longSide);
            else
                split = W >= H ? node->SplitDown(longSide) : node->SplitAcross(longSide);
        }
        if (!split)
            return nullptr;
        node = node->m_first.get();
    }
}

void TAtlasPackNode::CollectImages(std::vector<TImageInfo*>& out) const
{
    if (m_image)
        out.push_back(m_image);
    if (m_first)
        m_first->CollectImages(out);
    if (m_second)
        m_second->CollectImages(out);
}

bool CompareImageInfoSize(const TImageInfo* a, const TImageInfo* b)
{
    const SortKey ka = KeyOf(*a);
    const SortKey kb = KeyOf(*b);
    return ka.primary < kb.primary || (ka.primary == kb.primary && ka.secondary < kb.secondary);
}

int PackAtlasImages(const TRect& page, std::vector<TImageInfo*>& images)
{
    TAtlasPackNode root(page);
    std::vector<TImageInfo*> sorted = images;
    std::sort(sorted.begin(), sorted.end(), CompareImageInfoSize);

    std::vector<TImageInfo*> leftovers;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (!root.Insert(*it))
            leftovers.push_back(*it);
    }

    images.clear();
    root.CollectImages(images);
    const int placed = static_cast<int>(images.size());
    images.insert(images.end(), leftovers.begin(), leftovers.end());
    return placed;
}

} // namespace QL50

#include "core/renderer/atlas_pack_node.h"

#include <algorithm>
#include <climits>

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

TAtlasPackTree::TAtlasPackTree(const TRect& page)
{
    Reset(page);
}

void TAtlasPackTree::Reset(const TRect& page)
{
    m_nodes.clear();
    m_nodes.emplace_back();
    Open(0, page);
    m_opened.clear();
    CollectOpen(0);
    m_open.assign(m_opened.begin(), m_opened.end());
    m_keys.assign(1, KeyOf(m_open[0]));
    m_shortestLongSide = m_shortestShortSide = 0;
}

void TAtlasPackTree::Open(int32_t index, const TRect& rect)
{
    TAtlasPackNode& node = m_nodes[size_t(index)];
    node.rect = rect;
    node.state = TState::kFree;
    node.first = -1;
}

void TAtlasPackTree::Close(int32_t index)
{
    m_nodes[size_t(index)].state = TState::kClosed;
}

void TAtlasPackTree::Take(int32_t index, TImageInfo* image, bool rotated)
{
    TAtlasPackNode& node = m_nodes[size_t(index)];
    node.state = TState::kTaken;
    node.image = image;
    image->rect = node.rect;
    // An exact fit leaves the flag as it is.
    if (rotated)
        image->rotated = true;
}

bool TAtlasPackTree::ShrinkAlong(size_t& i, const TInsert& insert)
{
    // The image is too broad for the leaf but no longer than it: the leaf is
    // cut across its long side at the image's long side, the image fails
    // in the first piece and never reaches the second. When nothing to come
    // could use the second piece, the leaf only becomes the first.
    TOpenLeaf& leaf = m_open[i];
    const int32_t node = leaf.node;
    if (IsOfNoUse(leaf.width, leaf.height) ||
        !IsOfNoUse(leaf.longSide - insert.longSide - 1, leaf.shortSide)) {
        return false;
    }
    if (leaf.width >= leaf.height) {
        leaf.rect.right = leaf.rect.left + static_cast<int>(insert.longSide);
        leaf.width = insert.longSide;
    } else {
        leaf.rect.bottom = leaf.rect.top + static_cast<int>(insert.longSide);
        leaf.height = insert.longSide;
    }
    leaf.longSide = insert.longSide;
    if (IsOfNoUse(leaf.longSide, leaf.shortSide)) {
        Close(node);
        m_open.erase(m_open.begin() + std::ptrdiff_t(i));
        m_keys.erase(m_keys.begin() + std::ptrdiff_t(i));
        return true;
    }
    m_keys[i] = KeyOf(leaf);
    ++i;
    return true;
}

uint64_t TAtlasPackTree::KeyOf(const TOpenLeaf& leaf)
{
    return uint64_t(leaf.longSide) << 32 | leaf.shortSide;
}

void TAtlasPackTree::CollectOpen(int32_t index)
{
    const TAtlasPackNode& node = m_nodes[size_t(index)];
    if (node.state == TState::kSplit) {
        const int32_t first = node.first;
        CollectOpen(first);
        CollectOpen(first + 1);
    } else if (node.state == TState::kFree) {
        const unsigned W = Width(node.rect);
        const unsigned H = Height(node.rect);
        m_opened.push_back({index, node.rect, W, H, std::max(W, H), std::min(W, H)});
    }
}

bool TAtlasPackTree::Insert(TImageInfo* image)
{
    TInsert insert;
    insert.image = image;
    insert.w = Width(image->rect);
    insert.h = Height(image->rect);
    insert.longSide = std::max(insert.w, insert.h);
    insert.shortSide = insert.w >= insert.h ? insert.h : insert.w;
    insert.mayNotRotate = image->mayNotRotate;

    // A walk of the tree reaches the open leaves in this order; it passes
    // the others without a change: taken ones fail, closed ones could only
    // be cut where nothing will ever go, and an image fails the fit test of
    // a leaf smaller than it either way before anything is cut there.
    const uint64_t key = uint64_t(insert.longSide) << 32 | insert.shortSide;
    for (size_t i = 0; i < m_open.size();) {
        const TOpenLeaf& leaf = m_open[i];
        if (insert.mayNotRotate) {
            if (insert.w > leaf.width || insert.h > leaf.height) {
                ++i;
                continue;
            }
        } else {
            // A leaf whose long side is the image's fails it when the image
            // fits it neither way: the cut it asks for is too wide. So the
            // leaf is touched when its sides come after the image's in the
            // sort order.
            const uint64_t* keys = m_keys.data();
            const size_t count = m_keys.size();
            // Eight at a time, which the compiler turns into a few wide
            // comparisons; most leaves are passed.
            while (i + 8 <= count) {
                bool any = false;
                for (size_t k = 0; k < 8; ++k)
                    any |= keys[i + k] >= key;
                if (any)
                    break;
                i += 8;
            }
            while (i < count && keys[i] < key)
                ++i;
            if (i == count)
                break;
        }
        const int32_t node = m_open[i].node;
        if (!insert.mayNotRotate && insert.shortSide > m_open[i].shortSide && ShrinkAlong(i, insert))
            continue;
        m_nodes[size_t(node)].rect = m_open[i].rect;
        const bool placed = InsertAtLeaf(node, insert);
        // The leaf gives way to what is open below it now, in order; the
        // walk does not go on into those with this image.
        m_opened.clear();
        CollectOpen(node);
        const size_t opened = m_opened.size();
        if (opened == 1) {
            m_open[i] = m_opened[0];
            m_keys[i] = KeyOf(m_opened[0]);
        } else {
            m_open.erase(m_open.begin() + std::ptrdiff_t(i));
            m_open.insert(m_open.begin() + std::ptrdiff_t(i), m_opened.begin(), m_opened.end());
            m_keys.erase(m_keys.begin() + std::ptrdiff_t(i));
            m_keys.insert(m_keys.begin() + std::ptrdiff_t(i), opened, 0);
            for (size_t k = 0; k < opened; ++k)
                m_keys[i + k] = KeyOf(m_opened[k]);
        }
        if (placed)
            return true;
        i += opened;
    }
    return false;
}

bool TAtlasPackTree::InsertAtLeaf(int32_t index, const TInsert& insert)
{
    const unsigned w = insert.w;
    const unsigned h = insert.h;
    const unsigned longSide = insert.longSide;
    const unsigned shortSide = insert.shortSide;
    for (;;) {
        const TRect rect = m_nodes[size_t(index)].rect;
        const unsigned W = Width(rect);
        const unsigned H = Height(rect);
        if (insert.mayNotRotate) {
            if (w > W || h > H)
                return false;
        } else if (longSide > W && longSide > H) {
            return false;
        }

        if (w == W && h == H) {
            Take(index, insert.image, false);
            return true;
        }
        // An image that may turn but fits neither way still cuts the leaf
        // below; when nothing to come could use the pieces, the leaf closes
        // instead.
        const bool fits = insert.mayNotRotate || (longSide <= std::max(W, H) && shortSide <= std::min(W, H));
        if (!fits && IsOfNoUse(W, H)) {
            Close(index);
            return false;
        }

        unsigned size = 0;
        bool across = false;
        if (insert.mayNotRotate) {
            // The fit test above guarantees W >= w and H >= h.
            across = W - w <= H - h;
            size = across ? h : w;
        } else if (w == H && h == W) {
            Take(index, insert.image, true);
            return true;
        } else if (longSide == W) {
            across = true;
            size = shortSide;
        } else if (longSide == H) {
            size = shortSide;
        } else if (W > longSide && W * 6 / 10 < longSide) {
            size = longSide;
        } else if (H > longSide && H * 6 / 10 < longSide) {
            across = true;
            size = longSide;
        } else {
            across = W < H;
            size = longSide;
        }
        if (size > (across ? H : W))
            return false;

        TRect first = rect;
        TRect second = rect;
        const int cut = (across ? rect.top : rect.left) + static_cast<int>(size);
        if (across) {
            first.bottom = cut;
            second.top = cut + 1;
        } else {
            first.right = cut;
            second.left = cut + 1;
        }
        // The image goes on into the first half and never reaches the second
        // one, which only the images to come may use.
        if (IsOfNoUse(Width(second), Height(second))) {
            Open(index, first);
            continue;
        }
        const int32_t child = static_cast<int32_t>(m_nodes.size());
        m_nodes.emplace_back();
        m_nodes.emplace_back();
        Open(child, first);
        Open(child + 1, second);
        TAtlasPackNode& node = m_nodes[size_t(index)];
        node.state = TState::kSplit;
        node.first = child;
        const bool placed = InsertAtLeaf(child, insert);
        if (!placed && m_nodes[size_t(child)].state == TState::kClosed) {
            // Only the second half is left of any use: the node becomes it.
            Open(index, second);
            m_nodes.resize(size_t(child));
            return false;
        }
        return placed;
    }
}

void TAtlasPackTree::CollectImages(std::vector<TImageInfo*>& out) const
{
    std::vector<int32_t> stack{0};
    while (!stack.empty()) {
        const TAtlasPackNode& node = m_nodes[size_t(stack.back())];
        stack.pop_back();
        if (node.image)
            out.push_back(node.image);
        if (node.state == TState::kSplit) {
            stack.push_back(node.first + 1);
            stack.push_back(node.first);
        }
    }
}

bool CompareImageInfoSize(const TImageInfo* a, const TImageInfo* b)
{
    const SortKey ka = KeyOf(*a);
    const SortKey kb = KeyOf(*b);
    return ka.primary < kb.primary || (ka.primary == kb.primary && ka.secondary < kb.secondary);
}

int PackAtlasImages(const TRect& page, std::vector<TImageInfo*>& images)
{
    // The keys are worked out once rather than at every comparison. The
    // sort compares them exactly as CompareImageInfoSize does, so images
    // with equal keys come out in the order sorting the list itself gives.
    struct TKeyed
    {
        uint64_t key;
        TImageInfo* image;
    };
    struct TToCome
    {
        unsigned longSide;
        unsigned shortSide;
    };
    thread_local std::vector<TKeyed> sorted;
    thread_local std::vector<TToCome> toCome;
    thread_local TAtlasPackTree tree(page);

    sorted.clear();
    for (TImageInfo* image : images) {
        const SortKey key = KeyOf(*image);
        sorted.push_back({uint64_t(key.primary) << 32 | key.secondary, image});
    }
    std::sort(sorted.begin(), sorted.end(), [](const TKeyed& a, const TKeyed& b) { return a.key < b.key; });

    // Images go in from the end of the sorted list, so the images to come
    // after the one at i are those before it.
    toCome.assign(sorted.size(), {UINT_MAX, UINT_MAX});
    for (size_t i = 1; i < sorted.size(); ++i) {
        const unsigned w = Width(sorted[i - 1].image->rect);
        const unsigned h = Height(sorted[i - 1].image->rect);
        toCome[i].longSide = std::min(toCome[i - 1].longSide, std::max(w, h));
        toCome[i].shortSide = std::min(toCome[i - 1].shortSide, std::min(w, h));
    }

    tree.Reset(page);
    std::vector<TImageInfo*> leftovers;
    for (size_t i = sorted.size(); i-- > 0;) {
        tree.SetImagesToCome(toCome[i].longSide, toCome[i].shortSide);
        if (!tree.Insert(sorted[i].image))
            leftovers.push_back(sorted[i].image);
    }

    images.clear();
    tree.CollectImages(images);
    const int placed = static_cast<int>(images.size());
    images.insert(images.end(), leftovers.begin(), leftovers.end());
    return placed;
}

} // namespace QL50

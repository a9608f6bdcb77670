#pragma once

#include "core/platform/class_id.h"
#include "core/platform/rect.h"
#include "core/platform/vec.h"
#include "core/platform/vn_list.h"
#include "core/renderer/draw_parameters.h"

#include <memory>

namespace QL50 {

class TTexture;

// A retained drawable: a texture with its own draw parameters and an ordered
// list of child sprites, each placed by the parameters of its parent. The
// same tree answers bounds and pixel-exact hit tests. Sprites live in shared
// pointers (their owner's and their parent's children list).
//
// Children with a negative order are drawn behind their parent, the others
// in front of it; the list is not sorted on insertion, so callers call
// SortChildren after adding children or changing orders.
class TSprite : public std::enable_shared_from_this<TSprite>
{
public:
    // The largest depth: every level of the tree.
    static constexpr int kAllLevels = -1;

    // Sprites are always made this way, so that they can hand out shared
    // pointers to themselves.
    static std::shared_ptr<TSprite> Create(int order, std::shared_ptr<TTexture> texture = nullptr);
    static TClassId GetClassId();
    // The number of sprites alive (also published as the engine setting
    // "current_sprite_count").
    static int GetCount();

    virtual ~TSprite();

    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsClass(TClassId id) const;
    // Draws the tree under the parent's parameters: depth 0 draws the sprite
    // alone, each level down lowers it by one, a negative depth reaches
    // every level. A hidden sprite draws nothing.
    virtual void DrawTree(const TDrawParams& parent, int depth);
    // False when the sprite is not a child.
    virtual bool RemoveChild(const std::shared_ptr<TSprite>& child);
    // The bounds of the drawn quads of the tree (hidden ones included); an
    // empty rectangle that contains no point when there is nothing.
    virtual TRect& GetBounds(TRect& out, const TDrawParams& parent, int depth);
    // Whether the point hits the tree: within the bounds and, for a
    // threshold of 0 or more, over a drawn pixel whose alpha reaches it.
    virtual bool HitTest(const TPoint& point, const TDrawParams& parent, int alphaThreshold, int depth);
    virtual void SetTexture(std::shared_ptr<TTexture> texture);
    // Stable, by order.
    virtual bool SortChildren();
    virtual void DrawSelf(const TDrawParams& params);

    std::shared_ptr<TTexture> GetTexture() const { return m_texture; }
    // The sprite's own parameters, which owners set directly.
    TDrawParams& GetParams() { return m_params; }
    const TDrawParams& GetParams() const { return m_params; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    int GetOrder() const { return m_order; }
    void SetOrder(int order) { m_order = order; }
    TSprite* GetParent() const { return m_parent; }
    TVnLinkList<std::shared_ptr<TSprite>>& GetChildren() { return m_children; }

    // Appends the child and links it to this sprite; a child of another
    // sprite leaves it first.
    void AddChild(const std::shared_ptr<TSprite>& child);
    void RemoveAllChildren();

protected:
    explicit TSprite(int order);

private:
    static void PublishCount();

    TSprite* m_parent = nullptr;
    bool m_visible = true;
    int m_order;
    std::shared_ptr<TTexture> m_texture;
    TDrawParams m_params;
    TVnLinkList<std::shared_ptr<TSprite>> m_children;
};

} // namespace QL50

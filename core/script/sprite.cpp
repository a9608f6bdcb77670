#include "core/script/sprite.h"

#include "core/platform/format.h"
#include "core/platform/settings.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/texture_drawing.h"

#include <algorithm>
#include <vector>

namespace QL50 {

namespace {

int g_spriteCount = 0;
// The 4 x 4 render target of the pixel hit test, shared by all sprites
// while any exists.
std::shared_ptr<TTexture> g_hitTarget;

constexpr int kHitTargetSize = 4;
constexpr int kHitBlendMode = 6; // accumulates destination alpha
// Set while a hit test draws its tree (main thread only).
bool g_hitTesting = false;

const TRect kNoBounds(10000000, 10000000, -10000000, -10000000);

} // namespace

std::shared_ptr<TSprite> TSprite::Create(int order, std::shared_ptr<TTexture> texture)
{
    std::shared_ptr<TSprite> sprite(new TSprite(order));
    if (texture) {
        sprite->SetTexture(std::move(texture));
    }
    return sprite;
}

TClassId TSprite::GetClassId()
{
    return reinterpret_cast<TClassId>(&TSprite::GetClassId);
}

int TSprite::GetCount()
{
    return g_spriteCount;
}

void TSprite::PublishCount()
{
    SetSetting("current_sprite_count", Format("%d", g_spriteCount));
}

TSprite::TSprite(int order) : m_order(order)
{
    ++g_spriteCount;
    PublishCount();
}

TSprite::~TSprite()
{
    RemoveAllChildren();
    if (--g_spriteCount == 0) {
        g_hitTarget.reset();
    }
    PublishCount();
}

const char* TSprite::GetClassName() const
{
    return "TSprite";
}

bool TSprite::IsKindOf(TClassId id) const
{
    return id == GetClassId();
}

bool TSprite::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TSprite::DrawTree(const TDrawParams& parent, int depth)
{
    if (!m_visible) {
        return;
    }
    // Most sprites are leaves drawn under neutral parameters, thousands a
    // frame: their own parameters stand as they are.
    if (!g_hitTesting && (depth == 0 || m_children.IsEmpty()) && parent.IsNeutralParent()) {
        DrawSelf(m_params);
        return;
    }
    TDrawParams params = m_params.Concatenate(parent);
    // The hit test reads the alpha the tree leaves in its pixel: a blend mode
    // of a sprite's own would blend it away.
    if (g_hitTesting) {
        params.blendMode = kHitBlendMode;
    }
    // Most sprites are leaves, drawn thousands of times a frame: the list's
    // iterators live on the heap, so a leaf skips the walk. A child added
    // while the sprite draws itself waits for the next frame either way.
    if (depth == 0 || m_children.IsEmpty()) {
        DrawSelf(params);
        return;
    }
    // Each child is taken before the walk moves on, so that drawing it may
    // detach it.
    TVnList<std::shared_ptr<TSprite>>::TIterator it = m_children.Begin();
    while (it != m_children.End() && (*it)->m_order < 0) {
        std::shared_ptr<TSprite> child = *it++;
        child->DrawTree(params, depth - 1);
    }
    DrawSelf(params);
    while (it != m_children.End()) {
        std::shared_ptr<TSprite> child = *it++;
        child->DrawTree(params, depth - 1);
    }
}

bool TSprite::RemoveChild(const std::shared_ptr<TSprite>& child)
{
    for (TVnList<std::shared_ptr<TSprite>>::TIterator it = m_children.Begin(); it != m_children.End(); ++it) {
        if (*it == child) {
            child->m_parent = nullptr;
            m_children.Erase(it);
            return true;
        }
    }
    return false;
}

TRect& TSprite::GetBounds(TRect& out, const TDrawParams& parent, int depth)
{
    const TDrawParams params = m_params.Concatenate(parent);
    if (!m_texture) {
        out = kNoBounds;
    } else {
        TVec2 corners[4];
        ComputeTextureQuad(*m_texture, params, corners);
        float left = corners[0].x, top = corners[0].y, right = corners[0].x, bottom = corners[0].y;
        for (const TVec2& c : corners) {
            left = std::min(left, c.x);
            top = std::min(top, c.y);
            right = std::max(right, c.x);
            bottom = std::max(bottom, c.y);
        }
        out = TRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                    static_cast<int>(bottom));
    }
    if (depth != 0) {
        for (TVnList<std::shared_ptr<TSprite>>::TIterator it = m_children.Begin(); it != m_children.End();
             ++it) {
            TRect child;
            (*it)->GetBounds(child, params, depth - 1);
            out = TRect::Union(out, child);
        }
    }
    return out;
}

bool TSprite::HitTest(const TPoint& point, const TDrawParams& parent, int alphaThreshold, int depth)
{
    if (!m_visible) {
        return false;
    }
    TRect bounds;
    if (!GetBounds(bounds, parent, depth).Contains(point)) {
        return false;
    }
    if (alphaThreshold < 0) {
        return true;
    }
    TTextureDrawing* drawing = GetTextureDrawing();
    if (drawing == nullptr) {
        return false;
    }
    if (!g_hitTarget) {
        g_hitTarget = drawing->CreateRenderTarget(kHitTargetSize, kHitTargetSize);
        if (!g_hitTarget) {
            return false;
        }
    }
    // The tree is drawn shifted so that the point lands on pixel (1, 1).
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr || !renderer->BeginRenderTarget(g_hitTarget)) {
        return false;
    }
    const TRect pixel(1, 1, 2, 2);
    const TColor clear(0.0f, 0.0f, 0.0f, 0.0f);
    renderer->FillRect(&pixel, &clear);
    const bool in2d = renderer->Begin2d();
    TDrawParams shifted = parent;
    shifted.SetTranslation(shifted.GetTranslation() -
                           TVec2(static_cast<float>(point.x - 1), static_cast<float>(point.y - 1)));
    shifted.blendMode = kHitBlendMode;
    g_hitTesting = true;
    DrawTree(shifted, depth);
    g_hitTesting = false;
    if (in2d) {
        renderer->End2d();
    }
    renderer->EndRenderTarget();
    uint8_t alpha = 0;
    return drawing->ReadAlpha(*g_hitTarget, 1, 1, &alpha) && alpha >= alphaThreshold;
}

void TSprite::SetTexture(std::shared_ptr<TTexture> texture)
{
    m_texture = std::move(texture);
}

bool TSprite::SortChildren()
{
    std::vector<std::shared_ptr<TSprite>> sorted;
    for (TVnList<std::shared_ptr<TSprite>>::TIterator it = m_children.Begin(); it != m_children.End(); ++it) {
        sorted.push_back(*it);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::shared_ptr<TSprite>& a, const std::shared_ptr<TSprite>& b) {
                         return a->m_order < b->m_order;
                     });
    m_children.Clear();
    for (const std::shared_ptr<TSprite>& child : sorted) {
        m_children.PushBack(child);
    }
    return true;
}

void TSprite::DrawSelf(const TDrawParams& params)
{
    if (m_texture) {
        DrawTexture(*m_texture, params);
    }
}

void TSprite::AddChild(const std::shared_ptr<TSprite>& child)
{
    std::shared_ptr<TSprite> kept = child;
    if (kept->m_parent != nullptr) {
        kept->m_parent->RemoveChild(kept);
    }
    kept->m_parent = this;
    m_children.PushBack(kept);
}

void TSprite::RemoveAllChildren()
{
    for (TVnList<std::shared_ptr<TSprite>>::TIterator it = m_children.Begin(); it != m_children.End(); ++it) {
        (*it)->m_parent = nullptr;
    }
    m_children.Clear();
}

} // namespace QL50

#pragma once

#include "core/script/window.h"

#include <memory>

namespace QL50 {

class TImage;
class TTexture;
struct TLitVertex;

// The window through which the user picks a value from 0 to 1 by dragging a
// thumb along a rail. The rail is drawn in three segments (two end caps and a
// stretched middle), upright in a vertical slider and turned on its side in a
// horizontal one; the thumb is a child image with a normal and a rollover
// picture. The slider only reports: value changes, the end of a drag and
// presses beside the thumb go to its parent as messages, handed over at once
// (not queued), so the parent sees every step of a drag in order.
class TSlider : public TWindow
{
public:
    static TWindow* Create();
    static TClassId GetClassId();

    TSlider();
    ~TSlider() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // Clamped to [0, 1]; unless silent the parent hears of it.
    void SetValue(float value, bool silent);
    float GetValue() const { return m_value; }
    void PositionThumb();
    void SetRails(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                  std::shared_ptr<TTexture> bottom);
    void SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover);
    void UpdateSize();

    bool IsHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool IsDragging() const { return m_dragging; }
    TImage* GetThumb() const { return m_thumb; }
    int GetCrossSize() const { return m_crossSize; }
    void SetCrossOffset(int offset) { m_crossOffset = offset; }
    void SetScale(float scale) { m_scale = scale; }

    // The quad of one rail segment at the offset along the slider, as six
    // vertices of two triangles; the segment's length (0 without a texture,
    // which leaves the vertices alone).
    int BuildRailQuad(const std::shared_ptr<TTexture>& texture, int offset, TLitVertex vertices[6],
                      bool stretch);

private:
    // Along the slider's axis: its length, the thumb's and what the thumb
    // can travel (never negative).
    int GetLength() const;
    int GetTravel() const;
    TRect GetThumbRect() const;
    void ShowThumb(bool rollover);
    void Send(int type);

    bool m_dragging = false;
    bool m_initialised = false;
    TImage* m_thumb;
    std::shared_ptr<TTexture> m_thumbNormal;
    std::shared_ptr<TTexture> m_thumbRollover;
    std::shared_ptr<TTexture> m_railTop;
    std::shared_ptr<TTexture> m_railMiddle;
    std::shared_ptr<TTexture> m_railBottom;
    float m_value = 0.0f;
    float m_scale = 1.0f;
    int m_crossOffset = 0;
    int m_crossSize = 0;
    TPoint m_grab;
    bool m_horizontal = false;
};

} // namespace QL50

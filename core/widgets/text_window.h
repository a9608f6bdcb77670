#pragma once

#include "core/platform/color.h"
#include "core/script/window.h"

#include <memory>

namespace QL50 {

class TTextGraphic;

// The window that shows a piece of marked-up text, laid out once for its
// box. Its label is a key of the string table unless it is written literally
// ("#" followed by the text) or is a number. Links in the text act like the
// buttons of the same name in the dialog: a hovered link is highlighted and
// a click on it presses the button. Buttons show their captions through a
// child text window named "label".
class TText : public TWindow
{
public:
    static TWindow* Create();
    static TClassId GetClassId();

    explicit TText(bool tagged);
    ~TText() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    // 0 shows the text from its first line, 1 its end.
    void SetScrollPosition(float fraction, int unit) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    virtual void SetLabel(const str& text);
    virtual str GetLabel() const;

    // False for an empty box; otherwise the window takes the box's size.
    bool CreateGraphic(const str& text, int width, int height, int flags, const str& fontName, int fontSize,
                       const TColor* colour);
    void SetRotation(float degrees, int centreX, int centreY);

    TTextGraphic* GetGraphic() const { return m_graphic.get(); }
    void SetScale(float scale) { m_scale = scale; }
    void SetAlpha(float alpha) { m_alpha = alpha; }

    // The label a text window shows for the label written in its table:
    // literal, numeric or looked up in the string table while the window
    // script's label switch is on.
    static str ResolveLabel(const str& label);

private:
    std::unique_ptr<TTextGraphic> m_graphic;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    float m_scrollBias = 0.5f;
    str m_pressedLink;
};

// The window as a text window (text edits included) when it is one, else
// null.
TText* AsText(TWindow* window);

} // namespace QL50

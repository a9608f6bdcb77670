#pragma once

#include "core/platform/color.h"
#include "core/script/modal_window.h"

namespace QL50 {

// The root of the window tree: a modal window over the whole game area that
// lies at the bottom of the modal stack for the whole run and clears the
// frame before anything else is drawn. It counts as a full-screen opaque
// layer.
class TScreen : public TModalWindow
{
public:
    static TClassId GetClassId();

    TScreen();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    // Clears the viewport and draws the window manager's screen texture.
    void Draw() override;

    void SetClearColour(const TColor& colour) { m_clearColour = colour; }
    void SetAlwaysClear(bool always) { m_alwaysClear = always; }
    void SetNeverClear(bool never) { m_neverClear = never; }

private:
    bool m_alwaysClear = true;
    bool m_neverClear = false;
    TColor m_clearColour{0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace QL50

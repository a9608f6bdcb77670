#include "core/widgets/text_window.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/string_table.h"
#include "core/renderer/renderer.h"
#include "core/script/button_interface.h"
#include "core/script/lua_table.h"
#include "core/script/modal_window.h"
#include "core/script/window_manager.h"
#include "core/script/window_style.h"
#include "core/text/text_graphic.h"

#include <cstring>

namespace QL50 {

namespace {

void InvalidateWindows()
{
    if (TWindowManager* manager = GetWindowManager()) {
        manager->Invalidate();
    }
}

bool IsNumberText(const char* text)
{
    return text[0] != '\0' && std::strspn(text, "0123456789.") == std::strlen(text);
}

} // namespace

TWindow* TText::Create()
{
    return new TText(false);
}

TClassId TText::GetClassId()
{
    return reinterpret_cast<TClassId>(&TText::Create);
}

TText::TText(bool tagged)
{
    if (tagged) {
        AddConstructionFlags(kTagged);
    }
}

TText::~TText() = default;

const char* TText::GetClassName() const
{
    return "TText";
}

bool TText::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool TText::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

str TText::ResolveLabel(const str& label)
{
    TWindowManager* manager = GetWindowManager();
    bool lookUp = false;
    if (manager != nullptr) {
        lookUp = manager->SetScriptFlag(true);
        manager->SetScriptFlag(lookUp);
    }
    if (!lookUp || label.IsEmpty()) {
        return label;
    }
    const char* text = label.c_str();
    if (text[0] == '#') {
        return str(text + 1);
    }
    if (IsNumberText(text)) {
        return label;
    }
    TPlatform* platform = TPlatform::Instance();
    StringTable* strings = platform != nullptr ? platform->GetStringTable() : nullptr;
    return strings != nullptr ? strings->GetString(label) : label;
}

void TText::Init(const TWindowStyle& style)
{
    const str name = style.GetString("name", str(""));
    str label = style.GetString("label", str(""));

    str fontName(TTextGraphic::kDefaultFontName);
    int fontSize = 16;
    TColor colour(0.0f, 1.0f, 0.0f, 1.0f);
    if (std::unique_ptr<TLuaTable> font = style.GetTable("font")) {
        fontName = font->GetStringAt(1, fontName);
        fontSize = static_cast<int>(font->GetNumberAt(2, fontSize));
        colour = font->GetColorAt(3, colour);
    }
    if (fontSize == 0) {
        fontSize = 12;
    }

    label = ResolveLabel(label);

    const int defaultFlags = style.GetInt("defflags", 0);
    const int flags = style.GetInt("flags", defaultFlags);
    const int padding = style.GetInt("padding", 0);
    const float rotation = static_cast<float>(style.GetNumber("rotation", 0.0));
    int originX = style.GetInt("rotationOriginX", 0);
    int originY = style.GetInt("rotationOriginY", 0);
    const int rotationAlign = style.GetInt("rotationAlign", 0);

    TWindow::Init(style);

    if (GetWidth() == 0 || GetHeight() == 0) {
        LogLine(Format("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", name,
                       label));
        return;
    }
    CreateGraphic(label, GetWidth(), GetHeight(), flags, fontName, fontSize, &colour);
    if (m_graphic) {
        m_graphic->SetLineSpacing(padding);
    }

    if (rotation != 0.0f) {
        TWindow* parent = GetParent();
        int width = GetWidth();
        int height = GetHeight();
        AlignAxis(originX, width, parent != nullptr ? parent->GetWidth() : 0, parent != nullptr,
                  (rotationAlign & 1) != 0, (rotationAlign & 2) != 0);
        AlignAxis(originY, height, parent != nullptr ? parent->GetHeight() : 0, parent != nullptr,
                  (rotationAlign & 4) != 0, (rotationAlign & 8) != 0);
        SetRotation(rotation, -originX, -originY);
    }
}

bool TText::CreateGraphic(const str& text, int width, int height, int flags, const str& fontName,
                          int fontSize, const TColor* colour)
{
    if (width == 0 || height == 0) {
        return false;
    }
    m_graphic = TTextGraphic::Create(text, width, height, flags, fontName, fontSize, colour);
    SetSize(width, height);
    SetLabel(text);
    return true;
}

void TText::SetRotation(float degrees, int centreX, int centreY)
{
    if (m_graphic) {
        m_graphic->SetRotation(degrees, centreX, centreY);
    }
}

void TText::Draw()
{
    if (!m_graphic) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr) {
        return;
    }
    const bool began = renderer->Begin2d();
    m_graphic->Draw(TVec2(0.0f, 0.0f), GetHeight(), m_scale, m_alpha, nullptr);
    if (began) {
        renderer->End2d();
    }
}

void TText::SetScrollPosition(float fraction, int)
{
    if (!m_graphic) {
        return;
    }
    const float value =
        (m_scrollBias + static_cast<float>(m_graphic->GetFirstLineToShowAtEnd(m_scale))) * fraction;
    if (value != static_cast<float>(m_graphic->GetLineCount())) {
        m_graphic->SetScroll(value);
        InvalidateWindows();
    }
}

bool TText::OnMouseDown(const TPoint& point)
{
    if (!m_graphic) {
        return false;
    }
    m_pressedLink = m_graphic->GetHotspotAt(point);
    return !m_pressedLink.IsEmpty();
}

bool TText::OnMouseUp(const TPoint& point)
{
    if (m_pressedLink.IsEmpty()) {
        return false;
    }
    const str link = m_pressedLink;
    m_pressedLink = str();
    if (m_graphic && m_graphic->GetHotspotAt(point) == link) {
        TModalWindow* modal = GetModalParent();
        TWindow* target = modal != nullptr ? modal->FindChild(link, -1) : nullptr;
        if (target == nullptr) {
            LogLine(Format("ERROR: Command window %s not found", link));
        } else if (TButtonInterface* button = AsButton(target)) {
            button->Press();
        } else {
            LogLine(Format("ERROR: Command window %s not a derived class of TButton", link));
        }
    }
    return true;
}

bool TText::OnMouseMove(const TPoint& point)
{
    if (!m_graphic) {
        return false;
    }
    const bool changed = m_graphic->UpdateHotspot(&point);
    InvalidateWindows();
    // The window stays hovered while a link is lit, so that leaving it
    // clears the highlight even when the last move changed nothing.
    SetHover(!m_graphic->GetHotspot().IsEmpty());
    return changed;
}

bool TText::OnMouseLeave()
{
    if (m_graphic) {
        m_graphic->UpdateHotspot(nullptr);
        InvalidateWindows();
    }
    SetHover(false);
    return true;
}

void TText::SetLabel(const str& text)
{
    if (!m_graphic || text == m_graphic->GetText()) {
        return;
    }
    if (!m_graphic->GetText().IsEmpty()) {
        InvalidateWindows();
    }
    m_graphic->SetText(text);
}

str TText::GetLabel() const
{
    return m_graphic ? m_graphic->GetText() : str();
}

TText* AsText(TWindow* window)
{
    return window != nullptr && window->IsKindOf(TText::GetClassId()) ? static_cast<TText*>(window) : nullptr;
}

} // namespace QL50

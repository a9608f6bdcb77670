#pragma once

#include "core/platform/str.h"
#include "core/script/window.h"

namespace QL50 {

// The cross-sell panel: a window whose children a window script lays out
// under fixed names ("descrip1", "xsellbutton1", ..., "gamesite",
// "centertext1"), filled from an XML file that describes other games: a
// description and a link per game, a link to the games site and two lines of
// centred text. Scripts create it as "ZIzarWindow", fill it with the Lua
// function "SetupZIzar" and open its links with "LaunchGameLink" (0 the site,
// 1 to 7 a game). Both functions act on the panel made last while it lives.
class TXSellWindow : public TWindow
{
public:
    static constexpr int kGameCount = 7;

    using TUrlOpener = bool (*)(const str& url);

    static TWindow* Create();
    static TClassId GetClassId();

    TXSellWindow();
    ~TXSellWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    void Init(const TWindowStyle& style) override;

    // Reads the description file and fills, hides and centres the children.
    void SetupZIzar();
    // 0 opens the site link, 1 to 7 a game's link; other numbers nothing.
    void LaunchGameLink(int number);

    const str& GetGameLink(int number) const { return m_gameLinks[number - 1]; }
    const str& GetSiteLink() const { return m_siteLink; }
    const str& GetDescriptionPath() const { return m_path; }
    void SetDescriptionPath(const str& path) { m_path = path; }

    // Where links open; the platform's opener unless a test replaces it
    // (null restores it).
    static void SetUrlOpener(TUrlOpener opener);
    // The link colour spliced into the panel's markup: six hexadecimal
    // digits, anything else gives the default.
    static str LinkColour(const char* colour);

private:
    void BindScriptFunctions();
    void UnbindScriptFunctions();
    void Hide(const str& name);

    str m_gameLinks[kGameCount];
    str m_siteLink;
    str m_path;
    bool m_autoExpand = false;
};

} // namespace QL50

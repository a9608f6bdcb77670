/*
 * Fills a panel of links to other games from an XML file and opens those links on request.
 * Constructing a panel binds two Lua globals to its serial number; a script then calls the setup
 * function, which stores the links and fills, hides and centres the children, and later the launch
 * function, which passes a stored link to the URL opener. Setup has to run before launching, as
 * the links are empty until then. The map of live panels and the opener are shared by all panels.
 */
#include "core/widgets/cross_sell_window.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/xml_file.h"
#include "core/script/lua_value.h"
#include "core/script/window_manager.h"
#include "core/script/window_style.h"
#include "core/widgets/text_window.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>

namespace QL50 {

namespace {

const char* const kDefaultPath = "zizar/zizar.xml";
const char* const kDefaultLinkColour = "003cff";
const char* const kSetupName = "SetupZIzar";
const char* const kLaunchName = "LaunchGameLink";

// Never null: SetUrlOpener puts the platform's opener in place of null, so LaunchGameLink can call
// it without a check.
TXSellWindow::TUrlOpener g_urlOpener = &TPlatform::OpenURL;

// The panels alive, by serial number: the Lua functions carry the number of
// the panel they were made for, never its address, and find nothing once it
// is gone.
std::map<int, TXSellWindow*>& LivePanels()
{
    static std::map<int, TXSellWindow*> panels;
    return panels;
}

TXSellWindow* PanelOf(lua_State* L, const char* function)
{
    // The serial travels as the closure's first upvalue, put there by BindGlobal. A script may
    // keep the function after the panel is deleted; the lookup then fails and the call ends in a
    // warning instead of touching freed memory.
    const int serial = static_cast<int>(lua_tonumber(L, lua_upvalueindex(1)));
    const auto found = LivePanels().find(serial);
    if (found == LivePanels().end()) {
        LogLine(Format("WARNING (#window): %s: its cross-sell window is gone", function));
        return nullptr;
    }
    return found->second;
}

int SetupThunk(lua_State* L)
{
    if (TXSellWindow* panel = PanelOf(L, kSetupName)) {
        panel->SetupZIzar();
    }
    return 0;
}

int LaunchThunk(lua_State* L)
{
    if (TXSellWindow* panel = PanelOf(L, kLaunchName)) {
        panel->LaunchGameLink(LuaToInt(L, 1));
    }
    return 0;
}

// Gives null when there is no window manager or it has no script interface. Binding and unbinding
// are then skipped, so a panel can be made and destroyed without a script.
lua_State* ScriptState()
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptInterface* script = manager != nullptr ? manager->GetScript() : nullptr;
    return script != nullptr ? script->GetState() : nullptr;
}

void BindGlobal(lua_State* L, const char* name, lua_CFunction thunk, int serial)
{
    // The closure takes the pushed number off the stack as its upvalue and setglobal takes the
    // closure, so the stack ends as it began.
    lua_pushnumber(L, serial);
    lua_pushcclosure(L, thunk, 1);
    lua_setglobal(L, name);
}

// Clears the global when it is still the function bound to this serial; a
// newer panel may own the name by now.
void UnbindGlobal(lua_State* L, const char* name, lua_CFunction thunk, int serial)
{
    lua_getglobal(L, name);
    bool ours = false;
    // The order matters: lua_getupvalue pushes a value only when it finds one, and the inner pop
    // removes just that. The outer pop then removes the global itself, whichever way the test
    // went.
    if (lua_tocfunction(L, -1) == thunk && lua_getupvalue(L, -1, 1) != nullptr) {
        ours = static_cast<int>(lua_tonumber(L, -1)) == serial;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (ours) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
}

const char* Attribute(const TiXmlElement* element, const char* name)
{
    // TinyXML answers null for an absent attribute. Callers here measure the text or build a str
    // from it, so they get an empty string instead.
    const char* value = element->Attribute(name);
    return value != nullptr ? value : "";
}

} // namespace

TWindow* TXSellWindow::Create()
{
    return new TXSellWindow();
}

TClassId TXSellWindow::GetClassId()
{
    // The address of Create serves as the class id, since no other function shares it.
    return reinterpret_cast<TClassId>(&TXSellWindow::Create);
}

TXSellWindow::TXSellWindow() : m_path(kDefaultPath)
{
    // Binding overwrites the globals, so the panel made last owns them. An older panel stays in
    // the map and does not get the names back when the newer one goes.
    LivePanels()[GetSerial()] = this;
    BindScriptFunctions();
}

TXSellWindow::~TXSellWindow()
{
    LivePanels().erase(GetSerial());
    UnbindScriptFunctions();
}

void TXSellWindow::BindScriptFunctions()
{
    if (lua_State* L = ScriptState()) {
        BindGlobal(L, kSetupName, &SetupThunk, GetSerial());
        BindGlobal(L, kLaunchName, &LaunchThunk, GetSerial());
    }
}

void TXSellWindow::UnbindScriptFunctions()
{
    if (lua_State* L = ScriptState()) {
        UnbindGlobal(L, kSetupName, &SetupThunk, GetSerial());
        UnbindGlobal(L, kLaunchName, &LaunchThunk, GetSerial());
    }
}

const char* TXSellWindow::GetClassName() const
{
    return "TXSellWindow";
}

bool TXSellWindow::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool TXSellWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TXSellWindow::Init(const TWindowStyle& style)
{
    // Without a "config" entry the path returns to the default, so a path set by
    // SetDescriptionPath before Init is lost.
    TWindow::Init(style);
    m_path = style.GetString("config", str(kDefaultPath));
    m_autoExpand = style.GetBool("autoexpand", false);
}

void TXSellWindow::SetUrlOpener(TUrlOpener opener)
{
    g_urlOpener = opener != nullptr ? opener : &TPlatform::OpenURL;
}

str TXSellWindow::LinkColour(const char* colour)
{
    // The colour lands inside a quoted markup attribute, so a quote or bracket in it could end the
    // tag early. "ff0000" passes; "12345" has five digits and gives the default.
    if (std::strlen(colour) != 6) {
        return str(kDefaultLinkColour);
    }
    for (const char* c = colour; *c != '\0'; ++c) {
        if (!std::isxdigit(static_cast<unsigned char>(*c))) {
            return str(kDefaultLinkColour);
        }
    }
    return str(colour);
}

void TXSellWindow::LaunchGameLink(int number)
{
    if (number < 0 || number > kGameCount) {
        LogLine(Format("WARNING (#window): LaunchGameLink(%d): the cross-sell window has games 1 to %d",
                       number, kGameCount));
        return;
    }
    // Games count from 1 and the array from 0, so game 7 reads index 6. The range check above must
    // stay ahead of this.
    const str link = number == 0 ? m_siteLink : m_gameLinks[number - 1];
    g_urlOpener(link);
}

void TXSellWindow::Hide(const str& name)
{
    if (TWindow* window = FindChild(name, -1)) {
        window->SetFlags(window->GetFlags() & ~kVisible);
    }
}

void TXSellWindow::SetupZIzar()
{
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (ReadXmlFile(m_path, document, TIXML_ENCODING_UTF8)) {
        root = document.FirstChildElement("zizar");
    }
    // A missing description is not the end: the code below still runs with no games, which hides
    // all the game slots and centres the rest.
    if (root == nullptr) {
        LogLine(
            Format("WARNING (#window): the cross-sell description '%s' is missing or unreadable", m_path));
    }

    int games = 0;
    if (root != nullptr) {
        for (const TiXmlElement* game = root->FirstChildElement("gameinfo"); game != nullptr;
             game = game->NextSiblingElement("gameinfo")) {
            // Checked before counting up, so an eighth entry stops the loop while games is still 7
            // and the array is never overrun.
            if (games == kGameCount) {
                LogLine(Format("WARNING (#window): '%s' lists more than %d games; the rest are left out",
                               m_path, kGameCount));
                break;
            }
            ++games;
            if (TText* text = AsText(FindChild(Format("descrip%d", games), -1))) {
                str label(Attribute(game, "description"));
                const char* linkText = Attribute(game, "linktext");
                // The anchor id is the name of the game's button, which ties the text link to that
                // button. Description and link text go in as they are and may carry markup; only
                // the colour is checked. Without link text the label is the bare description.
                if (linkText[0] != '\0') {
                    label += str(" <u><font color=\"") + LinkColour(Attribute(game, "color")) +
                             Format("\"><a id='xsellbutton%d'>", games) + str(linkText) +
                             str("</a></font></u>");
                }
                text->SetLabel(label);
            }
            // Stored even when the panel has no text slot for this game, because the button can
            // still launch it.
            m_gameLinks[games - 1] = str(Attribute(game, "link"));
        }
        if (const TiXmlElement* site = root->FirstChildElement("sitelink")) {
            m_siteLink = str(Attribute(site, "link"));
        } else {
            Hide(str("gamesite"));
        }
        if (const TiXmlElement* centre = root->FirstChildElement("centertext")) {
            if (TText* text = AsText(FindChild(str("centertext1"), -1))) {
                text->SetLabel(str(Attribute(centre, "text1")));
            }
            if (TText* text = AsText(FindChild(str("centertext2"), -1))) {
                text->SetLabel(str(Attribute(centre, "text2")));
            }
        }
    }
    // Runs one past kGameCount, since a script may lay out an eighth slot that can never be
    // filled. With two games it hides 3 to 8; with none, 1 to 8.
    for (int i = games + 1; i <= kGameCount + 1; ++i) {
        Hide(Format("descrip%d", i));
        Hide(Format("xsellbutton%d", i));
    }

    std::vector<str> centred;
    for (int i = 1; i <= kGameCount; ++i) {
        centred.push_back(Format("xsellbutton%d", i));
    }
    centred.push_back(str("sitelogo"));
    centred.push_back(str("vantrellogo"));
    centred.push_back(str("gamesite"));
    for (const str& name : centred) {
        TWindow* window = FindChild(name, -1);
        if (window == nullptr) {
            continue;
        }
        TRect r = window->GetAbsoluteRect();
        // With autoexpand the corners are converted to the parent's coordinates before the size is
        // taken, so the shift below uses the size as the parent measures it.
        if (m_autoExpand && window->GetParent() != nullptr) {
            const TPoint topLeft = window->GetParent()->ScreenToLocal(TPoint(r.left, r.top));
            const TPoint bottomRight = window->GetParent()->ScreenToLocal(TPoint(r.right, r.bottom));
            r = TRect(topLeft, bottomRight);
        }
        // The script's position is read as the centre: a 40 by 20 window at (500, 40) moves to
        // (480, 30). Halves are whole numbers, so an odd size loses the half pixel.
        window->SetPosition(r.left - (r.right - r.left) / 2, r.top - (r.bottom - r.top) / 2);
    }
}

} // namespace QL50

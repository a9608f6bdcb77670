#pragma once

// What the window tests share: the surface container's fixture (a clock
// manager on a hand-moved timer, a recording renderer, surfaces described
// through the factory), the game's cursor from the cursor tests' table (its
// classes only: no pictures are drawn here), and windows made from Lua style
// tables under modal windows of their own.
#include "game/controls/cursor.h"
#include "game/controls/cursor_fixture_table.h"

#include "game/surfaces/surface_container_test_support.h"

#include "core/script/lua_object_wrapper.h"
#include "core/script/modal_window.h"
#include "core/script/window_style.h"
#include "core/script/window_test_support.h"

#include <string>
#include <vector>

namespace zandor_interactive::test {

// The window helpers over any of the surface tests' fixtures: the container's
// by default, the dialogue contents' where real surfaces go into a window.
template <class Base> class WindowTestOver : public Base
{
protected:
    using Base::AddFile;
    using Base::L;
    using Base::Lua;
    using Base::m_manager;

    void SetUp() override
    {
        Base::SetUp();
        AddFile("scripts/cursor.lua", kCursorFixtureTable);
    }

    void TearDown() override
    {
        Cursor::Destroy();
        Base::TearDown();
    }

    // The game's cursor, in the class given.
    void MakeCursor(const char* className = "corner")
    {
        Cursor::Create();
        ASSERT_TRUE(Cursor::SetCursorClass(className));
    }
    static std::string CursorClass() { return Cursor::GetCursorClassName().c_str(); }

    // A modal window of that name over the whole screen, on top of the stack.
    QL50::TModalWindow* PushModal(const char* name)
    {
        QL50::TModalWindow* modal = QL50::window_test::NewModal(name, QL50::TRect(0, 0, 1024, 768));
        m_manager->PushModal(modal);
        return modal;
    }

    // Adds the window to the parent and initialises it from the Lua table
    // text, as a window script does.
    template <class W> W* Make(QL50::TWindow* parent, W* window, const std::string& style)
    {
        parent->AddChild(window, true);
        EXPECT_TRUE(Lua("gStyle = " + style)) << style;
        lua_getglobal(L(), "gStyle");
        QL50::TLuaObjectWrapper definition(L());
        const QL50::TWindowStyle windowStyle(&definition);
        window->Init(windowStyle);
        window->PostChildrenInit(windowStyle);
        return window;
    }

    std::vector<std::string> ModalNames() const
    {
        std::vector<std::string> names;
        for (QL50::TWindow* w : m_manager->GetModalStack())
            names.push_back(w->GetName().c_str());
        return names;
    }
};

using WindowTest = WindowTestOver<SurfaceContainerTest>;

} // namespace zandor_interactive::test

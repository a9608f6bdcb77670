#pragma once

// What the window tests share: the surface container's fixture (a clock
// manager on a hand-moved timer, a recording renderer, surfaces described
// through the factory), a cursor that records its classes, and windows made
// from Lua style tables under modal windows of their own.
#include "game/dialogs/cursor_calls.h"

#include "game/surfaces/surface_container_test_support.h"

#include "core/script/lua_object_wrapper.h"
#include "core/script/modal_window.h"
#include "core/script/window_style.h"
#include "core/script/window_test_support.h"

#include <string>
#include <vector>

namespace zandor_interactive::test {

class RecordingCursor : public CursorCalls
{
public:
    QL50::str GetClassName() override { return current; }
    void SetClass(const QL50::str& name) override
    {
        current = name;
        classes.push_back(name.c_str());
    }
    void SetSecondary(const QL50::str& name) override { secondaries.push_back(name.c_str()); }

    QL50::str current = "arrow";
    std::vector<std::string> classes;
    std::vector<std::string> secondaries;
};

class WindowTest : public SurfaceContainerTest
{
protected:
    void SetUp() override
    {
        SurfaceContainerTest::SetUp();
        SetCursorCalls(&cursor);
    }

    void TearDown() override
    {
        SetCursorCalls(nullptr);
        SurfaceContainerTest::TearDown();
    }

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

    RecordingCursor cursor;
};

} // namespace zandor_interactive::test

#pragma once

#include "core/assets/asset_manager.h"
#include "core/platform/platform.h"
#include "core/platform/string_table.h"
#include "core/renderer/texture.h"
#include "core/script/lua_value.h"
#include "core/script/script_test_support.h"
#include "core/script/window_manager.h"
#include "core/script/window_script.h"
#include "core/script/window_test_support.h"
#include "core/text/font_cache.h"
#include "core/widgets/widget_script_functions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QL50::widget_test {

using window_test::MakeEvent;

// A texture of a given size whose pixels can be locked for reading.
class TestTexture : public TTexture
{
public:
    TestTexture(const char* name, int width, int height, uint32_t fill = 0xFFFFFFFFu)
        : m_name(name), m_width(width), m_height(height),
          pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill)
    {
    }

    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    str GetName() const override { return m_name; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float*, bool*) const override { return false; }
    bool HasAlpha() override { return alpha; }
    bool Lock(void** bits, int* pitch, int) override
    {
        if (!lockable) {
            return false;
        }
        *bits = pixels.data();
        *pitch = m_width;
        return true;
    }
    void Unlock() override {}

    bool alpha = false;
    bool lockable = true;

private:
    str m_name;
    int m_width;
    int m_height;

public:
    std::vector<uint32_t> pixels;
};

// The window system as the engine runs it, with a recording drawing device:
// a platform, the asset cache, the window manager with its screen, and the
// window script with the widgets installed. Lua dialogs run as they do in the
// game; Frame() is one update of the window manager.
class WidgetTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        MakeWindowSystem(nullptr, 1024, 768);
    }

    void MakeWindowSystem(std::unique_ptr<TRenderDevice> device, int width, int height)
    {
        GetFontCache().Clear();
        frame = std::make_unique<window_test::FrameScope>(std::move(device), width, height);
        assets = std::make_unique<TAssetManager>();
        manager = std::make_unique<TWindowManager>();
        screen = new TScreen();
        manager->SetScreen(screen);
        screen->SetSize(width, height);
        script = new TWindowScript();
        manager->SetScript(script);
        InstallWidgets(*script);
        manager->SetScriptFlag(true);
    }

    void TearDown() override
    {
        manager.reset();
        textures.clear();
        assets.reset();
        frame.reset();
        GetFontCache().Clear();
        ScriptTestBase::TearDown();
    }

    // A texture that TTexture::Get finds under the name.
    std::shared_ptr<TestTexture> AddTexture(const char* name, int width, int height,
                                            uint32_t fill = 0xFFFFFFFFu)
    {
        auto texture = std::make_shared<TestTexture>(name, width, height, fill);
        assets->RegisterAsset(str(name), texture, false);
        textures.push_back(texture);
        return texture;
    }

    // Runs Lua text in the window script; a chunk that returns a function
    // starts the dialog coroutine with it.
    void Run(const std::string& code) { ASSERT_EQ(script->DoLuaString(str(code.c_str())), 0) << code; }

    // Starts a dialog: pushes a modal window, reads the description file and
    // then records every message it receives in "gSeen" ("type name") until
    // the dialog is gone.
    void StartDialog(const std::string& description)
    {
        AddFile("dialog.lua", description);
        Run("gSeen = {}\n"
            "return function()\n"
            "  gDialog = PushModal('dialog.lua')\n"
            "  local depth = GetWindowDepth()\n"
            "  ReadFile('dialog.lua')\n"
            "  DoFitToChildren()\n"
            "  while GetWindowDepth() >= depth do\n"
            "    local m = WaitForMessage()\n"
            "    if m then table.insert(gSeen, m.type .. ' ' .. m.name) end\n"
            "  end\n"
            "  gDialogDone = true\n"
            "end\n");
    }

    // One frame's update: tasks, messages, deletions.
    void Frame() { manager->Update(0.0f); }

    void Event(int type, int x = 0, int y = 0, int data = 0, int modifiers = 0)
    {
        manager->HandleEvent(MakeEvent(type, x, y, data, modifiers));
    }
    void Click(int x, int y)
    {
        Event(kEventMouseMove, x, y);
        Event(kEventLeftDown, x, y);
        Event(kEventLeftUp, x, y);
    }
    void Type(const std::string& text)
    {
        for (unsigned char c : text) {
            Event(kEventCharacter, 0, 0, c);
        }
    }

    // The messages the dialog has seen so far.
    std::vector<std::string> Seen()
    {
        Frame();
        std::vector<std::string> out;
        lua_State* L = script->GetState();
        lua_getglobal(L, "gSeen");
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out.push_back(GetLuaString(L, -1).c_str());
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }

    std::string Global(const char* name)
    {
        lua_State* L = script->GetState();
        lua_getglobal(L, name);
        std::string value = lua_isnil(L, -1)       ? "nil"
                            : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                   : GetLuaString(L, -1).c_str();
        lua_pop(L, 1);
        return value;
    }

    TWindow* Find(const char* name)
    {
        TWindow* top = manager->GetTopModal();
        return top != nullptr ? top->FindChild(str(name), -1) : nullptr;
    }

    // Loads a strings file into the platform's string table.
    void LoadStrings(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::string text = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n";
        for (const auto& row : rows) {
            text += "<Row><Cell><Data ss:Type=\"String\">" + row.first +
                    "</Data></Cell><Cell><Data ss:Type=\"String\">" + row.second + "</Data></Cell></Row>\n";
        }
        text += "</Table></Worksheet></Workbook>\n";
        AddFile("strings.xml", text);
        frame->platform->GetData()->strings = std::make_unique<StringTable>();
        ASSERT_TRUE(frame->platform->GetData()->strings->Load(str("strings.xml")));
    }

    std::unique_ptr<window_test::FrameScope> frame;
    std::unique_ptr<TAssetManager> assets;
    std::unique_ptr<TWindowManager> manager;
    TScreen* screen = nullptr;
    TWindowScript* script = nullptr;
    std::vector<std::shared_ptr<TTexture>> textures;
};

} // namespace QL50::widget_test

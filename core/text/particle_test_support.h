#pragma once

#include "core/platform/settings.h"
#include "core/platform/timer.h"
#include "core/renderer/frame_animated_texture.h"
#include "core/script/script.h"
#include "core/script/script_test_support.h"
#include "core/text/lua_particle_system.h"
#include "core/text/particle_collection.h"
#include "core/text/particle_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QL50 {

// A texture of a given size that loads as the test says.
class TestTexture : public TTexture
{
public:
    TestTexture(const char* name, int width, int height, bool loads = true)
        : m_name(name), m_width(width), m_height(height), m_loads(loads)
    {
    }

    bool Load() override { return m_loads; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    str GetName() const override { return m_name; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float*, bool*) const override { return false; }

protected:
    // Lets a derived texture change its measures after construction, for instance while it loads.
    void SetSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }

private:
    str m_name;
    int m_width;
    int m_height;
    bool m_loads;
};

// Frames of the given sizes and registration offsets, cut side by side from
// one sheet. Each frame binds as a texture of its own, so that the renderer
// sees every change of frame.
class TestFrameTexture : public TFrameAnimatedTexture
{
public:
    struct Frame
    {
        int width;
        int height;
        TPoint offset;
    };

    explicit TestFrameTexture(std::vector<Frame> frames) : m_frames(std::move(frames))
    {
        // Running left edge of the sheet: frames 10 and 20 wide get the columns 0 to 10 and 10 to
        // 30.
        int left = 0;
        for (const Frame& frame : m_frames) {
            m_rects.push_back(TRect(left, 0, left + frame.width, frame.height));
            m_bindings.push_back(std::make_shared<TestTexture>("frame", frame.width, frame.height));
            left += frame.width;
        }
        // Goes through SetFrame, so selected already holds a 0 before the test does anything.
        // Without frames the call is refused and m_current stays -1.
        SetFrame(0);
    }

    bool Load() override { return true; }
    int GetWidth() const override { return m_current >= 0 ? m_frames[size_t(m_current)].width : 0; }
    int GetHeight() const override { return m_current >= 0 ? m_frames[size_t(m_current)].height : 0; }
    str GetName() const override { return str("frames.xml"); }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float*, bool*) const override { return false; }
    TTexture* GetBindable() override
    {
        // The texture stays owned by m_bindings, so the pointer is good only while this object
        // lives.
        return m_current >= 0 ? m_bindings[size_t(m_current)].get() : nullptr;
    }

    int GetFrameCount() const override { return int(m_frames.size()); }
    void SetFrame(int frame) override
    {
        // -1 is accepted and selects no frame: the size is then 0 by 0 and there is nothing to
        // bind. Other values out of range change nothing and are not recorded.
        if (frame >= -1 && frame < GetFrameCount()) {
            m_current = frame;
            selected.push_back(frame);
        }
    }
    TRect GetFrameRect(int frame) const override
    {
        return frame >= 0 && frame < GetFrameCount() ? m_rects[size_t(frame)] : TRect();
    }
    TPoint GetFrameOffset(int frame) const override
    {
        return frame >= 0 && frame < GetFrameCount() ? m_frames[size_t(frame)].offset : TPoint();
    }

    // Each accepted frame in call order, repeats included.
    std::vector<int> selected;

private:
    std::vector<Frame> m_frames;
    std::vector<TRect> m_rects;
    std::vector<std::shared_ptr<TTexture>> m_bindings;
    int m_current = -1;
};

// A particle renderer that records what the system asks of it.
class RecordingParticleRenderer : public TParticleRenderer
{
public:
    struct Option
    {
        std::string name;
        TVec4 value;
    };

    void Draw(const TVec3& origin, float opacity, const TParticleCollection& particles) override
    {
        draws.push_back(origin);
        opacities.push_back(opacity);
        // Keeps the number of particles at the time of the call, as the collection goes on
        // changing afterwards.
        drawnCounts.push_back(particles.GetCount());
    }
    void SetTexture(const std::shared_ptr<TTexture>& value) override { texture = value; }
    void SetOption(const str& name, const TVec4& value) override { options.push_back({name.c_str(), value}); }
    const float* GetDefaultParticle() const override { return defaults; }
    // Has to match both the length of defaults and the floats that the attribute script allocates,
    // 2 + 1 = 3.
    int GetDefaultParticleSize() const override { return 3; }
    str GetAttributeScript() const override { return str("pA = Allocate(2);\npB = Allocate(1);\n"); }

    float defaults[3] = {7.0f, 8.0f, 9.0f};
    std::vector<TVec3> draws;
    std::vector<float> opacities;
    std::vector<int> drawnCounts;
    std::shared_ptr<TTexture> texture;
    std::vector<Option> options;
};

// Logs into a folder of the test's own, serves memory files, and drives the
// platform timer by hand.
class ParticleTestBase : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        // The clock is static and outlives each test, so it is set back here; otherwise one test's
        // Advance would show in the next.
        gNow = 1000;
        SetPlatformTimerSource(&FakeTimer);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, before the base fixture goes down.
        SetPlatformTimerSource(nullptr);
        ScriptTestBase::TearDown();
    }

    // Runs Lua in the system's state; the script's errors are logged.
    static void Run(TLuaParticleSystem& system, const std::string& code)
    {
        system.GetScript().DoLuaString(str(code.c_str()));
    }
    // A global of the system's state as Lua's tostring writes it.
    static std::string Global(TLuaParticleSystem& system, const char* name)
    {
        lua_State* L = system.GetScript().GetState();
        lua_getglobal(L, "tostring");
        lua_getglobal(L, name);
        // Takes the function and its one argument off the stack and leaves one string, so a nil
        // global reads as "nil".
        lua_call(L, 1, 1);
        // Copied before the pop, since Lua owns the characters and may collect them once the
        // string is off the stack.
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
    static double Number(TLuaParticleSystem& system, const char* name)
    {
        return system.GetScript().GetGlobalNumber(str(name));
    }

    // Time moves only through this call: Advance(250) takes a fresh clock from 1000 to 1250.
    static void Advance(unsigned ms) { gNow += ms; }

private:
    static unsigned FakeTimer() { return gNow; }
    // Inline, so that several test sources can include this header without a separate definition.
    static inline unsigned gNow = 1000;
};

} // namespace QL50

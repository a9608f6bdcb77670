#pragma once

// What the surface container's tests share: surfaces of a slot that write
// their activation, switches and reloads into the surface tests' log, a
// transition that remembers the point it was centred on, and a fixture that
// listens to the container's events and can build surfaces through the
// factory from small description files.
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/surfaces_installer.h"

#include "game/core/events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive::test {

class SlotSurface : public TestSurface
{
public:
    SlotSurface(const std::string& name, int32_t slot, std::vector<std::string>* log,
                const QL50::TRect& rect = {0, 0, 100, 100}, const char* root = "root/")
        : TestSurface(name, log, rect, root), m_log(log)
    {
        SetContainerType(slot);
    }

    void Activate() override
    {
        Write("activate");
        TestSurface::Activate();
    }
    void Deactivate() override
    {
        Write("deactivate");
        TestSurface::Deactivate();
    }
    void OnSwitchedOut() override { Write("switched out"); }
    void ReloadTextures() override { Write("reload"); }
    void ResetStart() override
    {
        Write("reset");
        TestSurface::ResetStart();
    }
    void LoadConfig() override
    {
        Write("load");
        TestSurface::LoadConfig();
    }
    void OnExtendedMouseEvent(const QL50::TPoint&, QL50::TPlatform::ExtendedMouseEvents) override
    {
        Write("extended");
    }

private:
    void Write(const std::string& what) { m_log->push_back(std::string(GetName().c_str()) + " " + what); }

    std::vector<std::string>* m_log;
};

// Remembers the point a switch centred it on.
class FocusTransition : public FakeTransition
{
public:
    FocusTransition(std::vector<std::string>* log, const std::string& name) : FakeTransition(log, name) {}
    void SetFocusRect(const QL50::TRect& rect) override { focus = RectText(rect); }

    std::string focus;
};

class SurfaceContainerTest : public SurfaceTest
{
protected:
    void TearDown() override
    {
        m_container.reset();
        DestroySurfaceFactory();
        ClearSurfaceTypes();
        SurfaceTest::TearDown();
    }

    SurfaceContainer& Container()
    {
        if (!m_container)
            m_container = std::make_unique<SurfaceContainer>();
        return *m_container;
    }

    std::shared_ptr<SlotSurface> Slot(const std::string& name, int32_t slot,
                                      const QL50::TRect& rect = {0, 0, 100, 100})
    {
        return std::make_shared<SlotSurface>(name, slot, &log, rect);
    }

    // Adds a surface of the slot to the container.
    std::shared_ptr<SlotSurface> Add(const std::string& name, int32_t slot,
                                     const QL50::TRect& rect = {0, 0, 100, 100})
    {
        std::shared_ptr<SlotSurface> surface = Slot(name, slot, rect);
        Container().AddSurface(surface);
        return surface;
    }

    // A factory whose surfaces are slot surfaces, one per (name, slot); each
    // surface's description gives its slot and whether it starts visible.
    void Describe(const std::vector<std::pair<std::string, int>>& surfaces, bool visible = true)
    {
        ClearSurfaceTypes();
        RegisterSurfaceType("slot_surface", [this](const QL50::str& root) {
            return std::make_shared<SlotSurface>("", 0, &log, QL50::TRect(0, 0, 100, 100), root.c_str());
        });
        std::string list;
        for (const auto& [name, slot] : surfaces) {
            list += "{name = '" + name + "', root = '" + name + "/'},";
            AddFile(name + "/surface_info.lua",
                    "SurfaceInfo = {ContainerSurfaceType = " + std::to_string(slot) +
                        ", Visible = " + (visible ? "true" : "false") +
                        ", Load = {SurfaceType = 'slot_surface', SurfaceRoot = '" + name + "/'}}");
        }
        AddFile("scripts/surfaces.lua", "Surfaces = {" + list + "}");
        CreateSurfaceFactory();
    }

    // Records the firings of the container's surface events as "Event name".
    void Listen()
    {
        Subscribe(new ParametricHandler<SurfaceContainerTest, std::shared_ptr<BasicSurface>>(
                      this, &SurfaceContainerTest::OnActivated),
                  Container().SurfaceActivatedEvent);
        Subscribe(new ParametricHandler<SurfaceContainerTest, std::shared_ptr<BasicSurface>>(
                      this, &SurfaceContainerTest::OnCompleted),
                  Container().SwitchCompletedEvent);
        Subscribe(new ParametricHandler<SurfaceContainerTest, std::shared_ptr<BasicSurface>>(
                      this, &SurfaceContainerTest::OnReady),
                  Container().SurfaceReadyEvent);
        Subscribe(
            new ParametricHandler<SurfaceContainerTest, QL50::str>(this, &SurfaceContainerTest::OnDestroyed),
            Container().SurfaceDestroyedEvent);
        Subscribe(new ParametricHandler<SurfaceContainerTest, std::shared_ptr<BasicSurface>>(
                      this, &SurfaceContainerTest::OnSwitchedIn),
                  Container().SurfaceSwitchedInEvent);
    }

    // The slots of the activation stack, top first.
    std::string Stack()
    {
        std::string text;
        for (int32_t slot : Container().GetActivationStack())
            text += (text.empty() ? "" : " ") + std::to_string(slot);
        return text;
    }

    // The names a cache holds, in key order, as "key=surface".
    static std::string Names(const std::map<QL50::str, std::shared_ptr<BasicSurface>>& cache)
    {
        std::string text;
        for (const auto& [name, surface] : cache)
            text += (text.empty() ? "" : " ") + std::string(name.c_str()) + "=" + surface->GetName().c_str();
        return text;
    }

    std::unique_ptr<SurfaceContainer> m_container;

private:
    void Note(const std::string& what, const std::shared_ptr<BasicSurface>& surface)
    {
        log.push_back(what + " " + (surface ? surface->GetName().c_str() : "(none)"));
    }
    void OnActivated(std::shared_ptr<BasicSurface> s) { Note("Activated", s); }
    void OnCompleted(std::shared_ptr<BasicSurface> s) { Note("Completed", s); }
    void OnReady(std::shared_ptr<BasicSurface> s) { Note("Ready", s); }
    void OnSwitchedIn(std::shared_ptr<BasicSurface> s) { Note("SwitchedIn", s); }
    void OnDestroyed(QL50::str name) { log.push_back(std::string("Destroyed ") + name.c_str()); }
};

} // namespace zandor_interactive::test

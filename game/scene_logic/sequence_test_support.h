#pragma once

// What the tests of blocks, areas, the sequence and the scene functions
// share: the scene logic's fixture without its ready-made sequence, a user
// folder for store 1, a game window made of a surface container, and the
// global scene script given as text.
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/scene_logic_test_support.h"
#include "game/scene_logic/scene_window.h"
#include "game/scene_logic/script_helper.h"

#include "game/core/fatal_test_support.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_container_test_support.h"

#include "core/platform/file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace zandor_interactive::test {

// A surface of a container slot that answers the kinds it is given.
class KindSurface : public SlotSurface
{
public:
    KindSurface(const std::string& name, int32_t slot, std::vector<std::string>* log, std::set<int> kinds)
        : SlotSurface(name, slot, log), m_kinds(std::move(kinds))
    {
    }
    bool IsOfKind(int kind) const override { return m_kinds.count(kind) != 0 || SlotSurface::IsOfKind(kind); }

private:
    std::set<int> m_kinds;
};

class TestSceneWindow : public SceneWindow
{
public:
    SurfaceContainer* GetSceneContainer() override { return &container; }
    SurfaceContainer container;
};

class SequenceTest : public SceneLogicTest
{
protected:
    void SetUp() override
    {
        SceneLogicTest::SetUp();
        sequence.reset();
        block = nullptr;
        std::filesystem::create_directories(m_logDir + "/user");
        QL50::SetFileRoots((m_logDir + "/user").c_str(), "", "");
        DescribeSurfaces();
    }

    // The surfaces the sequence may precache: the screens of the tests'
    // scripts, zoom-ins in slot 3, the rest in slot 1.
    void DescribeSurfaces()
    {
        ClearSurfaceTypes();
        RegisterSurfaceType("slot_surface", [this](const QL50::str& root) {
            return std::make_shared<SlotSurface>("", 0, &log, QL50::TRect(0, 0, 100, 100), root.c_str());
        });
        // The content's scenes show their items' pictures: visual-item surfaces.
        RegisterSurfaceType("visual_surface",
                            [](const QL50::str& root) { return std::make_shared<VisualItemSurface>(root); });
        std::string list;
        for (const std::string name :
             {"ui_menu", "ui_journal", "ui_empty_zoomin", "ag_room", "ag_room_zoomin", "hall", "box_zoomin",
              "ho_study", "ag_study_box_zoomin", "mg_jigsaw", "s"}) {
            const int slot = name.find("zoomin") != std::string::npos ? 3 : 1;
            const bool visual = name == "ho_study" || name == "ag_study_box_zoomin";
            list += "{name = '" + name + "', root = '" + name + "/'},";
            AddFile(name + "/surface_info.lua",
                    "SurfaceInfo = {ContainerSurfaceType = " + std::to_string(slot) +
                        ", Visible = true, Load = {SurfaceType = '" +
                        (visual ? "visual_surface" : "slot_surface") + "', SurfaceRoot = '" + name + "/'}}");
        }
        AddFile("scripts/surfaces.lua", "Surfaces = {" + list + "}");
        CreateSurfaceFactory();
    }

    void TearDown() override
    {
        sequence.reset();
        window.reset();
        DestroySurfaceFactory();
        ClearSurfaceTypes();
        QL50::SetFileRoots("", "", "");
        SceneLogicTest::TearDown();
    }

    // A new current sequence in the game window.
    PuzzleLogicalSequence& MakeSequence()
    {
        sequence.reset();
        sequence = std::make_unique<PuzzleLogicalSequence>();
        SetCurrentSequence(sequence.get());
        if (!window)
            window = std::make_unique<TestSceneWindow>();
        sequence->SetSceneWindow(window.get());
        return *sequence;
    }

    // A sequence that has read the global scene script of the text.
    PuzzleLogicalSequence& Load(const std::string& script)
    {
        AddFile(PuzzleLogicalSequence::kGlobalScript, script);
        MakeSequence().LoadGlobalScript();
        return *sequence;
    }

    // A surface of the slot in the game window's container, active.
    std::shared_ptr<KindSurface> Show(const std::string& name, int32_t slot, std::set<int> kinds)
    {
        auto surface = std::make_shared<KindSurface>(name, slot, &log, std::move(kinds));
        window->container.AddSurface(surface);
        window->container.ActivateSurfaceByType(slot);
        return surface;
    }

    LogicalItem* Item(const char* name) const
    {
        return sequence->GetScriptHelper()->FindLogicalItem(name, true);
    }

    std::string StoreFile() const { return m_logDir + "/user/default_1.dat"; }
    std::string ReadStoreFile() const
    {
        std::ifstream in(StoreFile(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Put there by hand: no good copy of an earlier save stands beside it.
    void WriteStoreFile(const std::string& bytes) const
    {
        std::ofstream(StoreFile(), std::ios::binary) << bytes;
        std::remove((StoreFile() + ".good").c_str());
    }

    std::unique_ptr<TestSceneWindow> window;
};

// The save-file forms of store 1's values.
inline std::string SavedNumber(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}
inline std::string SavedText(const std::string& text)
{
    return SavedNumber(uint32_t(text.size() + 1)) + text + std::string(1, '\0');
}

} // namespace zandor_interactive::test

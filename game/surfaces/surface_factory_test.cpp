// The surface factory: its registry of types, the name list, the surface
// descriptions and a window's surface list, from small files.
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/surfaces_installer.h"
#include "game/surfaces/visual_item_surface.h"

#include "game/core/game_window_interface.h"
#include "game/core/session.h"
#include "game/core/session_hooks.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;

class SurfaceFactoryTest : public test::SurfaceTest
{
protected:
    void SetUp() override
    {
        test::SurfaceTest::SetUp();
        // The registry outlives a single test, and registering a name twice is fatal, so it is
        // emptied before the game's types go in.
        ClearSurfaceTypes();
        RegisterGameSurfaceTypes();
        // The creator captures the fixture to reach its log, so it must not stay registered after
        // the fixture is gone; TearDown clears it.
        RegisterSurfaceType("test_surface", [this](const str& root) {
            return std::make_shared<test::TestSurface>("", &log, QL50::TRect(0, 0, 1, 1), root.c_str());
        });
    }

    void TearDown() override
    {
        // The factory and the types go before the base fixture, which holds the log the creators
        // point to.
        DestroySurfaceFactory();
        ClearSurfaceTypes();
        test::SurfaceTest::TearDown();
    }

    // The text of the fatal error the call ends with, or "no fatal error".
    static std::string FatalOf(const std::function<void()>& call)
    {
        // Only the fixture's fatal error is caught; any other exception passes through and fails
        // the test.
        try {
            call();
        } catch (const test::FatalErrorRaised& raised) {
            return raised.message;
        }
        return "no fatal error";
    }

    // The entries are Lua text placed between the braces, so an empty string gives a valid list
    // with no surfaces.
    void List(const std::string& entries) { AddFile("scripts/surfaces.lua", "Surfaces = {" + entries + "}"); }

    // A factory whose one surface "s" is described by the text.
    std::shared_ptr<BasicSurface> Describe(const std::string& info)
    {
        List("{name = 's', root = 'desc/'}");
        AddFile("desc/surface_info.lua", info);
        // The factory is made after the files are in place because its constructor reads the list.
        // It ends with this call, while the surface lives on through its shared pointer.
        SurfaceFactory factory;
        return factory.LoadSurface("s");
    }
};

TEST_F(SurfaceFactoryTest, TypesAreARegistryOfCaseSensitiveNames)
{
    // Creating by type does not consult the name list, so an empty one is enough to construct the
    // factory.
    List("");
    SurfaceFactory factory;
    struct Case
    {
        const char* type;
        int kind; // -1: fatal
    };
    // The last three names differ from a registered one by case, differ by a trailing space, or
    // are not registered at all; each must fail with the name exactly as given.
    for (const Case& c : std::vector<Case>{{"basic_surface", 0},
                                           {"visual_item_surface", 1},
                                           {"image_overlay_surface", 4},
                                           {"ho_pick_surface", 9},
                                           {"Basic_Surface", -1},
                                           {"visual_item_surface ", -1},
                                           {"hud_surface", -1}}) {
        SCOPED_TRACE(c.type);
        std::shared_ptr<BasicSurface> surface;
        const std::string fatal = FatalOf([&] { surface = factory.CreateSurface(c.type, "r/"); });
        if (c.kind < 0) {
            EXPECT_EQ(fatal, std::string("Unknown surface type ") + c.type);
            continue;
        }
        // The pointer stays null if the call ended fatally, so this stops the test before the
        // lines below use it.
        ASSERT_TRUE(surface);
        EXPECT_TRUE(surface->IsOfKind(c.kind));
        EXPECT_EQ(std::string(surface->GetRoot().c_str()), "r/");
    }
    // The name alone decides: a different creator under a taken name is refused as well.
    EXPECT_EQ(FatalOf([] {
                  RegisterSurfaceType("visual_item_surface",
                                      [](const str& root) { return std::make_shared<BasicSurface>(root); });
              }),
              "Surface type visual_item_surface is registered twice");
    // Running the whole registration again stops at the first name already taken, which the
    // message shows to be basic_surface.
    EXPECT_EQ(FatalOf(&RegisterGameSurfaceTypes), "Surface type basic_surface is registered twice");
    // The refused attempts above must leave the first registration in place.
    EXPECT_TRUE(IsSurfaceTypeRegistered("visual_item_surface"));
    EXPECT_FALSE(IsSurfaceTypeRegistered("Visual_item_surface"));
}

TEST_F(SurfaceFactoryTest, TheNameListKeepsTheLaterEntryAndRejectsEmptyFields)
{
    struct Case
    {
        const char* script;
        const char* fatal; // null: loads
    };
    // A syntax error and a runtime error give the same message. Where name and root are both empty
    // the name is reported, because it is checked first.
    const std::vector<Case> cases = {
        {"Surfaces = {", "Can not load file with surface definitions scripts/surfaces.lua"},
        {"error('broken')", "Can not load file with surface definitions scripts/surfaces.lua"},
        {"Names = {}", "scripts/surfaces.lua leaves no Surfaces table"},
        {"Surfaces = {{name = '', root = 'a/'}}", "Name of surface can not be empty"},
        {"Surfaces = {{root = 'a/'}}", "Name of surface can not be empty"},
        {"Surfaces = {{name = '', root = ''}}", "Name of surface can not be empty"},
        {"Surfaces = {{name = 'a', root = ''}}", "Configuration script to surface can not be empty"},
        {"Surfaces = {{name = 'a', root = 'x/'}, {name = 'b', root = 'b/'}, {name = 'a', root = 'y/'}}",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        AddFile("scripts/surfaces.lua", c.script);
        std::unique_ptr<SurfaceFactory> factory;
        // The list is read in the constructor, so building the factory is the call that has to
        // fail.
        const std::string fatal = FatalOf([&] { factory = std::make_unique<SurfaceFactory>(); });
        if (c.fatal != nullptr) {
            EXPECT_EQ(fatal, c.fatal);
            continue;
        }
        ASSERT_TRUE(factory);
        // Three entries with two distinct names leave two definitions; the path of "a" below shows
        // that its later root, y/, won.
        EXPECT_EQ(factory->GetDefinitions().size(), 2u);
        EXPECT_EQ(std::string(factory->GetDescriptionPath("a").c_str()), "y/surface_info.lua");
        EXPECT_EQ(std::string(factory->GetSurfaceDirectory("b").c_str()), "b");
    }
}

TEST_F(SurfaceFactoryTest, PathsComeFromTheRootAndUnlistedNamesAreFatal)
{
    // Names compare with case; a root without a slash has no directory.
    List("{name = 'scene', root = 'scenes/one/'}, {name = 'plain', root = 'plain'}");
    // Both roots are accepted here: the missing slash of "plain" matters only once its directory
    // is asked for.
    SurfaceFactory factory;
    EXPECT_TRUE(factory.HasSurface("scene"));
    EXPECT_FALSE(factory.HasSurface("Scene"));
    EXPECT_FALSE(factory.HasSurface("missing"));
    EXPECT_EQ(std::string(factory.GetDescriptionPath("scene").c_str()), "scenes/one/surface_info.lua");
    EXPECT_EQ(std::string(factory.GetSurfaceDirectory("scene").c_str()), "scenes/one");
    // The root and the file name are joined as they stand, with nothing put between them.
    EXPECT_EQ(std::string(factory.GetDescriptionPath("plain").c_str()), "plainsurface_info.lua");
    // The joined path "plainsurface_info.lua" holds no slash to cut at, so the directory call is
    // fatal although the path call above succeeds.
    EXPECT_EQ(FatalOf([&] { factory.GetSurfaceDirectory("plain"); }),
              "Can not find slash configuration path of surface plain, plainsurface_info.lua");
    EXPECT_EQ(FatalOf([&] { factory.LoadSurface("missing"); }),
              "Can not locate missing in scripts/surfaces.lua");
    // GetSurfaceDirectory gets its path from GetDescriptionPath, so an unlisted name fails there,
    // before the search for a slash.
    EXPECT_EQ(FatalOf([&] { factory.GetSurfaceDirectory("Scene"); }),
              "Can not locate Scene in scripts/surfaces.lua");
}

TEST_F(SurfaceFactoryTest, DescriptionsGiveSlotRectangleFlagsAndClock)
{
    struct Case
    {
        const char* info;
        const char* rect;
        int slot;
        bool shown;
        bool paused;
        bool pervasive;
        int clock;
    };
    // The second case keeps the default size, so its far corner is 30 + 1024 = 1054 and 40 + 768 =
    // 808. In the third, TopLeftY 5.5 and Height 20.5 become 5 + 20 = 25, where adding first would
    // give 26; its slot 3.9 becomes 3 and its clock 1.8 becomes 1.
    const std::vector<Case> cases = {
        // Without a size the surface covers the whole screen from its corner.
        {"SurfaceInfo = {ContainerSurfaceType = 1, Load = {SurfaceType = 'test_surface'}}", "0,0,1024,768", 1,
         true, false, false, 2},
        {"SurfaceInfo = {ContainerSurfaceType = 2, Load = {SurfaceType = 'test_surface', TopLeftX = 30, "
         "TopLeftY = "
         "40}}",
         "30,40,1054,808", 2, true, false, false, 2},
        // Each number is truncated before the sum.
        {"SurfaceInfo = {ContainerSurfaceType = 3.9, Visible = false, Paused = true, Load = {SurfaceType = "
         "'test_surface', TopLeftX = 10.9, Width = 100.7, TopLeftY = 5.5, Height = 20.5, Pervasive = true, "
         "Clock = 1.8}}",
         "10,5,110,25", 3, false, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        std::shared_ptr<BasicSurface> surface = Describe(c.info);
        ASSERT_TRUE(surface);
        // The creator passes an empty name, so "s" can only have come from the description step.
        EXPECT_EQ(std::string(surface->GetName().c_str()), "s");
        EXPECT_EQ(test::RectText(surface->GetRect()), c.rect);
        EXPECT_EQ(surface->GetContainerType(), c.slot);
        EXPECT_EQ(surface->GetVisibleStatus(),
                  c.shown ? ElementVisibility::kShown : ElementVisibility::kHidden);
        EXPECT_EQ(surface->IsPaused(), c.paused);
        EXPECT_EQ(surface->IsPervasive(), c.pervasive);
        EXPECT_EQ(surface->GetClockId(), c.clock);
    }
}

TEST_F(SurfaceFactoryTest, BadDescriptionsEndTheGameNamingTheirFault)
{
    struct Case
    {
        const char* info;
        const char* fatal;
    };
    // The cases follow the order of the checks: the script runs, SurfaceInfo exists, Load exists,
    // the slot is not 0, a type is given, the type is registered. An empty OverSurface table fails
    // on its own missing type, although the outer surface is complete.
    const std::vector<Case> cases = {
        {"SurfaceInfo = {", "Can not load file with surface definition desc/surface_info.lua"},
        {"Info = {}", "desc/surface_info.lua leaves no SurfaceInfo table"},
        {"SurfaceInfo = {ContainerSurfaceType = 1}", "desc/surface_info.lua has no Load table"},
        {"SurfaceInfo = {Load = {SurfaceType = 'test_surface'}}", "Please specify \"ContainerSurfaceType\""},
        {"SurfaceInfo = {ContainerSurfaceType = 0.5, Load = {SurfaceType = 'test_surface'}}",
         "Please specify \"ContainerSurfaceType\""},
        {"SurfaceInfo = {ContainerSurfaceType = 1, Load = {SurfaceRoot = 'r/'}}",
         "Every surface with load_type flag set as \"create\" must define SurfaceType"},
        {"SurfaceInfo = {ContainerSurfaceType = 1, Load = {SurfaceType = 'Basic_surface'}}",
         "Unknown surface type Basic_surface"},
        {"SurfaceInfo = {ContainerSurfaceType = 1, Load = {SurfaceType = 'test_surface', OverSurface = {}}}",
         "Every surface with load_type flag set as \"create\" must define SurfaceType"},
        // The description runs apart from the game's globals.
        {"SurfaceInfo = GameTable", "desc/surface_info.lua leaves no SurfaceInfo table"},
    };
    // Puts a usable description into the game's own script state. The last case can then fail only
    // because descriptions do not see that state, not because the global is missing.
    ASSERT_TRUE(Lua("GameTable = {ContainerSurfaceType = 1, Load = {SurfaceType = 'test_surface'}}"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        // If a bad description did load, FatalOf would answer "no fatal error" and the comparison
        // would fail.
        EXPECT_EQ(FatalOf([&] { Describe(c.info); }), c.fatal);
    }
}

TEST_F(SurfaceFactoryTest, TransitionsAndLinkedSurfacesComeFromTheCreationTable)
{
    // A surface built without the factory shows what the constructor chose, so the check below
    // holds whether or not that default is null.
    const std::shared_ptr<BasicSurface> plain = std::make_shared<BasicSurface>("r/");
    // Sets only the alternative appear transition and the normal disappear one, so that a mix-up
    // of the two flags would show. The over surface carries a link of its own to exercise the
    // recursion.
    std::shared_ptr<BasicSurface> surface = Describe(R"(
SurfaceInfo = {ContainerSurfaceType = 3, Visible = false, Load = {
    SurfaceType = 'basic_surface', SurfaceRoot = 'scene/', AltAppearTransition = 'fade_in',
    DisappearTransition = 'fade_out',
    UnderSurface = {SurfaceType = 'test_surface', SurfaceRoot = 'under/', TopLeftX = 1, Width = 2, Height = 3},
    OverSurface = {SurfaceType = 'visual_item_surface', SurfaceRoot = 'over/', Clock = 1,
        OverSurface = {SurfaceType = 'basic_surface', SurfaceRoot = 'top/'}}}})");
    ASSERT_TRUE(surface);
    EXPECT_EQ(std::string(surface->GetRoot().c_str()), "scene/");
    // An empty appear transition keeps the constructor's; the alternative one
    // is set alone.
    EXPECT_EQ(surface->GetAppearTransition() == nullptr, plain->GetAppearTransition() == nullptr);
    // The disappear transition was named in the table, so it must be present whatever the
    // constructor chose.
    EXPECT_NE(surface->GetDisappearTransition(), nullptr);
    // After this switch GetAppearTransition answers the alternative transition, which is how the
    // test reaches it.
    surface->UseAltAppearTransition(true);
    EXPECT_NE(surface->GetAppearTransition(), nullptr);

    std::shared_ptr<BasicSurface> under = surface->GetUnderSurface();
    std::shared_ptr<BasicSurface> over = surface->GetOverSurface();
    // Both links are dereferenced from here on, so a missing one must end the test.
    ASSERT_TRUE(under && over);
    EXPECT_EQ(std::string(under->GetRoot().c_str()), "under/");
    // Left 1 plus width 2 gives 3, and the top, not given, is 0, so height 3 puts the bottom at 3.
    EXPECT_EQ(test::RectText(under->GetRect()), "1,0,3,3");
    EXPECT_TRUE(over->IsOfKind(1));
    // Clock is part of the creation table, so a linked surface can set it, unlike the name, slot
    // and paused flag checked below.
    EXPECT_EQ(over->GetClockId(), 1);
    ASSERT_TRUE(over->GetOverSurface());
    EXPECT_EQ(std::string(over->GetOverSurface()->GetRoot().c_str()), "top/");
    // Linked surfaces have no name, slot or state of their own.
    for (const auto& linked : {under, over}) {
        // The outer surface is named "s" and has slot 3; neither may reach its links, which do not
        // pass through CreateFromDescription.
        EXPECT_TRUE(linked->GetName().IsEmpty());
        EXPECT_EQ(linked->GetContainerType(), 0);
        EXPECT_FALSE(linked->IsPaused());
    }
}

TEST_F(SurfaceFactoryTest, SurfaceListsLoadInOrderWithTheSubstituteInItsSlot)
{
    List(
        "{name = 'hud', root = 'hud/'}, {name = 'scene', root = 'scene/'}, {name = 'other', root = 'other/'},"
        "{name = 'zoom', root = 'zoom/'}");
    for (const char* root : {"hud/", "scene/", "other/", "zoom/"}) {
        // "scene" and "other" share slot 1, so either can stand in for the other; "hud" has slot
        // 2, and "zoom" has slot 3 to itself.
        const int slot = std::string(root) == "hud/" ? 2 : std::string(root) == "zoom/" ? 3 : 1;
        AddFile(std::string(root) + "surface_info.lua",
                "SurfaceInfo = {ContainerSurfaceType = " + std::to_string(slot) +
                    ", Load = {SurfaceType = 'test_surface'}}");
    }
    struct Case
    {
        const char* list;
        const char* substitute;
        const char* added;
        int active;
        bool cheat;
    };
    // With "other" as substitute, "scene" of the same slot gives way and the order is kept. "zoom"
    // matches no listed slot, so it is not added, yet developer mode still goes on. An absent
    // ActiveSurface gives 0, 1.7 gives 1, and a list without a Surfaces table adds nothing but
    // still answers its slot.
    const std::vector<Case> cases = {
        {"{Surfaces = {'hud', 'scene'}, ActiveSurface = 1.7}", "", "hud scene ", 1, false},
        {"{Surfaces = {'hud', 'scene'}, ActiveSurface = 1}", "other", "hud other ", 1, true},
        {"{Surfaces = {'hud', 'scene'}}", "zoom", "hud scene ", 0, true},
        {"{Surfaces = {}, ActiveSurface = 2}", "", "", 2, false},
        {"{ActiveSurface = 3}", "", "", 3, false},
    };
    SurfaceFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // A substitute switches developer mode on in the session, so each case gets a new one;
        // otherwise the fourth case would see what the third had set.
        if (GetSession() != nullptr) {
            TearDownSession();
            DestroySession();
        }
        CreateSession();
        QL50::TScript script;
        // The window's list is an ordinary Lua table, made here in a script that must stay alive
        // while the factory reads it.
        ASSERT_EQ(script.DoLuaString((std::string("list = ") + c.list).c_str()), 0);
        std::unique_ptr<QL50::TLuaTable> list = script.GetGlobalTable("list");
        ASSERT_TRUE(list);
        std::string added;
        const int active =
            factory.LoadSurfaceList(*list, c.substitute, [&](const std::shared_ptr<BasicSurface>& s) {
                // Collecting names in call order checks both the sequence and which surface took
                // the slot.
                added += std::string(s->GetName().c_str()) + " ";
            });
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(IsDeveloperMode(), c.cheat);
    }
    QL50::TScript script;
    ASSERT_EQ(script.DoLuaString("list = {Surfaces = {'hud', 'missing'}}"), 0);
    std::unique_ptr<QL50::TLuaTable> list = script.GetGlobalTable("list");
    // A null callback is allowed: "hud" is loaded and handed to no one, and the loop goes on to
    // "missing", whose lookup is fatal.
    EXPECT_EQ(FatalOf([&] { factory.LoadSurfaceList(*list, "", nullptr); }),
              "Can not locate missing in scripts/surfaces.lua");
}

TEST_F(SurfaceFactoryTest, TheSessionStepMakesTheFactoryThatNamesTheCatalogue)
{
    // Listed as b, a so that the expected a, b shows the names coming in key order rather than
    // list order.
    List("{name = 'b', root = 'b/'}, {name = 'a', root = 'a/'}");
    // The hook has to be registered before CreateSession, which runs the step that makes the
    // factory.
    RegisterSessionHook(kStepSurfaceFactory,
                        {"surface factory", &CreateSurfaceFactory, &DestroySurfaceFactory});
    CreateSession();
    // The catalogue is read next and would be empty without a factory, so the test stops here if
    // the step did not run.
    ASSERT_NE(GetSurfaceFactory(), nullptr);
    std::vector<std::string> names;
    for (const str& name : GetSurfaceCatalogue().GetSurfaceNames())
        names.push_back(name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    TearDownSession();
    DestroySession();
    // Ending the session must have run the hook's second function, which empties the factory slot.
    EXPECT_EQ(GetSurfaceFactory(), nullptr);
    // The catalogue call still works once the factory's own catalogue is withdrawn, and it answers
    // no names.
    EXPECT_TRUE(GetSurfaceCatalogue().GetSurfaceNames().empty());
}

TEST_F(SurfaceFactoryTest, TheSampleShowcaseFadesInAsTheMainSurfaceUnderAShownOverlay)
{
    // Copies the real content files into the fixture's files under the same paths, so the factory
    // reads them as it reads the small texts of the other tests.
    for (const char* file :
         {"scripts/surfaces.lua", "dev/showcase/surface_info.lua", "dev/overlay/surface_info.lua"}) {
        std::ifstream in(std::string(VMR4_CONTENT_DIR) + "/" + file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // A file that cannot be opened also leaves the stream empty, so this names the file at
        // fault instead of leaving a later fatal error to explain it.
        ASSERT_FALSE(bytes.str().empty()) << file;
        AddFile(file, bytes.str());
    }
    struct Case
    {
        const char* name;
        int32_t slot;
        const char* rect;
        ElementVisibility::Visibility status;
        bool fades;
        const char* root;
    };
    // The showcase fills the whole 1024 by 768 screen in slot 1 and starts hidden. The overlay is
    // 300 by 200 with its corner at 700,20, sits in slot 2 and is shown from the start.
    const Case cases[] = {
        {"dev_showcase", 1, "0,0,1024,768", ElementVisibility::kHidden, true, "dev/showcase/"},
        {"dev_overlay", 2, "700,20,1000,220", ElementVisibility::kShown, false, "dev/overlay/"},
    };
    // Made only after the copies, since the constructor reads scripts/surfaces.lua at once.
    SurfaceFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<BasicSurface> surface = factory.LoadSurface(c.name);
        ASSERT_TRUE(surface);
        EXPECT_TRUE(surface->IsOfKind(1));
        EXPECT_EQ(surface->GetContainerType(), c.slot);
        EXPECT_EQ(test::RectText(surface->GetRect()), c.rect);
        EXPECT_EQ(surface->GetVisibleStatus(), c.status);
        // Only the presence of an appear transition is compared, so a change to a different one in
        // the content would still pass.
        EXPECT_EQ(surface->GetAppearTransition() != nullptr, c.fades);
        EXPECT_EQ(std::string(surface->GetRoot().c_str()), c.root);
    }
}

} // namespace
} // namespace zandor_interactive

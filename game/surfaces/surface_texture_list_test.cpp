/*
 * Tests the texture list in two ways: with Lua tables and PNG files that go through Load and the
 * real loader, and with hand-made entries whose load state is set directly. The fixture turns a
 * fatal error into an exception, and FatalOf turns that into its message, so a check compares
 * strings and "" means that nothing was fatal. Tests that use tables call MakeFiles first, since
 * the entries name files it writes.
 */
#include "game/surfaces/surface_texture_list.h"

#include "game/surfaces/surfaces_gl_test_support.h"

#include "core/assets/loader.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zandor_interactive {
namespace {

// A texture whose load state the test sets.
class StateTexture : public QL50::TTexture
{
public:
    bool Load() override { return true; }
    int GetWidth() const override { return 4; }
    int GetHeight() const override { return 4; }
    QL50::str GetName() const override { return "state"; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float*, bool*) const override { return false; }
    // Takes any number, so a test can also set a state such as 7 that matches none of the
    // constants IsLoaded checks.
    void SetState(int state) { SetLoadState(state); }
};

// Adds an entry without setting its path, so the messages of IsLoaded fall back to the name. The
// texture is returned so that the test can change its state while the list holds it.
std::shared_ptr<StateTexture> Entry(SurfaceTextureList& list, const char* name, int state)
{
    auto texture = std::make_shared<StateTexture>();
    texture->SetState(state);
    list.Add(MakeDynamicTextureInfo(name, "", 4, 4, texture));
    return texture;
}

// The action is cut off at the fatal call, as in the game nothing after it would run. Exceptions
// of other types pass through.
std::string FatalOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const test::FatalErrorRaised& raised) {
        return raised.message;
    }
    return "";
}

class SurfaceTextureListTest : public test::SurfacesGlTest
{
protected:
    // Loads the Lua array text into the list; the fatal message, or "".
    std::string LoadTable(SurfaceTextureList& list, const std::string& array, const char* path = "user:tex/")
    {
        // The script is local, so the list has to read the table before this function returns.
        QL50::TScript script;
        script.DoLuaString(("textures = " + array).c_str());
        std::unique_ptr<QL50::TLuaTable> table = script.GetGlobalTable("textures");
        EXPECT_TRUE(table);
        return FatalOf([&] { list.Load(*table, path); });
    }

    // MakePicture adds "user:" in front and ".png" behind, so "tex/a" is the file that the entry
    // 'a.png' reaches through the path "user:tex/". The pictures a and A differ in size to tell
    // them apart.
    void MakeFiles()
    {
        ASSERT_TRUE(host::os::CreateFolder(Game("user/tex")));
        MakePicture("tex/a", 8, 4, [](int, int) { return 0xFFFF0000u; });
        MakePicture("tex/A", 3, 3, [](int, int) { return 0xFF0000FFu; });
        MakePicture("tex/b", 2, 2, [](int, int) { return 0xFF00FF00u; });
        MakePicture("tex/m", 8, 4, [](int, int) { return 0x80FFFFFFu; });
    }
};

TEST_F(SurfaceTextureListTest, BadEntriesAreFatalWithTheirMessages)
{
    struct Case
    {
        const char* array;
        const char* fatal;
    };
    // An empty image name counts as a missing one. Width 0.9 is cut to 0 before the check, and a
    // plain string in the array yields no table, hence the malformed entry. An empty array is
    // valid.
    const Case cases[] = {
        {"{{image='a.png', width=8, height=4}}", ""},
        {"{{width=8, height=4}}", "Please specify name of texture"},
        {"{{image='', width=8, height=4}}", "Please specify name of texture"},
        {"{{image='a.png', height=4}}", "Texture width can not be less than 1"},
        {"{{image='a.png', width=0.9, height=4}}", "Texture width can not be less than 1"},
        {"{{image='a.png', width=-8, height=4}}", "Texture width can not be less than 1"},
        {"{{image='a.png', width=8}}", "Texture height can not be less than 1"},
        {"{{image='a.png', width=8, height=-1}}", "Texture height can not be less than 1"},
        {"{'a.png'}", "Malformed entry within texture table"},
        {"{}", ""},
    };
    MakeFiles();
    for (const Case& c : cases) {
        SurfaceTextureList list;
        EXPECT_EQ(LoadTable(list, c.array), c.fatal) << c.array;
    }
}

TEST_F(SurfaceTextureListTest, EntriesLoadFromThePathAndAreFoundInAnyLetterCase)
{
    MakeFiles();
    SurfaceTextureList list;
    ASSERT_EQ(LoadTable(list, "{{image='a.png', width=8, height=4}, {image='A.png', width=3, height=3},"
                              " {image='b.png', alpha='m.png', width=2.7, height=2}}"),
              "");
    ASSERT_EQ(list.GetEntries().size(), 3u) << "an alpha mask makes one texture, not two";
    // "a.PNG" matches both 'a.png' and 'A.png'; width 8 rather than 3 shows that the earlier entry
    // wins.
    EXPECT_EQ(list.Find("a.PNG")->width, 8) << "the first of two names equal but for case";
    EXPECT_EQ(list.FindTexture("B.png")->width, 2) << "sizes are truncated";
    EXPECT_STREQ(list.Find("b.png")->alpha.c_str(), "m.png");
    EXPECT_EQ(list.FindTexture("c.png"), nullptr);
    EXPECT_EQ(FatalOf([&] { list.Find("c.png"); }), "Can not locate testure named c.png");

    list.LoadAllNow();
    EXPECT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.Find("b.png")->texture->GetWidth(), 2) << "the file is the path followed by the name";
}

TEST_F(SurfaceTextureListTest, AMissingPictureIsNamedByItsPathUnderTheAssets)
{
    MakeFiles();
    SurfaceTextureList list;
    // Reading the table succeeds although clouds.png does not exist, because Load merely queues.
    // The failure comes out when IsLoaded looks at the state.
    ASSERT_EQ(LoadTable(list, "{{image='a.png', width=8, height=4}, {image='clouds.png', width=2, height=2}}",
                        "user:tex/"),
              "");
    list.LoadAllNow();
    EXPECT_EQ(FatalOf([&] { list.IsLoaded(); }), "Texture user:tex/clouds.png failed during load");
}

TEST_F(SurfaceTextureListTest, LoadsQueueInTheBackgroundUntilForced)
{
    MakeFiles();
    QL50::TLoader& loader = m_manager->GetLoader();
    // With the loader paused before the table is read, no background load can finish early and
    // make the first IsLoaded check depend on timing.
    loader.PauseLoading();
    SurfaceTextureList list;
    ASSERT_EQ(LoadTable(list, "{{image='a.png', width=8, height=4}, {image='b.png', width=2, height=2}}"),
              "");
    EXPECT_FALSE(list.IsLoaded()) << "nothing loads while the loader stands";
    // Works with the loader still paused, since the loads run on the calling thread.
    list.LoadAllNow();
    EXPECT_EQ(list.Find("b.png")->texture->GetLoadState(), QL50::TAsset::kLoaded);
    EXPECT_TRUE(list.IsLoaded());
    loader.ResumeLoading();
}

TEST_F(SurfaceTextureListTest, WaitingWalksTheEntriesInOrderAndStaysDoneOnceDone)
{
    SurfaceTextureList empty;
    EXPECT_TRUE(empty.IsLoaded());

    SurfaceTextureList list;
    // The order matters: the unfinished entry stands before the failed one and hides it until its
    // own state changes.
    std::shared_ptr<StateTexture> first = Entry(list, "first", QL50::TAsset::kNotLoaded);
    Entry(list, "second", QL50::TAsset::kFailed);
    EXPECT_FALSE(list.IsLoaded()) << "a loading entry ends the walk before a failed one";
    // With the first entry loaded, the walk goes on to the second and meets the failure.
    first->SetState(QL50::TAsset::kLoaded);
    EXPECT_EQ(FatalOf([&] { list.IsLoaded(); }), "Texture second failed during load");

    SurfaceTextureList odd;
    Entry(odd, "odd", 7);
    EXPECT_EQ(FatalOf([&] { odd.IsLoaded(); }), "Unknown TAsset loading status for texture odd");

    SurfaceTextureList done;
    Entry(done, "loaded", QL50::TAsset::kLoaded);
    // This first true answer is what fixes the result; without this call the late entry below
    // would be waited for.
    EXPECT_TRUE(done.IsLoaded());
    Entry(done, "late", QL50::TAsset::kNotLoaded);
    EXPECT_TRUE(done.IsLoaded()) << "a texture added later is not waited for";
}

} // namespace
} // namespace zandor_interactive

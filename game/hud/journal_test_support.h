#pragma once

// What the journal's tests share: a user folder and content files in memory
// (the persistence tests' fixture), the journal script put in place, the
// game-state store, the animation manager with a timeline that writes down
// what is done to it, and a HUD that counts the journal's calls.
#include "game/animation/animation_manager.h"
#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/persistence_test_support.h"
#include "game/core/sequencer.h"
#include "game/hud/journal_manager.h"
#include "game/hud/journal_record_drawers.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/hud_interface.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive::test {

// A timeline that only writes down the calls that drive it.
class RecordingSequencer : public Sequencer
{
public:
    explicit RecordingSequencer(std::vector<std::string>* calls) : m_calls(calls) {}
    void SetSpeed(float) override {}
    void Pause() override { m_calls->push_back("pause"); }
    void Resume() override { m_calls->push_back("resume"); }
    bool IsStopped() const override { return true; }
    void SkipToEnd() override {}
    void Seek(float fraction) override { m_calls->push_back("seek " + std::to_string(int(fraction * 100))); }
    void Restart() override { m_calls->push_back("restart"); }
    void Update() override {}
    double GetProgress() const override { return 0.0; }
    uint32_t GetCurrentTime() const override { return 0; }
    uint32_t GetLoopCount() const override { return 0; }
    void SetLoopCount(uint32_t) override {}
    bool IsAtEnd() const override { return false; }
    bool IsOneShot() const override { return true; }

private:
    std::vector<std::string>* m_calls;
};

// Texts as tall as the number they hold (12 without one), whatever the
// width, and pictures sized "WxH" by their path (160 x 120 for any other);
// counts the texts' layouts.
class MeasuringJournalFactory : public JournalContentFactory
{
public:
    class Text : public JournalText
    {
    public:
        Text(int height, int* layouts) : m_height(height), m_layouts(layouts) {}
        void SetBoxSize(int, int) override { ++*m_layouts; }
        int GetHeight() override { return m_height; }
        void Draw(const QL50::TVec2&, int, float) override {}

    private:
        int m_height;
        int* m_layouts;
    };

    class Picture : public JournalPicture
    {
    public:
        explicit Picture(const QL50::str& path)
        {
            char* end = nullptr;
            m_size.x = float(std::strtol(path.c_str(), &end, 10));
            m_size.y = *end == 'x' ? float(std::strtol(end + 1, nullptr, 10)) : 0.0f;
            if (m_size.x == 0.0f || m_size.y == 0.0f)
                m_size = QL50::TVec2(160.0f, 120.0f);
        }
        QL50::TVec2 GetSize() const override { return m_size; }
        void DrawAt(const QL50::TVec2&, float, float) override {}

    private:
        QL50::TVec2 m_size;
    };

    std::unique_ptr<JournalText> MakeText(const QL50::str& text, const QL50::str&, int) override
    {
        // Titles come wrapped in their markup.
        const char* digits = text.c_str();
        while (*digits != '\0' && (*digits < '0' || *digits > '9'))
            ++digits;
        return std::make_unique<Text>(*digits != '\0' ? std::atoi(digits) : 12, &layouts);
    }
    std::unique_ptr<JournalPicture> MakePicture(const QL50::str& path) override
    {
        return std::make_unique<Picture>(path);
    }

    int layouts = 0;
};

// A HUD surface that counts how often its journal buttons were reset.
class JournalTestHud : public BasicSurface, public HudInterface
{
public:
    JournalTestHud() : BasicSurface("hud/") {}
    bool IsOfKind(int kind) const override { return kind == kHudSurfaceKind || BasicSurface::IsOfKind(kind); }
    void OnItemHook0(std::shared_ptr<BasicSurface>, VisualItemSet*) override {}
    void HideJournalButtons() override { ++buttonResets; }
    int buttonResets = 0;
};

// The game window as the journal sees it: a HUD or none, and a main surface.
class JournalTestDialogs : public GameWindowInterface
{
public:
    std::shared_ptr<HudInterface> GetHud(bool) override { return hud; }
    std::shared_ptr<BasicSurface> GetMainSurface() override { return main; }
    void SetSecondaryCursor(const QL50::str& name) override { secondaryCursors.push_back(name.c_str()); }
    std::shared_ptr<JournalTestHud> hud;
    std::shared_ptr<BasicSurface> main;
    std::vector<std::string> secondaryCursors;
};

// A book of one character's four pages (a to d, edith's) and one of
// roland's; {GROUPS} and {DEFAULTS} are replaced by the equivalents' and the
// default pages' texts.
constexpr const char* kJournalBook = R"(return {
    Articles = {
        {Name = "a", Character = 1, Title = "Page A", Data = {{Type = 1, Text = "one"}}},
        {Name = "b", Character = 1, Title = "Page B"},
        {Name = "c", Character = 1, Title = "Page C"},
        {Name = "d", Character = 1, Title = "Page D"},
        {Name = "r", Character = 0, Title = "Roland's"},
    },
    Equivalents = {GROUPS},
    DefaultArticles = {DEFAULTS},
})";

class JournalTest : public testing::PersistenceTest
{
protected:
    void SetUp() override
    {
        testing::PersistenceTest::SetUp();
        SetGameWindowInterface(&dialogs);
    }

    void TearDown() override
    {
        DestroyJournalManager();
        DestroyGameStateStore();
        DestroyAnimationManager();
        DestroyGameFlowManager();
        SetGameWindowInterface(nullptr);
        testing::PersistenceTest::TearDown();
    }

    // Keeps the text alive for the memory file.
    void PutScript(const std::string& text)
    {
        m_scripts.push_back(std::make_unique<std::string>(text));
        AddContentFile("scripts/journal.lua", m_scripts.back()->c_str());
    }

    static std::string Book(const std::string& groups = "",
                            const std::string& defaults = "{Character = 1, Article = 'a'}, {Character = 0, "
                                                          "Article = 'r'}")
    {
        std::string book = kJournalBook;
        book.replace(book.find("{GROUPS}"), 8, "{" + groups + "}");
        book.replace(book.find("{DEFAULTS}"), 10, "{" + defaults + "}");
        return book;
    }

    JournalManager& Make(const std::string& script = Book())
    {
        PutScript(script);
        JournalManager::Create();
        return *GetJournalManager();
    }

    // The game-state store, for the HUD's journal-opened flag.
    GameStateStore& MakeGameState()
    {
        AddContentFile("scripts/flow.lua", R"(return {
            {EpisodeName = "one", Character = 1, Visit = 1, Act = 1, EnteringScene = "ho_study", Scenes = {}},
        })");
        CreateGameFlowManager();
        CreateGameStateStore();
        return *GetGameStateStore();
    }

    // "JournalProgress", registered with a fresh animation manager.
    void MakeHudAnimation()
    {
        CreateAnimationManager();
        KeyRecord keys[3];
        keys[0].time = 0;
        keys[1].time = 500;
        keys[1].name = "journal_opened";
        keys[2].time = 1000;
        keys[2].name = "journal_closed";
        m_hudAnimation = std::make_shared<KeyedAnimation>(keys, 3, 1.0f, "JournalProgress", QL50::TVec2(),
                                                          std::make_shared<RecordingSequencer>(&hudCalls));
        GetAnimationManager()->RegisterAnimation(m_hudAnimation);
        hudCalls.clear();
    }

    JournalTestDialogs dialogs;
    std::vector<std::string> hudCalls;
    std::shared_ptr<KeyedAnimation> m_hudAnimation;
    std::vector<std::unique_ptr<std::string>> m_scripts;
};

} // namespace zandor_interactive::test

#pragma once

#include "game/core/character.h"
#include "game/core/journal_interface.h"
#include "game/core/persistent_var.h"
#include "game/core/storage.h"

#include "core/platform/str.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct lua_State;

namespace zandor_interactive {

// The player's story diary: the pages (articles) of every character read
// from "scripts/journal.lua", the groups of pages that unlock together and
// each character's default page, and per player, in store 4, which pages are
// available, which page each character's journal is open at and where the
// journal's back button leads. Scripts unlock pages through six Lua globals;
// the HUD is told that the journal has something new through its keyed
// animation "JournalProgress".
//
// One instance while the session runs (GetJournalManager); a debug reload
// deletes it and makes it again.
class JournalManager : public JournalInterface
{
public:
    enum BackButtonDest : int32_t
    {
        bbdGoBack = 1,
        bbdActHub = 2,
        bbdScene = 3,
    };

    enum ArticleType
    {
        atArticle = 1,
        atIndex = 2,
    };

    enum RecordType
    {
        rtNone = 0,
        rtText = 1,
        rtImage = 2,
        rtEmptySpace = 3,
        rtTitle = 4,
        rtIndexLink = 5,
        rtPageBreak = 6,
    };

    class Record
    {
    public:
        virtual ~Record() = default;
        virtual int GetType() const { return rtNone; }
    };

    class TextRecord : public Record
    {
    public:
        explicit TextRecord(const QL50::str& text) : text(text) {}
        int GetType() const override { return rtText; }
        QL50::str text;
    };

    class ImageRecord : public Record
    {
    public:
        int GetType() const override { return rtImage; }
        float offset = 0.0f;
        float margin = 0.0f;
        // Radians.
        float rotation = 0.0f;
        QL50::str image;
    };

    class EmptySpaceRecord : public Record
    {
    public:
        explicit EmptySpaceRecord(int space) : space(space) {}
        int GetType() const override { return rtEmptySpace; }
        int space = 0;
    };

    // The title in bold markup.
    class TitleRecord : public TextRecord
    {
    public:
        explicit TitleRecord(const QL50::str& title);
        int GetType() const override { return rtTitle; }
    };

    class IndexLinkRecord : public TextRecord
    {
    public:
        IndexLinkRecord(const QL50::str& title, const QL50::str& target) : TextRecord(title), target(target)
        {
        }
        int GetType() const override { return rtIndexLink; }
        QL50::str target;
    };

    class PageBreakRecord : public Record
    {
    public:
        int GetType() const override { return rtPageBreak; }
    };

    using RecordList = std::vector<std::unique_ptr<Record>>;

    class Article
    {
    public:
        Article() = default;
        virtual ~Article() = default;
        Article(const Article&) = delete;
        Article& operator=(const Article&) = delete;

        virtual int GetType() const { return atArticle; }

        QL50::str GetName() const { return m_name; }
        void SetName(const QL50::str& name) { m_name = name; }
        QL50::str GetTitle() const { return m_title; }
        // Keeps the title and puts its title record at the front (an empty
        // title has none).
        void SetTitle(const QL50::str& title);
        // A number, as the script gives it: only 0 to 2 are the characters
        // whose journals are shown.
        int GetCharacter() const { return m_character; }
        void SetCharacter(int character) { m_character = character; }
        const RecordList& GetRecords() const { return m_records; }
        RecordList& GetRecords() { return m_records; }

    private:
        RecordList m_records;
        QL50::str m_name;
        QL50::str m_title;
        int m_character = Character::None;
    };

    // A character's page of links to its available pages.
    class IndexArticle : public Article
    {
    public:
        int GetType() const override { return atIndex; }
        bool IsDirty() const { return m_dirty; }
        void SetDirty() { m_dirty = true; }
        // Lists the manager's available pages of the index's character again,
        // when dirty.
        void Rebuild(const JournalManager& manager);

    private:
        bool m_dirty = true;
    };

    using ArticleList = std::vector<std::unique_ptr<Article>>;

    // Makes the instance and loads the player's store; an existing one is
    // deleted first.
    static void Create();

    JournalManager();
    ~JournalManager() override;
    JournalManager(const JournalManager&) = delete;
    JournalManager& operator=(const JournalManager&) = delete;

    // Lookups by name ignore letter case; the first match wins. Missing and
    // not optional: fatal "Can not find article with name %s".
    Article* FindArticle(const QL50::str& name, bool optional) const;
    IndexArticle* GetIndexArticle(int character, bool optional) const;
    // The character's page; a character without one falls back to its
    // default page, which becomes available and current.
    Article* GetCurrentArticle(int character);
    bool HasAvailableArticle(int character) const;
    // The available page before or after the character's current page; null
    // at either end.
    Article* GetPreviousArticle(int character);
    Article* GetNextArticle(int character);

    // True when the page was not available and now is.
    bool EnableArticle(const QL50::str& name, bool withEquivalents);
    // Unlocks a page for a script: a new page becomes current and, with the
    // effect, the HUD shows that the journal has news.
    void MakePageAvailable(const QL50::str& name, bool withEffect);
    void SetCurrentArticle(const Article* article);
    void ShowJournalHudFx();
    void HideJournalHudFx();
    void DebugEnableAllArticles();
    // "OpenJournalAtPage": the page is unlocked and made current, then the
    // journal is shown.
    void OpenJournalAtPage(const QL50::str& name);

    // What the game's core asks of the journal.
    void SetBackButtonScene(const QL50::str& scene) override;
    void SetBackButtonToActHub() override;
    void SetPagesCharacter(int character) override;

    // The character the journal opens at next, given once: reading it sets
    // it back to none.
    Character::Type TakeTargetCharacter();
    Character::Type GetTargetCharacter() const { return m_targetCharacter; }
    void SetTargetCharacter(Character::Type character) { m_targetCharacter = character; }
    // A value outside 1 to 3 is read as 1, with a warning.
    BackButtonDest GetBackButtonDest();
    void SetBackButtonDest(BackButtonDest destination);
    QL50::str GetBackButtonSceneName() const;

    const ArticleList& GetArticles() const { return m_articles; }
    const std::vector<std::set<QL50::str>>& GetEquivalentGroups() const { return m_equivalents; }
    const std::map<int, QL50::str>& GetDefaultArticles() const { return m_defaultArticles; }
    // The available pages, as the script writes their names.
    const std::set<QL50::str>& GetEnabledArticles() const { return m_enabledArticles->Peek(); }
    const std::map<Character::Type, QL50::str>& GetCurrentPages() const { return m_currentPages->Peek(); }
    bool IsEnabled(const QL50::str& name) const { return GetEnabledArticles().count(name) != 0; }
    Storage& GetStore() { return m_store; }

private:
    friend class JournalDefinitionReader;

    void LoadDefinitions();
    void AddIndexArticles();
    std::unique_ptr<IndexArticle> CreateIndexArticle(int character) const;
    std::set<QL50::str> CollectEquivalents(const QL50::str& name) const;
    // The available pages of the character, in list order.
    std::vector<Article*> AvailablePages(int character) const;
    void OnStoreDefaults();
    void OnStoreLoaded();
    void RegisterLuaFunctions();
    void ReleaseLuaFunctions();

    Character::Type m_targetCharacter = Character::None;
    ArticleList m_articles;
    std::vector<std::set<QL50::str>> m_equivalents;
    std::map<int, QL50::str> m_defaultArticles;
    StorageValue<std::set<QL50::str>> m_enabledArticles;
    StorageValue<std::map<Character::Type, QL50::str>> m_currentPages;
    StorageValueDefault<BackButtonDest, bbdGoBack> m_backButtonDest;
    StorageValue<QL50::str> m_backButtonScene;
    StoreRoot<4, Storage> m_store;
    // The bindings of the six Lua globals, in their order.
    std::vector<int> m_bindings;
};

// The instance while the session has one, else null.
JournalManager* GetJournalManager();
void DestroyJournalManager();

} // namespace zandor_interactive

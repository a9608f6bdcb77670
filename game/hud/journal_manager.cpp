/*
 * Keeps the player's story diary: which pages exist, which are unlocked, which page each
 * character's journal is open at and where its back button leads. A script call enters through a
 * thunk, finds the manager through its binding and, to unlock a page, passes through
 * EnableArticle, which records the name in the store and marks that character's index for
 * rebuilding. Create fixes the start-up order: definitions, then index pages, then the store,
 * whose handlers look pages up by name.
 */
#include "game/hud/journal_manager.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/surfaces/hud_interface.h"

#include "core/platform/format.h"

#include <lua.hpp>

namespace zandor_interactive {

using namespace QL50;

namespace {

JournalManager* g_journalManager = nullptr;

constexpr const char* kJournalSurface = "ui_journal";
constexpr const char* kHudAnimation = "JournalProgress";
constexpr const char* kClosedKey = "journal_closed";
constexpr int kIndexLinkGap = 10;

// None counts as a valid key, so a page of no character can still be current; a script number
// beyond it, such as 7, fails.
bool IsCharacterKey(int character)
{
    return character >= Character::Roland && character <= Character::None;
}

bool SameName(const str& a, const str& b)
{
    return a.Compare(b, str::kIgnoreCase) == 0;
}

// The six globals carry the number of their binding, never the manager's
// address: a copy a script kept reaches nothing once the manager is gone or
// was made again.
LuaFunctionBinding g_makeAvailable("MakeJournalPageAvailable");
LuaFunctionBinding g_makeAvailableNoEffect("MakeJournalPageAvailableNoEffect");
LuaFunctionBinding g_openAtPage("OpenJournalAtPage");
LuaFunctionBinding g_enableAll("DebugEnableAllArticles");
LuaFunctionBinding g_showHudFx("ShowJournalHudFx");
LuaFunctionBinding g_hideHudFx("HideJournalHudFx");

// Entry i here is bound to entry i of kThunks, so both arrays must keep the same order and length;
// each thunk also asks its own binding for the owner.
LuaFunctionBinding* const kBindings[] = {
    &g_makeAvailable, &g_makeAvailableNoEffect, &g_openAtPage, &g_enableAll, &g_showHudFx, &g_hideHudFx};

JournalManager* Owner(const LuaFunctionBinding& binding, lua_State* L)
{
    return static_cast<JournalManager*>(binding.GetOwner(L));
}

int MakeAvailableThunk(lua_State* L)
{
    if (JournalManager* journal = Owner(g_makeAvailable, L))
        journal->MakePageAvailable(GetLuaString(L, 1), true);
    return 0;
}

int MakeAvailableNoEffectThunk(lua_State* L)
{
    if (JournalManager* journal = Owner(g_makeAvailableNoEffect, L))
        journal->MakePageAvailable(GetLuaString(L, 1), false);
    return 0;
}

int OpenAtPageThunk(lua_State* L)
{
    if (JournalManager* journal = Owner(g_openAtPage, L))
        journal->OpenJournalAtPage(GetLuaString(L, 1));
    return 0;
}

int EnableAllThunk(lua_State* L)
{
    if (JournalManager* journal = Owner(g_enableAll, L))
        journal->DebugEnableAllArticles();
    return 0;
}

int ShowHudFxThunk(lua_State* L)
{
    if (JournalManager* journal = Owner(g_showHudFx, L))
        journal->ShowJournalHudFx();
    return 0;
}

int HideHudFxThunk(lua_State* L)
{
    if (JournalManager* journal = Owner(g_hideHudFx, L))
        journal->HideJournalHudFx();
    return 0;
}

const lua_CFunction kThunks[] = {&MakeAvailableThunk, &MakeAvailableNoEffectThunk,
                                 &OpenAtPageThunk,    &EnableAllThunk,
                                 &ShowHudFxThunk,     &HideHudFxThunk};

// Whether the HUD shows the journal as opened.
bool HudFxActive()
{
    GameStateStore* state = GetGameStateStore();
    return state != nullptr && state->JournalHudFxActive->Peek();
}

std::shared_ptr<KeyedAnimation> HudAnimation()
{
    AnimationManager* animations = GetAnimationManager();
    return animations != nullptr ? animations->GetAnimation(kHudAnimation, true) : nullptr;
}

void HideHudJournalButtons()
{
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->HideJournalButtons();
}

} // namespace

JournalManager::TitleRecord::TitleRecord(const str& title) : TextRecord(Format("<b>%s</b>", title))
{
}

// Only a title record at the front is replaced, so calling this again never stacks two titles. The
// old one goes before the emptiness test, so an empty title also removes it.
void JournalManager::Article::SetTitle(const str& title)
{
    m_title = title;
    if (!m_records.empty() && m_records.front()->GetType() == rtTitle)
        m_records.erase(m_records.begin());
    if (!title.IsEmpty())
        m_records.insert(m_records.begin(), std::make_unique<TitleRecord>(title));
}

void JournalManager::IndexArticle::Rebuild(const JournalManager& manager)
{
    if (!m_dirty)
        return;
    // Clearing drops the title record too; setting the same title again puts it back. Each page
    // then adds a link and a gap, so two pages give 1 + 2 * 2 = 5 records.
    GetRecords().clear();
    SetTitle(GetTitle());
    for (Article* page : manager.AvailablePages(GetCharacter())) {
        GetRecords().push_back(std::make_unique<IndexLinkRecord>(page->GetTitle(), page->GetName()));
        GetRecords().push_back(std::make_unique<EmptySpaceRecord>(kIndexLinkGap));
    }
    m_dirty = false;
}

// The old manager goes first, releasing its Lua bindings before the new one binds the same
// globals. The index pages must exist before Reload: OnStoreLoaded drops a current page it can not
// find, such as a saved "index1".
void JournalManager::Create()
{
    DestroyJournalManager();
    g_journalManager = new JournalManager();
    g_journalManager->AddIndexArticles();
    g_journalManager->m_store.Reload();
}

JournalManager::JournalManager()
{
    LoadDefinitions();
    // The order of binding is the order of the values in the saved file: enabled pages, current
    // pages, destination, scene. Another order would misread existing saves.
    for (const std::shared_ptr<NoValueVar>& variable :
         {m_enabledArticles.GetVariable(), m_currentPages.GetVariable(), m_backButtonDest.GetVariable(),
          m_backButtonScene.GetVariable()})
        m_store.Bind(variable);
    Subscribe(new SimpleHandler<JournalManager>(this, &JournalManager::OnStoreDefaults),
              m_store.DefaultsAssigned);
    Subscribe(new SimpleHandler<JournalManager>(this, &JournalManager::OnStoreLoaded), m_store.AfterLoad);
    RegisterLuaFunctions();
}

JournalManager::~JournalManager()
{
    if (g_journalManager == this)
        g_journalManager = nullptr;
    ReleaseLuaFunctions();
    Unsubscribe(new SimpleHandler<JournalManager>(this, &JournalManager::OnStoreDefaults),
                m_store.DefaultsAssigned);
    Unsubscribe(new SimpleHandler<JournalManager>(this, &JournalManager::OnStoreLoaded), m_store.AfterLoad);
}

void JournalManager::RegisterLuaFunctions()
{
    for (size_t i = 0; i < std::size(kBindings); ++i)
        m_bindings.push_back(kBindings[i]->Bind(this, kThunks[i]));
}

void JournalManager::ReleaseLuaFunctions()
{
    for (size_t i = 0; i < m_bindings.size(); ++i)
        kBindings[i]->Release(m_bindings[i]);
    m_bindings.clear();
}

void JournalManager::AddIndexArticles()
{
    for (int character = 0; character < Character::kCount; ++character)
        m_articles.push_back(CreateIndexArticle(character));
}

// The name format must match the one in GetIndexArticle, which finds an index by this name alone.
std::unique_ptr<JournalManager::IndexArticle> JournalManager::CreateIndexArticle(int character) const
{
    auto index = std::make_unique<IndexArticle>();
    index->SetName(Format("index%d", character));
    index->SetCharacter(static_cast<Character::Type>(character));
    index->SetTitle(GetLocalizedText("journal@txt@index"));
    index->SetDirty();
    index->Rebuild(*this);
    return index;
}

JournalManager::Article* JournalManager::FindArticle(const str& name, bool optional) const
{
    for (const std::unique_ptr<Article>& article : m_articles)
        if (SameName(article->GetName(), name))
            return article.get();
    if (!optional)
        FatalError(Format("Can not find article with name %s", name));
    return nullptr;
}

JournalManager::IndexArticle* JournalManager::GetIndexArticle(int character, bool optional) const
{
    Article* article = FindArticle(Format("index%d", character), optional);
    if (article == nullptr)
        return nullptr;
    // Script pages come first in the list, so one named "index1" would be found instead of the
    // index. This test guards the cast below.
    if (article->GetType() != atIndex)
        FatalError(
            Format("Trying to fetch index for character %d, but returned artile is not typed as atIndex",
                   character));
    return static_cast<IndexArticle*>(article);
}

// May write to the store: without an entry for the character, the default page is enabled with its
// equivalents and made current. A number that is no key, such as 7, skips the stored map and goes
// straight to the defaults.
JournalManager::Article* JournalManager::GetCurrentArticle(int character)
{
    const std::map<Character::Type, str>& pages = m_currentPages->Peek();
    const auto current =
        IsCharacterKey(character) ? pages.find(static_cast<Character::Type>(character)) : pages.end();
    if (current != pages.end())
        return FindArticle(current->second, false);
    const auto fallback = m_defaultArticles.find(character);
    if (fallback == m_defaultArticles.end())
        FatalError(Format("Can not find default article for character %d", character));
    Article* article = FindArticle(fallback->second, false);
    EnableArticle(article->GetName(), true);
    SetCurrentArticle(article);
    return article;
}

// Keeps the order of m_articles, so paging and index links follow the script and not the sorted
// set. Index pages are left out even when enabled.
std::vector<JournalManager::Article*> JournalManager::AvailablePages(int character) const
{
    std::vector<Article*> pages;
    const std::set<str>& enabled = m_enabledArticles->Peek();
    for (const std::unique_ptr<Article>& article : m_articles)
        if (article->GetType() == atArticle && article->GetCharacter() == character &&
            enabled.count(article->GetName()) != 0)
            pages.push_back(article.get());
    return pages;
}

bool JournalManager::HasAvailableArticle(int character) const
{
    return !AvailablePages(character).empty();
}

JournalManager::Article* JournalManager::GetPreviousArticle(int character)
{
    // Asked first because it may enable the default page, which then has to be in the list walked
    // below.
    const str name = GetCurrentArticle(character)->GetName();
    Article* previous = nullptr;
    for (Article* page : AvailablePages(character)) {
        if (SameName(page->GetName(), name))
            return previous;
        previous = page;
    }
    return nullptr;
}

JournalManager::Article* JournalManager::GetNextArticle(int character)
{
    const str name = GetCurrentArticle(character)->GetName();
    const std::vector<Article*> pages = AvailablePages(character);
    // With a and c available, a matches at 0 and 1 < 2 gives c; c matches at 1 and 2 < 2 fails,
    // giving null.
    for (size_t i = 0; i < pages.size(); ++i)
        if (SameName(pages[i]->GetName(), name))
            return i + 1 < pages.size() ? pages[i + 1] : nullptr;
    return nullptr;
}

// Joins every group that contains the name, the name itself included: b in {a, b} and {b, c} gives
// a, b and c. The break ends only the group at hand.
std::set<str> JournalManager::CollectEquivalents(const str& name) const
{
    std::set<str> collected;
    for (const std::set<str>& group : m_equivalents) {
        for (const str& member : group) {
            if (SameName(member, name)) {
                collected.insert(group.begin(), group.end());
                break;
            }
        }
    }
    return collected;
}

bool JournalManager::EnableArticle(const str& name, bool withEquivalents)
{
    // An exact test: a name in other letter case passes it, is resolved by FindArticle and is
    // stored in the article's own spelling.
    if (m_enabledArticles->Peek().count(name) != 0)
        return false;
    Article* article = FindArticle(name, false);
    m_enabledArticles->Get().insert(article->GetName());
    // Optional, since a page of a character beyond the shown ones, such as 7, has no index to
    // mark.
    if (IndexArticle* index = GetIndexArticle(article->GetCharacter(), true))
        index->SetDirty();
    // Passing false stops after one step: equivalents of an equivalent are not followed, and the
    // recursion can not loop.
    if (withEquivalents)
        for (const str& equivalent : CollectEquivalents(article->GetName()))
            EnableArticle(equivalent, false);
    return true;
}

// A page already available returns early, so a repeated script call neither moves the current page
// back to it nor plays the effect again.
void JournalManager::MakePageAvailable(const str& name, bool withEffect)
{
    if (!EnableArticle(name, true))
        return;
    SetCurrentArticle(FindArticle(name, false));
    if (withEffect)
        ShowJournalHudFx();
}

void JournalManager::SetCurrentArticle(const Article* article)
{
    // The store keeps pages of the characters and of none; a page of a
    // number beyond those belongs to no journal that is shown.
    if (!IsCharacterKey(article->GetCharacter())) {
        LogWarning("JOURNAL", Format("The page '%s' belongs to no character (%d) and can not be current",
                                     article->GetName(), article->GetCharacter()));
        return;
    }
    m_currentPages->Get()[static_cast<Character::Type>(article->GetCharacter())] = article->GetName();
}

// Ignores the result of EnableArticle, unlike MakePageAvailable, so a page unlocked long ago still
// becomes current.
void JournalManager::OpenJournalAtPage(const str& name)
{
    EnableArticle(name, true);
    SetCurrentArticle(FindArticle(name, false));
    GetSceneLogicInterface().PrecacheAndSwitchTo(kJournalSurface);
}

// Equivalents need no following, as the walk reaches each article itself. Index pages enter the
// set too, but AvailablePages filters them out.
void JournalManager::DebugEnableAllArticles()
{
    // Enabling never adds articles, so the walk may hold on to the list.
    for (const std::unique_ptr<Article>& article : m_articles)
        EnableArticle(article->GetName(), false);
}

// The buttons are hidden only once the animation is known to exist. The flag that marks the
// journal as opened is read here, not set.
void JournalManager::ShowJournalHudFx()
{
    if (HudFxActive())
        return;
    const std::shared_ptr<KeyedAnimation> animation = HudAnimation();
    if (!animation)
        return;
    HideHudJournalButtons();
    animation->SeekToKey(kClosedKey);
    animation->Update(true);
    animation->GetSequencer()->Resume();
}

void JournalManager::HideJournalHudFx()
{
    if (!HudFxActive())
        return;
    const std::shared_ptr<KeyedAnimation> animation = HudAnimation();
    if (!animation)
        return;
    HideHudJournalButtons();
    animation->GetSequencer()->Restart();
}

// An empty scene clears the stored name but leaves the destination as it was. The page lookup is
// optional because a scene need not have a page of its own.
void JournalManager::SetBackButtonScene(const str& scene)
{
    // The scene's own page, when it has one, is where the journal opens.
    if (!scene.IsEmpty())
        if (Article* article = FindArticle(scene, true))
            SetCurrentArticle(article);
    m_backButtonScene->Get() = scene;
    if (!scene.IsEmpty())
        m_backButtonDest->Get() = bbdScene;
}

void JournalManager::SetBackButtonToActHub()
{
    m_backButtonDest->Get() = bbdActHub;
}

void JournalManager::SetPagesCharacter(int character)
{
    m_targetCharacter = static_cast<Character::Type>(character);
}

Character::Type JournalManager::TakeTargetCharacter()
{
    const Character::Type character = m_targetCharacter;
    m_targetCharacter = Character::None;
    return character;
}

// The value comes from the saved file and may be any 32-bit number. 7, for example, is logged and
// overwritten with 1, so the next call finds a valid value and logs nothing.
JournalManager::BackButtonDest JournalManager::GetBackButtonDest()
{
    const BackButtonDest destination = m_backButtonDest->Peek();
    if (destination >= bbdGoBack && destination <= bbdScene)
        return destination;
    LogWarning("JOURNAL",
               Format("The journal's back button leads to %d, which is no destination: it goes back",
                      int(destination)));
    m_backButtonDest->Get() = bbdGoBack;
    return bbdGoBack;
}

void JournalManager::SetBackButtonDest(BackButtonDest destination)
{
    m_backButtonDest->Get() = destination;
}

str JournalManager::GetBackButtonSceneName() const
{
    return m_backButtonScene->Peek();
}

// Only unlocks: the current pages stay empty until GetCurrentArticle falls back to a default. A
// default name without an article is fatal here.
void JournalManager::OnStoreDefaults()
{
    for (const auto& [character, name] : m_defaultArticles)
        EnableArticle(name, true);
}

void JournalManager::OnStoreLoaded()
{
    // A page the script no longer has would end the game when that
    // character's journal opens: the default page takes over instead.
    std::vector<Character::Type> stale;
    // Keys are gathered first because erasing from the map during this loop would invalidate its
    // iterator.
    for (const auto& [character, name] : m_currentPages->Peek())
        if (FindArticle(name, true) == nullptr)
            stale.push_back(character);
    for (Character::Type character : stale) {
        LogWarning("JOURNAL", Format("The saved page '%s' of character %d is no article of the journal: the "
                                     "default page is shown instead",
                                     m_currentPages->Peek().at(character), int(character)));
        m_currentPages->Get().erase(character);
    }
    // Called for its side effect: an out-of-range destination is logged and corrected as soon as
    // the store is loaded.
    GetBackButtonDest();
}

JournalManager* GetJournalManager()
{
    return g_journalManager;
}

void DestroyJournalManager()
{
    delete g_journalManager;
    g_journalManager = nullptr;
}

} // namespace zandor_interactive

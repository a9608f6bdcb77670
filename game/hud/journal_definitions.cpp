// Reads "scripts/journal.lua" into the journal manager: its pages, the groups
// of pages that unlock together and each character's default page.
#include "game/hud/journal_manager.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"

#include "core/platform/format.h"
#include "core/script/script.h"

#include <lua.hpp>

#include <cmath>
#include <limits>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kScript = "scripts/journal.lua";
constexpr const char* kImagePath = "gui/journal_images/images/journal_images_pr_%s.png";

// Toward zero; values beyond an int saturate.
int Truncate(double value)
{
    const double whole = std::trunc(value);
    // The tests are negated so that NaN, which fails both comparisons, ends at the lowest int
    // instead of reaching the cast, where it would be undefined. So -2.7 gives -2 and 1e12 gives
    // the highest int.
    if (!(whole > double(std::numeric_limits<int>::lowest())))
        return std::numeric_limits<int>::lowest();
    if (!(whole < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(whole);
}

// The field of the table at the (absolute) index.
double NumberField(lua_State* L, int table, const char* key, double defaultValue)
{
    lua_getfield(L, table, key);
    // lua_isnumber also accepts a string that reads as a number, so "12" counts as 12; a missing
    // field or another type gives the default.
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : defaultValue;
    lua_pop(L, 1);
    return value;
}

str StringField(lua_State* L, int table, const char* key)
{
    lua_getfield(L, table, key);
    const str value = GetLuaString(L, -1);
    lua_pop(L, 1);
    return value;
}

[[noreturn]] void ParseFailure(const char* array)
{
    FatalError(Format("Can not parse '%s' table in scripts/journal.lua", str(array)));
}

// Pushes element i of the array at the index, which must be a table.
void PushElementTable(lua_State* L, int array, int i, const char* arrayName)
{
    // On success the element stays on the stack for the caller to pop. A hole in the array reads
    // as nil and is fatal here.
    lua_rawgeti(L, array, i);
    if (!lua_istable(L, -1))
        FatalError(Format("Element %d of '%s' in scripts/journal.lua is not a table", i, str(arrayName)));
}

int Length(lua_State* L, int table)
{
    return int(lua_objlen(L, table));
}

} // namespace

// Reads one script in a Lua state of its own, closed when the reader goes.
class JournalDefinitionReader
{
public:
    explicit JournalDefinitionReader(JournalManager& manager) : m_manager(manager) {}

    void Read()
    {
        TScript script;
        lua_State* L = script.GetOwnState();
        // The file's return value is stored in a global of this private state, so journal.lua has
        // to return its table rather than set one.
        script.DoLuaString(Format("JournalDefinitions = dofile('%s')", str(kScript)));
        lua_getglobal(L, "JournalDefinitions");
        if (!lua_istable(L, -1))
            FatalError("Can not load scripts/journal.lua script");
        const int root = lua_gettop(L);
        // Articles come first because the equivalents are looked up among them by name. Each
        // reader leaves the stack as it found it, which keeps the root index valid.
        ReadArticles(L, root);
        ReadEquivalents(L, root);
        ReadDefaults(L, root);
        lua_settop(L, 0);
    }

private:
    // Pushes the array under the key; fatal when it is no table.
    static int PushArray(lua_State* L, int root, const char* key)
    {
        lua_getfield(L, root, key);
        if (!lua_istable(L, -1))
            ParseFailure(key);
        // The returned index is absolute, so it holds while elements are pushed above it; the
        // caller pops the array.
        return lua_gettop(L);
    }

    void ReadArticles(lua_State* L, int root)
    {
        const int articles = PushArray(L, root, "Articles");
        for (int i = 1, count = Length(L, articles); i <= count; ++i) {
            PushElementTable(L, articles, i, "Articles");
            m_manager.m_articles.push_back(ReadArticle(L, lua_gettop(L)));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }

    std::unique_ptr<JournalManager::Article> ReadArticle(lua_State* L, int table)
    {
        auto article = std::make_unique<JournalManager::Article>();
        article->SetName(StringField(L, table, "Name"));
        // None doubles as the default, so a missing character and an explicit None both end at the
        // check below.
        const int character = Truncate(NumberField(L, table, "Character", Character::None));
        article->SetCharacter(character);
        article->SetTitle(StringField(L, table, "Title"));
        if (article->GetName().IsEmpty())
            FatalError("Article's name can not be empty!");
        if (character == Character::None)
            FatalError("Article must be assigned to the character!");
        // Data is optional: without it the article gets no records here. The pop stands outside
        // the test because lua_getfield pushes a value in either case, nil included.
        lua_getfield(L, table, "Data");
        if (lua_istable(L, -1)) {
            const int data = lua_gettop(L);
            for (int i = 1, count = Length(L, data); i <= count; ++i) {
                PushElementTable(L, data, i, "Data");
                article->GetRecords().push_back(ReadRecord(L, lua_gettop(L)));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return article;
    }

    static std::unique_ptr<JournalManager::Record> ReadRecord(lua_State* L, int table)
    {
        // The number is truncated, so 2.9 selects the same kind as 2; a value that matches no kind
        // is fatal.
        switch (Truncate(NumberField(L, table, "Type", 0))) {
        case JournalManager::rtText:
            return std::make_unique<JournalManager::TextRecord>(StringField(L, table, "Text"));
        // The name becomes a path by filling the pattern: "rose" gives journal_images_pr_rose.png
        // in the images directory. Rotation is written in degrees and kept in radians, so 90
        // becomes about 1.5708; numbers left out are 0.
        case JournalManager::rtImage: {
            auto image = std::make_unique<JournalManager::ImageRecord>();
            image->image = Format(kImagePath, StringField(L, table, "Image"));
            image->offset = float(NumberField(L, table, "Offset", 0));
            // Degrees to radians in single precision, as the pictures were
            // placed with.
            image->rotation = float(NumberField(L, table, "Rotation", 0)) * (1.0f / 180.0f) * 3.14159265f;
            image->margin = float(NumberField(L, table, "Margin", 0));
            return image;
        }
        case JournalManager::rtEmptySpace:
            return std::make_unique<JournalManager::EmptySpaceRecord>(
                Truncate(NumberField(L, table, "Space", 0)));
        case JournalManager::rtPageBreak:
            return std::make_unique<JournalManager::PageBreakRecord>();
        default:
            FatalError("Unknown record type");
        }
    }

    void ReadEquivalents(lua_State* L, int root)
    {
        const int groups = PushArray(L, root, "Equivalents");
        for (int i = 1, count = Length(L, groups); i <= count; ++i) {
            PushElementTable(L, groups, i, "Equivalents");
            const int group = lua_gettop(L);
            // A set, so a name repeated in a group counts once.
            std::set<str> names;
            for (int j = 1, size = Length(L, group); j <= size; ++j) {
                // Elements here are plain names, not tables, so PushElementTable does not apply.
                lua_rawgeti(L, group, j);
                const str name = GetLuaString(L, -1);
                lua_pop(L, 1);
                if (name.IsEmpty())
                    FatalError("Article name in equivalents can not be empty!");
                // A name has to be one of the articles read before; a misspelling stops the load.
                if (m_manager.FindArticle(name, true) == nullptr)
                    FatalError(Format("Can not find article with name '%s'", name));
                names.insert(name);
            }
            // An empty group is dropped, so a set stored here has at least one name.
            if (!names.empty())
                m_manager.m_equivalents.push_back(std::move(names));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }

    void ReadDefaults(lua_State* L, int root)
    {
        const int defaults = PushArray(L, root, "DefaultArticles");
        for (int i = 1, count = Length(L, defaults); i <= count; ++i) {
            PushElementTable(L, defaults, i, "DefaultArticles");
            const int entry = lua_gettop(L);
            const int character = Truncate(NumberField(L, entry, "Character", Character::None));
            const str name = StringField(L, entry, "Article");
            if (character == Character::None)
                FatalError("Character in defaultArticle can not be Character::None");
            if (name.IsEmpty())
                FatalError(Format("Default article for character %d, can not be empty", character));
            // Checked before the store, as assigning through the map would silently replace the
            // first default.
            if (m_manager.m_defaultArticles.count(character) != 0)
                FatalError(Format("Default article for character %d already exists!", character));
            m_manager.m_defaultArticles[character] = name;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }

    JournalManager& m_manager;
};

// The manager should hold no definitions yet, since nothing is cleared first: a second call on a
// filled one would append the articles again and then end at the first default that is already
// there.
void JournalManager::LoadDefinitions()
{
    JournalDefinitionReader(*this).Read();
}

} // namespace zandor_interactive

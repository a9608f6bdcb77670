// The journal: its definitions, scripts/journal.lua, read as the session
// reads them, and the player's store of it (store 4), loaded against the
// sample's definitions. The first byte picks which of the two the rest is.
// Then every character's journal is opened and paged through as the player
// would. Bad definitions may end the game with their message; a damaged
// store may not: it loads as the defaults or keeps what fits the journal.
#include "game/hud/journal_manager.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/work_folder.h"

#include "core/platform/fatal_exit.h"
#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/script/script.h"
#include "game/core/lua_functions.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace zandor_interactive;

struct FatalRaised
{
};

std::string g_fatalMessage;

void NoBox(const QL50::str& message, const QL50::str&)
{
    g_fatalMessage = message.c_str();
}

void ThrowOnExit(int)
{
    throw FatalRaised{};
}

struct Folder
{
    Folder() : sample(QL50::fuzz::ContentText("scripts/journal.lua"))
    {
        user = fuzz_files::UserFolder("zi_fuzz_journal");
        QL50::SetFileRoots(user.c_str(), "", "");
        QL50::SetSetting(QL50::SettingKey::kEncryptionKey, "Fuzz01234567");
        SetGameScriptForTests(&script);
    }
    std::string user;
    std::string sample;
    QL50::TScript script;
};

// Opens the character's journal and pages it from end to end. A journal
// without a page to open at is a fault of the definitions (the sample has
// none for Roland and never opens his): it is not opened.
void Browse(JournalManager& journal, int character)
{
    if (journal.GetDefaultArticles().count(character) == 0 &&
        journal.GetCurrentPages().count(Character::Type(character)) == 0)
        return;
    if (JournalManager::IndexArticle* index = journal.GetIndexArticle(character, true))
        index->Rebuild(journal);
    journal.HasAvailableArticle(character);
    const JournalManager::Article* current = journal.GetCurrentArticle(character);
    QL_FUZZ_CHECK(current != nullptr);
    for (int i = 0; i < 64 && journal.GetPreviousArticle(character) != nullptr; ++i)
        journal.SetCurrentArticle(journal.GetPreviousArticle(character));
    for (int i = 0; i < 64 && journal.GetNextArticle(character) != nullptr; ++i)
        journal.SetCurrentArticle(journal.GetNextArticle(character));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 14)
        return 0;
    static Folder* folder = new Folder();
    const bool definitions = (data[0] & 1) == 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (definitions && QL50::fuzz::MayRunLong(rest))
        return 0;
    const std::string& script = definitions ? rest : folder->sample;
    QL50::fuzz::TInputFile file("scripts/journal.lua", reinterpret_cast<const uint8_t*>(script.data()),
                                script.size());
    // Written whole every time: the file layer, which remembers where the
    // file is, finds it again.
    // The definitions are read with no store file, as for a new player.
    const std::string storePath = folder->user + "/default_4.dat";
    if (definitions) {
        std::remove(storePath.c_str());
    } else {
        std::ofstream store(storePath, std::ios::binary | std::ios::trunc);
        store.write(rest.data(), std::streamsize(rest.size()));
    }
    QL50::SetFatalExitHooks(&NoBox, &ThrowOnExit);
    bool fatal = false;
    try {
        JournalManager::Create();
        JournalManager& journal = *GetJournalManager();
        journal.GetStore().SetSaveOnDestruction(false);
        journal.GetBackButtonDest();
        journal.GetBackButtonSceneName();
        if (definitions) {
            for (int character = 0; character < Character::kCount; ++character)
                Browse(journal, character);
            journal.DebugEnableAllArticles();
            for (int character = 0; character < Character::kCount; ++character)
                Browse(journal, character);
        } else {
            // The sample has a default page for Edith only.
            Browse(journal, Character::Edith);
        }
    } catch (const FatalRaised&) {
        fatal = true;
    }
    // Whatever the store holds, the sample's journal opens.
    if (fatal && (!definitions || std::getenv("QL_FUZZ_VERBOSE") != nullptr))
        std::fprintf(stderr, "the journal ended the game: %s\n", g_fatalMessage.c_str());
    QL_FUZZ_CHECK(definitions || !fatal);
    DestroyJournalManager();
    QL50::SetFatalExitHooks(nullptr, nullptr);
    return 0;
}

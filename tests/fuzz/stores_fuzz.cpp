// The game's save files of stores 1, 2, 7 and 9, each loaded through its
// store as a profile's file would be: the first byte picks the store, the
// rest is the file. A damaged file must load as the documented defaults and
// hand the game values it can use: counts within their bounds, enumerations
// that exist, scores that do not wrap.
#include "game/core/game_preferences_store.h"
#include "game/core/game_state_store.h"
#include "game/core/lua_functions.h"
#include "game/core/statistics_manager.h"
#include "game/core/storage.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/work_folder.h"

#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/script/script.h"

#include <fstream>
#include <list>
#include <map>
#include <string>
#include <utility>

namespace {

using namespace zandor_interactive;

// The puzzle logic's store keeps its two scene names, the log of item states
// and the items' characters, in this order.
class PuzzleLogicStore
{
public:
    PuzzleLogicStore()
    {
        m_store.Bind(m_scene.GetVariable());
        m_store.Bind(m_zoomin.GetVariable());
        m_store.Bind(m_stateLog.GetVariable());
        m_store.Bind(m_characters.GetVariable());
        // Keeps the destructor from writing the loaded values back over the input file.
        m_store.SetSaveOnDestruction(false);
        // Comes after the binds, since loading fills the variables bound by then.
        m_store.Reload();
    }

private:
    StoreRoot<1, Storage> m_store;
    StorageValue<QL50::str> m_scene;
    StorageValue<QL50::str> m_zoomin;
    StorageValue<std::list<std::pair<QL50::str, uint32_t>>> m_stateLog;
    StorageValue<std::map<QL50::str, uint32_t>> m_characters;
};

// The surroundings the stores share across inputs. SetGameScriptForTests is given the address of
// the script member, so the object has to outlive the stores; the target creates it once and does
// not delete it.
struct Folder
{
    Folder()
    {
        user = fuzz_files::UserFolder("zi_fuzz_stores");
        QL50::SetFileRoots(user.c_str(), "", "");
        QL50::SetSetting(QL50::SettingKey::kEncryptionKey, "Fuzz01234567");
        SetGameScriptForTests(&script);
    }
    std::string user;
    QL50::TScript script;
};

// Reads the values through Peek right after loading, before the target changes any of them.
void CheckGameState(const GameStateStore& store)
{
    QL_FUZZ_CHECK(store.Hints->Peek() >= 0 && store.Hints->Peek() <= 1000000);
    QL_FUZZ_CHECK(store.Coins->Peek() <= 1000000u && store.Jewels->Peek() <= 1000000u);
    QL_FUZZ_CHECK(store.JbBonusCounts->Peek().size() == size_t(GameStateStore::kBonusKinds));
    for (int count : store.JbBonusCounts->Peek())
        QL_FUZZ_CHECK(count >= 0 && count <= 1000000);
    // The upper bound is inclusive: with n kinds the value may be n, one past the last index of
    // JbBonusCounts, so it cannot index that list unchecked.
    QL_FUZZ_CHECK(store.SelectedJbBonus->Peek() <= unsigned(GameStateStore::kBonusKinds));
    QL_FUZZ_CHECK(store.TimerMode->Peek() >= kTimerNone && store.TimerMode->Peek() <= kTimerScrolling);
    // None is the top of the accepted range, so a loaded scene may be keyed by it.
    for (const auto& scene : store.LastScenes->Peek())
        QL_FUZZ_CHECK(scene.first >= Character::Roland && scene.first <= Character::None);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One byte is needed to pick the store; a single byte leaves an empty save file.
    if (size < 1 || size > 1 << 16)
        return 0;
    static Folder* folder = new Folder();
    const int stores[] = {1, 2, 7, 9};
    // A first byte of 6 gives 6 % 4 = 2, which picks store 7 and the file default_7.dat.
    const int number = stores[data[0] % 4];
    {
        std::ofstream file(folder->user + "/default_" + std::to_string(number) + ".dat", std::ios::binary);
        file.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    // Done after the file is written and before a store loads, so that an index kept from an
    // earlier input does not answer for this one.
    QL50::ClearFileIndex();
    switch (number) {
    case 1: {
        // The constructor does the whole load; the check is that it and the destructor finish.
        PuzzleLogicStore store;
        break;
    }
    case 2: {
        CreateGameStateStore();
        GameStateStore& store = *GetGameStateStore();
        // Set before the changes below, so that destroying the store does not save them.
        store.GetStore().SetSaveOnDestruction(false);
        CheckGameState(store);
        // The count must stop at the int maximum instead of wrapping. From a loaded 0 the first
        // call just reaches 2147483647 and the second would overflow; from 5 the first already
        // would.
        store.ChangeBonusCount(0, 0x7FFFFFFF);
        store.ChangeBonusCount(0, 0x7FFFFFFF);
        QL_FUZZ_CHECK(store.JbBonusCounts->Peek()[0] == 0x7FFFFFFF);
        DestroyGameStateStore();
        break;
    }
    case 7: {
        CreateStatisticsManager();
        StatisticsManager& stats = *GetStatisticsManager();
        stats.GetStore().SetSaveOnDestruction(false);
        for (const auto& act : stats.Acts->Peek()) {
            for (int type = 1; type <= 7; ++type)
                QL_FUZZ_CHECK(act.second.GetItemCount(type) >= 0 && act.second.GetItemCount(type) <= 1000000);
            QL_FUZZ_CHECK(act.second.GetChapterScore() >= 0);
        }
        // Checked apart from the chapter scores, because a sum can wrap even when each of its
        // parts is in range.
        QL_FUZZ_CHECK(stats.GetTotalScore() >= 0);
        DestroyStatisticsManager();
        break;
    }
    // Only store 9 gets here, as the table holds no other number.
    default: {
        CreateGamePreferencesStore();
        GamePreferencesStore& store = *GetGamePreferencesStore();
        store.GetStore().SetSaveOnDestruction(false);
        for (const auto& volume : store.SoundVolumes().Peek()) {
            QL_FUZZ_CHECK(volume.first >= svtActionSounds && volume.first <= svtVoiceOver);
            // A NaN read from the file fails too, since it compares false with both bounds.
            QL_FUZZ_CHECK(volume.second >= 0.0f && volume.second <= 1.0f);
        }
        DestroyGamePreferencesStore();
        break;
    }
    }
    return 0;
}

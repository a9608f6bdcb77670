// The mechanism puzzles' stores kept per visit: store 5 of the mechanical
// puzzles and store 6 of the viper pit, each a map of part names to their
// saved states, bound and loaded as the surfaces bind and load them. The
// first byte picks the store, the rest is its file. A damaged file loads as
// the defaults (no part saved); whatever loads, the puzzles read it: they
// look up parts by name and compare the state with their placed value.
#include "game/minigames_difference/item_persistent_state.h"
#include "game/minigames_difference/item_state_map.h"
#include "game/minigames_difference/viper_pit_item_persistent_state.h"
#include "game/minigames_difference/visit_store.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/work_folder.h"

#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/script/script.h"
#include "game/core/lua_functions.h"

#include <fstream>
#include <string>

namespace {

using namespace zandor_interactive;

struct Folder
{
    Folder()
    {
        user = fuzz_files::UserFolder("zi_fuzz_visit_stores");
        QL50::SetFileRoots(user.c_str(), "", "");
        QL50::SetSetting(QL50::SettingKey::kEncryptionKey, "Fuzz01234567");
        SetGameScriptForTests(&script);
    }
    std::string user;
    QL50::TScript script;
};

template <int N, class Record> void Load(Folder& folder, const uint8_t* data, size_t size)
{
    const QL50::str name = VisitStore<N>::MakeName("mg_fuzz", 2);
    {
        std::ofstream file(folder.user + "/default_" + std::to_string(N) + name.c_str() + ".dat",
                           std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    QL50::ClearFileIndex();
    VisitStore<N> store;
    ItemStateMap<Record> states;
    states.BindTo(store.Get());
    store.Get().SetSaveOnDestruction(false);
    store.Load("mg_fuzz", 2);
    // Each saved record is a whole record: at least its four bytes of state
    // and a text's length came from the file.
    QL_FUZZ_CHECK(states.Peek().size() <= size / 8);
    for (const auto& [part, record] : states.Peek()) {
        (void)part;
        if (record.state == Record::kPlaced)
            QL_FUZZ_CHECK(record.placement.ByteLength() < int(size));
    }
    states.FindSavedState("part");
    states.SavedState("part").state = Record::kPlaced;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    static Folder* folder = new Folder();
    if (data[0] & 1)
        Load<6, ViperPitItemPersistentState>(*folder, data + 1, size - 1);
    else
        Load<5, ItemPersistentState>(*folder, data + 1, size - 1);
    return 0;
}

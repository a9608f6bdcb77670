/*
 * Looks up a view by walking the views table one name at a time, then lists that view's keys, over
 * a read-only SQLite connection of its own instead of through Store.
 */
#include "host/store/store_keys.h"

#include <sqlite3.h>

namespace host::store {

std::vector<std::string> ReadViewKeys(const std::string& path, const std::vector<std::string>& viewPath)
{
    std::vector<std::string> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle to free; closing a null one does nothing.
        sqlite3_close(db);
        return keys;
    }
    // Another process may be writing; wait for it as the store itself does.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_int64 view = 0; // the root
    bool found = true;
    sqlite3_stmt* find = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id FROM views WHERE parent = ?1 AND name = ?2", -1, &find, nullptr) !=
        SQLITE_OK)
        found = false;
    // Each name is looked up under the id the last one gave: for savers, Test, first under 0, then
    // under the id of savers. An empty path stays at 0.
    for (const std::string& name : viewPath) {
        if (!found)
            break;
        // A statement that has been stepped takes new bindings only after a reset.
        sqlite3_reset(find);
        sqlite3_bind_int64(find, 1, view);
        sqlite3_bind_text(find, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(find) == SQLITE_ROW;
        if (found)
            view = sqlite3_column_int64(find, 0);
    }
    sqlite3_finalize(find);
    sqlite3_stmt* list = nullptr;
    if (found && sqlite3_prepare_v2(db, "SELECT key FROM rows WHERE view = ?1 ORDER BY key", -1, &list,
                                    nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(list, 1, view);
        while (sqlite3_step(list) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
            keys.emplace_back(text ? text : "", std::size_t(sqlite3_column_bytes(list, 0)));
        }
    }
    // Statements go before the connection, which sqlite3_close would otherwise refuse to close.
    sqlite3_finalize(list);
    sqlite3_close(db);
    return keys;
}

} // namespace host::store

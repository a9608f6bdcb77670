#include "host/store/store_test_support.h"

#include <sqlite3.h>

namespace host::store::testing {

bool ExecuteOnFile(const std::string& path, const std::string& sql, std::string* error)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    char* message = nullptr;
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok && error != nullptr)
        *error = message != nullptr ? message : (db != nullptr ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

} // namespace host::store::testing

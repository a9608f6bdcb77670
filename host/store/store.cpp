#include "host/store/store.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace host::store {

namespace {

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS views("
                                "  id INTEGER PRIMARY KEY,"
                                "  parent INTEGER NOT NULL,"
                                "  name TEXT," // NULL for numbered items, ordered by id
                                "  UNIQUE(parent, name));"
                                "CREATE TABLE IF NOT EXISTS rows("
                                "  view INTEGER NOT NULL,"
                                "  key TEXT NOT NULL,"
                                "  value BLOB NOT NULL,"
                                "  PRIMARY KEY(view, key)) WITHOUT ROWID;";

// The subtree of one view: the view and every view below it. UNION, not
// UNION ALL: a view met again ends the walk, so even views whose parents loop
// (a damaged file) cannot make it endless.
#define QL_SUBTREE                                                                                           \
    "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION SELECT views.id FROM views JOIN subtree ON "             \
    "views.parent = subtree.id) "

// The number of views whose parent chain loops instead of ending at the root
// or at a view that is gone: the views that neither descend from the root nor
// from a missing parent. A row that claims the root's own id closes a loop
// through the root.
constexpr const char* kLoopingViews =
    "WITH RECURSIVE grounded(id) AS (SELECT id FROM views WHERE id != 0 AND (parent = 0 OR parent NOT IN "
    "(SELECT id FROM views)) UNION SELECT views.id FROM views JOIN grounded ON views.parent = grounded.id "
    "WHERE views.id != 0) "
    "SELECT (SELECT count(*) FROM views) - (SELECT count(*) FROM grounded)";

enum Statement
{
    kFindView,
    kAddView,
    kItems,
    kGet,
    kPut,
    kRemoveRows,
    kRemoveViews,
    kBegin,
    kCommit,
    kStatementCount
};

constexpr const char* kStatementText[kStatementCount] = {
    "SELECT id FROM views WHERE parent = ?1 AND name = ?2",
    "INSERT INTO views(parent, name) VALUES(?1, ?2)",
    "SELECT id FROM views WHERE parent = ?1 AND name IS NULL ORDER BY id",
    "SELECT value FROM rows WHERE view = ?1 AND key = ?2",
    // An unchanged value is not written again, so a commit touches only
    // what really changed.
    "INSERT INTO rows(view, key, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(view, key) DO UPDATE SET value = excluded.value WHERE value IS NOT excluded.value",
    QL_SUBTREE "DELETE FROM rows WHERE view IN subtree",
    QL_SUBTREE "DELETE FROM views WHERE id IN subtree",
    "BEGIN",
    "COMMIT",
};

#undef QL_SUBTREE

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The size of the file in bytes; -1 when there is none.
int64_t SizeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? int64_t(info.st_size) : -1;
}

// Copies the file whole through a temporary beside the target, synced before
// it takes the target's name: the target is the old copy or the new one.
bool CopyWhole(const std::string& from, const std::string& to)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr)
        return false;
    // Named by the process: two copies of a program on one folder may write
    // the same good copy at once.
    const std::string temporary = to + "." + std::to_string(getpid()) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    bool copied = out != nullptr;
    char buffer[1 << 14];
    while (copied) {
        const size_t read = std::fread(buffer, 1, sizeof buffer, in);
        if (read == 0) {
            copied = std::ferror(in) == 0;
            break;
        }
        copied = std::fwrite(buffer, 1, read, out) == read;
    }
    std::fclose(in);
    if (out != nullptr) {
        copied = copied && std::fflush(out) == 0 && fsync(fileno(out)) == 0;
        copied = std::fclose(out) == 0 && copied;
    }
    if (copied && std::rename(temporary.c_str(), to.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

// Errors that leave the file as it was because it could not be had at all:
// another process holds it, or the folder, the disk or the permissions keep
// it out of reach. Any other failure to read a store is the file's own
// damage; a damaged schema makes the database answer even "out of memory".
bool IsOutOfReach(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
}

bool IsBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

// Whether a table of the store is there in another shape: the statements
// would still prepare over it, but a views table whose id is no row id, or
// rows without their key, lose what is written to them.
bool HasTablesOfAnotherShape(sqlite3* handle)
{
    constexpr const char* kShape =
        "SELECT (SELECT group_concat(shape, ',') FROM (SELECT name || ' ' || upper(type) || ' ' || pk AS "
        "shape "
        "FROM pragma_table_info('views') ORDER BY cid)), "
        "(SELECT group_concat(shape, ',') FROM (SELECT name || ' ' || upper(type) || ' ' || pk AS shape "
        "FROM pragma_table_info('rows') ORDER BY cid))";
    sqlite3_stmt* shape = nullptr;
    bool other = false;
    if (sqlite3_prepare_v2(handle, kShape, -1, &shape, nullptr) == SQLITE_OK &&
        sqlite3_step(shape) == SQLITE_ROW) {
        const auto* views = reinterpret_cast<const char*>(sqlite3_column_text(shape, 0));
        const auto* rows = reinterpret_cast<const char*>(sqlite3_column_text(shape, 1));
        // A table that is not there yet is made at the open.
        other = (views && std::strcmp(views, "id INTEGER 1,parent INTEGER 0,name TEXT 0") != 0) ||
                (rows && std::strcmp(rows, "view INTEGER 1,key TEXT 2,value BLOB 0") != 0);
    }
    sqlite3_finalize(shape);
    return other;
}

// Whether the views table holds views whose parents loop: removing one would
// otherwise walk a subtree without end. A file without the table has none.
bool HasLoopingViews(sqlite3* handle)
{
    sqlite3_stmt* count = nullptr;
    bool looping = false;
    if (sqlite3_prepare_v2(handle, kLoopingViews, -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW)
        looping = sqlite3_column_int64(count, 0) > 0;
    sqlite3_finalize(count);
    return looping;
}

} // namespace

struct Store::Database
{
    sqlite3* handle = nullptr;
    sqlite3_stmt* statements[kStatementCount] = {};

    ~Database()
    {
        for (sqlite3_stmt* statement : statements)
            sqlite3_finalize(statement);
        // Closing with a transaction open rolls it back.
        sqlite3_close(handle);
    }

    // The statement reset and with its bindings cleared, ready to bind.
    sqlite3_stmt* Use(Statement which)
    {
        sqlite3_stmt* statement = statements[which];
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return statement;
    }

    // Runs a statement that returns no rows.
    bool Run(Statement which)
    {
        sqlite3_stmt* statement = statements[which];
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        return result == SQLITE_DONE;
    }

    // Runs a statement whose first column of its first row is an integer;
    // `result` is the step's.
    int64_t Integer(Statement which, int64_t fallback, int& result)
    {
        sqlite3_stmt* statement = statements[which];
        result = sqlite3_step(statement);
        const int64_t value = result == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : fallback;
        sqlite3_reset(statement);
        return value;
    }

    bool InTransaction() const { return !sqlite3_get_autocommit(handle); }
};

Store::Store() = default;

Store::~Store() = default;

bool Store::Open(const std::string& path, const std::string& goodCopyPath)
{
    Close();
    m_path = path;
    m_goodCopy = goodCopyPath;
    m_movedAside.clear();
    m_lastError.clear();
    m_found = Found::kUsable;
    m_changesCopied = -1;
    m_dropped = m_droppedAccepted = m_changed = m_held = false;
    bool unreadable = false;
    // A store of no bytes opens as a new one, but a store is never written
    // empty: it is one whose content was lost. So is a store gone from the
    // disk while its good copy stays: opened as a new one, its first commit
    // would copy an empty store over the good copy.
    const int64_t size = SizeOf(path);
    const bool goneWithCopy = size < 0 && HasGoodCopy();
    if (size != 0 && !goneWithCopy) {
        if (OpenDatabase(path, unreadable)) {
            if (!m_goodCopy.empty() && !HasGoodCopy())
                WriteGoodCopy();
            else
                m_changesCopied = sqlite3_total_changes(m_db->handle);
            return true;
        }
        if (!unreadable)
            return false;
        MoveAside(path);
    }
    // An empty file is kept as it is (its owner may have made it private
    // before the first open): the database takes it as a new one.
    if (RestoreGoodCopy(path)) {
        m_found = Found::kRestored;
        m_changesCopied = sqlite3_total_changes(m_db->handle);
        return true;
    }
    // A store that is gone, with a good copy no better, is as one that was
    // never made: nothing it held could be read.
    m_found = goneWithCopy ? Found::kUsable : Found::kStartedEmpty;
    return OpenDatabase(path, unreadable);
}

bool Store::HasGoodCopy() const
{
    return !m_goodCopy.empty() && SizeOf(m_goodCopy) > 0;
}

bool Store::RestoreGoodCopy(const std::string& path)
{
    if (!HasGoodCopy() || !CopyWhole(m_goodCopy, path))
        return false;
    bool unreadable = false;
    if (OpenDatabase(path, unreadable))
        return true;
    // The copy is no better: the store starts afresh, and the next commit
    // writes a good copy again.
    std::remove(path.c_str());
    return false;
}

void Store::WriteGoodCopy()
{
    if (!m_db || m_goodCopy.empty())
        return;
    const int64_t changes = sqlite3_total_changes(m_db->handle);
    if (changes == m_changesCopied)
        return;
    // Between commits the file holds exactly the committed state.
    if (CopyWhole(m_path, m_goodCopy))
        m_changesCopied = changes;
}

bool Store::Failed()
{
    if (!m_db)
        return false;
    m_lastError = sqlite3_errmsg(m_db->handle);
    m_held = m_held || IsBusy(sqlite3_extended_errcode(m_db->handle));
    const int code = sqlite3_system_errno(m_db->handle);
    if (code != 0)
        m_lastError += std::string(" (") + std::strerror(code) + ")";
    // The database ended the transaction over this failure: what it held is
    // gone, and the next commit must say so rather than succeed. When the
    // failed change was the first, its caller has heard of it, and once
    // another change starts a new transaction nothing is missing from it.
    if (!m_db->InTransaction()) {
        m_dropped = true;
        m_droppedAccepted = m_droppedAccepted || m_changed;
        m_changed = false;
    }
    return false;
}

void Store::Read(int result)
{
    m_lastReadFailed = result != SQLITE_ROW && result != SQLITE_DONE;
    if (!m_lastReadFailed)
        return;
    m_held = true;
    m_lastError = sqlite3_errmsg(m_db->handle);
}

bool Store::BeginChange()
{
    if (m_db->InTransaction())
        return true;
    // Reads need no transaction: holding one from the first read on would
    // keep every other process's commit out of the file until this one
    // commits. A change starts one, which its commit ends.
    if (!m_db->Run(kBegin))
        return Failed();
    if (m_dropped && !m_droppedAccepted)
        m_dropped = false;
    return true;
}

bool Store::Changed(bool done)
{
    if (!done)
        return Failed();
    m_changed = true;
    return true;
}

bool Store::OpenDatabase(const std::string& path, bool& unreadable)
{
    auto db = std::make_unique<Database>();
    int result = sqlite3_open_v2(path.c_str(), &db->handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK)
        return false;
    sqlite3_extended_result_codes(db->handle, 1);
    sqlite3_busy_timeout(db->handle, 2000);
    // The first read of the header tells a database from any other file; the
    // check then finds damage inside one. The whole check, indexes against
    // their tables too: a store's file is small, and an index that the quick
    // check passes can still fail every later write of a new view.
    sqlite3_stmt* check = nullptr;
    result = sqlite3_prepare_v2(db->handle, "PRAGMA integrity_check(1)", -1, &check, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_step(check);
        if (result == SQLITE_ROW) {
            const unsigned char* verdict = sqlite3_column_text(check, 0);
            result = verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok" ? SQLITE_OK
                                                                                            : SQLITE_CORRUPT;
        }
    }
    sqlite3_finalize(check);
    if (result == SQLITE_OK && (HasTablesOfAnotherShape(db->handle) || HasLoopingViews(db->handle)))
        result = SQLITE_CORRUPT;
    // A file the process may only read still holds its players: it opens
    // for reading (sqlite falls back to that), and every write is refused
    // with its reason instead.
    if (result == SQLITE_OK && sqlite3_db_readonly(db->handle, "main") != 1)
        result = sqlite3_exec(db->handle, kSchema, nullptr, nullptr, nullptr);
    // Statements that do not prepare mean tables of another shape.
    for (int i = 0; i < kStatementCount && result == SQLITE_OK; ++i)
        result = sqlite3_prepare_v3(db->handle, kStatementText[i], -1, SQLITE_PREPARE_PERSISTENT,
                                    &db->statements[i], nullptr);
    if (result != SQLITE_OK) {
        unreadable = !IsOutOfReach(result);
        m_lastError = sqlite3_errstr(result);
        if (IsBusy(result)) {
            m_found = Found::kInUse;
            m_held = true;
        }
        return false;
    }
    m_db = std::move(db);
    return true;
}

void Store::MoveAside(const std::string& path)
{
    std::string aside = path + ".damaged";
    for (int n = 2; Exists(aside); ++n)
        aside = path + ".damaged" + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) != 0)
        return;
    m_movedAside = aside;
}

bool Store::IsOpen() const
{
    return m_db != nullptr;
}

void Store::Close()
{
    m_db.reset();
}

bool Store::Commit()
{
    if (!m_db)
        return false;
    // A write that failed badly enough (a full disk) makes the database end
    // the transaction and drop what it held. The failure that did so, already
    // noted, is the reason to give, not the transaction that is now missing.
    if (m_dropped) {
        m_dropped = false;
        m_droppedAccepted = false;
        if (m_lastError.empty())
            m_lastError = "a failed write dropped the changes";
        // What was written since the drop is not half of anything: it stays
        // for the next commit.
        return false;
    }
    if (!m_db->InTransaction())
        return true;
    const bool committed = m_db->Run(kCommit) || Failed();
    // Whatever this commit dropped, its failure says so itself.
    m_dropped = false;
    m_droppedAccepted = false;
    if (committed) {
        m_changed = false;
        m_lastError.clear();
        WriteGoodCopy();
    }
    return committed;
}

ViewId Store::FindView(ViewId parent, const std::string& name)
{
    if (!m_db)
        return 0;
    sqlite3_stmt* statement = m_db->Use(kFindView);
    sqlite3_bind_int64(statement, 1, parent);
    sqlite3_bind_text(statement, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
    int result = SQLITE_OK;
    const ViewId found = m_db->Integer(kFindView, 0, result);
    Read(result);
    return found;
}

ViewId Store::MakeView(ViewId parent, const std::string& name)
{
    // A view the read could not look for is not added: it may be there, and
    // a file held past one wait is not waited for again.
    const ViewId found = FindView(parent, name);
    if (found || !m_db || m_lastReadFailed)
        return found;
    if (!BeginChange())
        return 0;
    sqlite3_stmt* statement = m_db->Use(kAddView);
    sqlite3_bind_int64(statement, 1, parent);
    sqlite3_bind_text(statement, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
    return Changed(m_db->Run(kAddView)) ? sqlite3_last_insert_rowid(m_db->handle) : 0;
}

std::vector<ViewId> Store::Items(ViewId parent)
{
    std::vector<ViewId> items;
    if (!m_db)
        return items;
    sqlite3_stmt* statement = m_db->Use(kItems);
    sqlite3_bind_int64(statement, 1, parent);
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW)
        items.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_reset(statement);
    Read(result);
    return items;
}

ViewId Store::AddItem(ViewId parent)
{
    if (!m_db)
        return 0;
    if (!BeginChange())
        return 0;
    sqlite3_stmt* statement = m_db->Use(kAddView);
    sqlite3_bind_int64(statement, 1, parent);
    sqlite3_bind_null(statement, 2);
    return Changed(m_db->Run(kAddView)) ? sqlite3_last_insert_rowid(m_db->handle) : 0;
}

bool Store::RemoveView(ViewId view)
{
    if (!m_db || !BeginChange())
        return false;
    sqlite3_bind_int64(m_db->Use(kRemoveRows), 1, view);
    if (!Changed(m_db->Run(kRemoveRows)))
        return false;
    sqlite3_bind_int64(m_db->Use(kRemoveViews), 1, view);
    return Changed(m_db->Run(kRemoveViews));
}

bool Store::Get(ViewId view, const std::string& key, Bytes& value)
{
    if (!m_db)
        return false;
    sqlite3_stmt* statement = m_db->Use(kGet);
    sqlite3_bind_int64(statement, 1, view);
    sqlite3_bind_text(statement, 2, key.data(), int(key.size()), SQLITE_TRANSIENT);
    const int result = sqlite3_step(statement);
    const bool found = result == SQLITE_ROW;
    if (found) {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
        value.assign(bytes, bytes + sqlite3_column_bytes(statement, 0));
    }
    sqlite3_reset(statement);
    Read(result);
    return found;
}

bool Store::Put(ViewId view, const std::string& key, const Bytes& value)
{
    if (!m_db)
        return false;
    // A value that is there already is no change: writing it would take the
    // file's write lock from other processes until the next commit.
    Bytes stored;
    if (Get(view, key, stored) && stored == value)
        return true;
    if (m_lastReadFailed)
        return false; // not written over a row the read could not see, as in MakeView
    if (!BeginChange())
        return false;
    sqlite3_stmt* statement = m_db->Use(kPut);
    sqlite3_bind_int64(statement, 1, view);
    sqlite3_bind_text(statement, 2, key.data(), int(key.size()), SQLITE_TRANSIENT);
    // A zero-length blob must still be a blob, not NULL.
    sqlite3_bind_blob(statement, 3, value.empty() ? "" : static_cast<const void*>(value.data()),
                      int(value.size()), SQLITE_TRANSIENT);
    return Changed(m_db->Run(kPut));
}

} // namespace host::store

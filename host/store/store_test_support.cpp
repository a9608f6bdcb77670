/*
 * Lets tests disturb a store's SQLite file from outside, by running SQL on a separate connection
 * or by locking it from a forked child. One byte on the first pipe reports whether the lock was
 * obtained, and closing the second pipe tells the child to exit.
 */
#include "host/store/store_test_support.h"

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

namespace host::store::testing {

bool ExecuteOnFile(const std::string& path, const std::string& sql, std::string* error)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    char* message = nullptr;
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    // Read before the free and close below, since both SQLite texts go with them; a failed open
    // leaves message null.
    if (!ok && error != nullptr)
        *error = message != nullptr ? message : (db != nullptr ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

LockHolder::LockHolder(const std::string& path)
{
    int ready[2];
    int release[2];
    if (pipe(ready) != 0)
        return;
    if (pipe(release) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    m_pid = fork();
    if (m_pid == 0) {
        close(ready[0]);
        // Holding its own copy of this end would keep the child from seeing end of file.
        close(release[1]);
        sqlite3* db = nullptr;
        const bool held = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                          sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        (void)!write(ready[1], held ? "h" : "f", 1);
        // Until the other end closes; the lock goes with the process.
        char ignored;
        while (read(release[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    // With this copy closed, a child that dies before answering ends the read instead of hanging
    // it.
    close(ready[1]);
    close(release[0]);
    m_release = release[1];
    char answer = 0;
    m_holding = m_pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'h';
    close(ready[0]);
}

LockHolder::~LockHolder()
{
    Release();
}

void LockHolder::Release()
{
    // Must come before waitpid, as the child waits for this close; the -1 resets make a second
    // call harmless.
    if (m_release >= 0)
        close(m_release);
    m_release = -1;
    if (m_pid > 0)
        waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    m_holding = false;
}

} // namespace host::store::testing

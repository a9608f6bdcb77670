#pragma once

#include <string>

namespace host::store::testing {

// Runs SQL straight on a store's file, past the store's own checks: how a
// test damages a store the way a crash or a stray tool would. False, with
// the reason in `error`, when the file cannot be opened or the SQL fails.
bool ExecuteOnFile(const std::string& path, const std::string& sql, std::string* error = nullptr);

// A process of its own that holds the store file's exclusive lock, as
// another program keeping the store does, until Release or its end.
class LockHolder
{
public:
    explicit LockHolder(const std::string& path);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Whether the lock was taken.
    bool Holding() const { return m_holding; }
    // Lets the lock go and waits for the process to end.
    void Release();

private:
    int m_pid = -1;
    int m_release = -1;
    bool m_holding = false;
};

} // namespace host::store::testing

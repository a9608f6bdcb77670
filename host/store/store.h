#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A small transactional store of key/value rows on one database file.
namespace host::store {

using Bytes = std::vector<unsigned char>;

// A view is a list of rows (text key, byte value) that may own subviews: named
// ones, found by their name, and numbered ones, kept in the order they were
// added so that removing one moves the later ones down. View 0 is the root,
// the parent of the top-level views.
using ViewId = int64_t;
constexpr ViewId kRootView = 0;

// Changes are held in one open transaction and reach the file only at
// Commit, atomically: a crash at any point leaves the last committed state.
// Between a commit and the next change the store holds no lock on the file,
// so other processes may read and commit it meanwhile.
class Store
{
public:
    Store();
    ~Store(); // discards what was not committed
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // How the last Open found the file.
    enum class Found
    {
        kUsable,       // a store, or no file yet (nor a usable good copy)
        kRestored,     // damaged, empty or gone: the good copy took its place
        kStartedEmpty, // damaged or empty, and no good copy to take its place
        kInUse,        // another process held the file past the wait: not opened
    };

    // Opens the file, creating it when absent. A file that is not a readable
    // store is first moved to a new name beside it (see MovedAsidePath); a
    // file of no bytes, or none while the good copy is there, is a store that
    // lost everything. Each is replaced by the good copy when one is given
    // and usable, else a fresh store is made. After every commit that changed the file (and once at the open,
    // when there is none) the file is copied to the good copy's path. False
    // when no store can be opened at the path.
    bool Open(const std::string& path, const std::string& goodCopyPath = std::string());
    bool IsOpen() const;
    // Discards what was not committed.
    void Close();
    // False, with the reason in LastError, when the changes did not reach
    // the file, or a failed write (a full disk) dropped changes that had been
    // taken before it. A failed change that dropped nothing else was told to
    // its caller and does not fail a later commit once a change follows.
    bool Commit();

    // Where an unreadable file was moved by the last Open; empty when none was.
    const std::string& MovedAsidePath() const { return m_movedAside; }
    Found HowFound() const { return m_found; }
    // Why the last change, commit or open that failed did so, in the
    // system's words ("database or disk is full", "Read-only file system");
    // empty while nothing failed.
    const std::string& LastError() const { return m_lastError; }
    // Whether the open, a read, a change or a commit since the open found the
    // file held by another process past the wait (or a read failed
    // otherwise): what the store answered may lack rows the file holds, and
    // what it took may not reach the file.
    bool WasHeld() const { return m_held; }

    // The named subview, or 0 when there is none.
    ViewId FindView(ViewId parent, const std::string& name);
    // The named subview, created when missing (0 on failure).
    ViewId MakeView(ViewId parent, const std::string& name);

    // The numbered subviews, in their order.
    std::vector<ViewId> Items(ViewId parent);
    // A new numbered subview after the others (0 on failure).
    ViewId AddItem(ViewId parent);
    // Removes a view with its rows and subviews.
    bool RemoveView(ViewId view);

    // False when the key has no row.
    bool Get(ViewId view, const std::string& key, Bytes& value);
    // Updates the key's row, or adds one.
    bool Put(ViewId view, const std::string& key, const Bytes& value);

private:
    struct Database;
    bool OpenDatabase(const std::string& path, bool& unreadable);
    void MoveAside(const std::string& path);
    bool HasGoodCopy() const; // one is given and holds bytes
    bool RestoreGoodCopy(const std::string& path);
    void WriteGoodCopy();
    bool Failed();         // notes the database's error; false
    void Read(int result); // notes whether the read failed
    bool BeginChange();    // the transaction a change goes into
    bool Changed(bool done);

    std::unique_ptr<Database> m_db; // one thread at a time
    std::string m_path;
    std::string m_goodCopy;
    std::string m_movedAside;
    std::string m_lastError;
    Found m_found = Found::kUsable;
    int64_t m_changesCopied = -1;   // the change count the good copy holds
    bool m_dropped = false;         // a failure ended the transaction since the last commit
    bool m_droppedAccepted = false; // ... with changes its callers were told were made
    bool m_changed = false;         // the open transaction holds changes
    bool m_held = false;
    bool m_lastReadFailed = false;
};

} // namespace host::store

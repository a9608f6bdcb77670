/*
 * Keeps files taken out of a screensaver in a private cache folder and removes them again. Extract
 * opens the folder one part at a time without following links, reuses a file whose size and digest
 * already match, and otherwise writes a temporary file that is renamed once its digest is
 * confirmed. Removal walks down through folder descriptors in the same way, so a link is deleted
 * as an entry and its target is left alone. Failures are reported through a problem text, and for
 * a lookup that creates nothing, an empty text means the folder does not exist.
 */
#include "screensaver/data/saver_cache.h"

#include "host/digest/digest.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace saver {

namespace {

// Upper bound for the copy buffer, so a large entry is not held in memory as a whole.
constexpr std::size_t kCopyBlock = 1u << 20;
// The program's folder in the cache, and the screensaver's below it.
constexpr std::size_t kOwnParts = 2;

// A variable that is empty or not an absolute path is passed over. With HOME set to "/home/u", a
// value of "cache" gives "/home/u/" plus the fallback. Without HOME the result is empty, and the
// callers hand that on.
std::string HomeBased(const Environment& environment, const char* variable, const char* fallback)
{
    const std::string value = environment(variable);
    if (!value.empty() && value[0] == '/')
        return value;
    const std::string home = environment("HOME");
    if (home.empty())
        return {};
    return home + "/" + fallback;
}

// Reads errno, so it must be called before another system call can change it.
std::string Reason()
{
    return std::strerror(errno);
}

// Owns one file descriptor and closes it on destruction; a negative value means there is none.
// Copying is ruled out because two owners would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int value = -1) : m_value(value) {}
    ~Descriptor()
    {
        if (m_value >= 0)
            close(m_value);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_value; }
    void Reset(int value)
    {
        if (m_value >= 0)
            close(m_value);
        m_value = value;
    }
    // Hands ownership to the caller: the destructor then has nothing to close.
    int Release()
    {
        const int value = m_value;
        m_value = -1;
        return value;
    }

private:
    int m_value;
};

// write may take fewer bytes than asked, so the loop goes on from where it stopped: after 300 of
// 1000 bytes it asks for the remaining 700. An interrupted call is repeated, and a result of 0
// counts as failure so that the loop cannot spin.
bool WriteFully(int descriptor, const char* bytes, std::size_t size)
{
    while (size) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

// Whether the file in the folder is a plain file whose bytes match.
bool Matches(int folder, const std::string& name, const FileEntry& entry)
{
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a named
    // pipe. The type, size and digest are then taken from this one descriptor, so they concern the
    // same file.
    Descriptor file(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    // Comparing the size first spares reading the contents of a file that cannot match.
    if (file.Get() < 0 || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        uint64_t(info.st_size) != entry.end - entry.start)
        return false;
    const std::optional<host::digest::Md5Digest> digest = host::digest::Md5Descriptor(file.Get());
    return digest && host::digest::Md5DigestToHex(*digest) == entry.digest;
}

// Removes what the folder holds under the name; the folder stays open.
bool RemoveEntry(int folder, const std::string& name, const std::string& path, std::string& problem)
{
    struct stat info;
    // A name that is already gone counts as removed. The link itself is looked at, so a link to a
    // folder takes the plain unlink below instead of the descent.
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        problem = "cannot look at " + path + ": " + Reason();
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        // O_NOFOLLOW makes this fail if a link has taken the folder's place since the check above.
        const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            problem = "cannot open " + path + ": " + Reason();
            return false;
        }
        // On success the listing owns the descriptor and closedir closes it; on failure it must be
        // closed by hand.
        DIR* listing = fdopendir(inner);
        if (!listing) {
            close(inner);
            problem = "cannot open " + path + ": " + Reason();
            return false;
        }
        // The names are collected before anything is removed, because changing a folder while
        // readdir walks it leaves open which entries it still returns.
        std::vector<std::string> names;
        while (dirent* item = readdir(listing)) {
            const std::string child = item->d_name;
            if (child != "." && child != "..")
                names.push_back(child);
        }
        bool ok = true;
        // Children are removed relative to the open listing, so it is closed after the loop.
        // Leaving through the flag makes sure that happens after a failure too.
        for (const std::string& child : names) {
            if (!RemoveEntry(dirfd(listing), child, path + "/" + child, problem)) {
                ok = false;
                break;
            }
        }
        closedir(listing);
        if (!ok)
            return false;
        // A folder can be removed only when empty, hence after its children. ENOENT means
        // something else removed it first, which is just as good.
        if (unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            problem = "cannot remove " + path + ": " + Reason();
            return false;
        }
        return true;
    }
    if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
        problem = "cannot remove " + path + ": " + Reason();
        return false;
    }
    return true;
}

} // namespace

Environment ProcessEnvironment()
{
    // An unset variable and an empty one look the same to the callers.
    return [](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return std::string(value ? value : "");
    };
}

std::string CacheRoot(const Environment& environment)
{
    const std::string base = HomeBased(environment, "XDG_CACHE_HOME", ".cache");
    // An empty base is passed on as it is; appending to it would give a folder directly below the
    // root.
    return base.empty() ? base : base + "/velmor6-screensaver";
}

std::string DataRoot(const Environment& environment)
{
    const std::string base = HomeBased(environment, "XDG_DATA_HOME", ".local/share");
    return base.empty() ? base : base + "/velmor6-screensaver";
}

// Turns a name into a single path part. Bytes outside the plain set become % and two hex digits,
// so "a/b" gives "a%2Fb". A leading dot is encoded as well, which turns ".." into "%2E." and rules
// out hidden names. The percent sign itself becomes "%25", so different names stay different.
std::string EncodeFolderName(const std::string& folderName)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (std::size_t i = 0; i < folderName.size(); ++i) {
        // As unsigned, a byte above 127 gives table indexes from 0 to 15 rather than negative
        // ones.
        const unsigned char c = static_cast<unsigned char>(folderName[i]);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == ' ' || c == '_' || c == '-' || (c == '.' && i > 0);
        if (plain) {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

// Creates the missing folders from the top down with access for the owner alone; existing ones
// keep their mode. The path must be absolute.
bool CreatePrivateFolders(const std::string& path, std::string& problem)
{
    if (path.empty() || path[0] != '/') {
        problem = "the folder \"" + path + "\" is not an absolute path";
        return false;
    }
    std::size_t position = 1;
    while (position <= path.size()) {
        std::size_t slash = path.find('/', position);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string prefix = path.substr(0, slash);
        // Doubled slashes give an empty part, which is skipped: "/a//b" creates "/a" and then
        // "/a//b". EEXIST is accepted for a plain file too, so the check after the loop decides
        // whether the path really is a folder.
        if (slash > position && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            problem = "cannot create the folder " + prefix + ": " + Reason();
            return false;
        }
        position = slash + 1;
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        problem = path + " is not a folder";
        return false;
    }
    return true;
}

// Splits off the last ownParts parts of the path, opens what lies above them normally and then
// enters the parts without following links. With 2 parts, "/home/u/.cache/app/abc" has the base
// "/home/u/.cache" and the parts "app" and "abc". The caller owns the returned descriptor. The
// result is -1 on failure, with an empty problem when create is false and a folder is simply
// missing.
int OpenOwnFolder(const std::string& path, std::size_t ownParts, bool create, std::string& problem)
{
    problem.clear();
    std::vector<std::string> parts;
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    std::string base = path.substr(0, end);
    while (parts.size() < ownParts) {
        const std::size_t slash = base.find_last_of('/');
        // Also refuses an empty part: "/a//b" with 2 parts leaves "/a/" after the first round and
        // stops here.
        if (slash == std::string::npos || slash + 1 == base.size()) {
            problem = "the folder \"" + path + "\" is not an absolute path";
            return -1;
        }
        parts.insert(parts.begin(), base.substr(slash + 1));
        base.erase(slash);
    }
    // Nothing is left of the base when the own parts begin directly below the root.
    if (base.empty())
        base = "/";
    if (create && !CreatePrivateFolders(base, problem))
        return -1;
    Descriptor folder(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        if (errno != ENOENT || create)
            problem = "cannot open the folder " + base + ": " + Reason();
        return -1;
    }
    std::string reached = base == "/" ? "" : base;
    for (const std::string& part : parts) {
        reached += "/" + part;
        int inner = openat(folder.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0 && errno == ENOENT && create) {
            // Another process may create the folder between the two calls. EEXIST is therefore
            // accepted, and the second open decides whether the entry can be used.
            if (mkdirat(folder.Get(), part.c_str(), 0700) != 0 && errno != EEXIST) {
                problem = "cannot create the folder " + reached + ": " + Reason();
                return -1;
            }
            inner = openat(folder.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (inner < 0) {
            // errno is saved because the fstatat below may overwrite it. That call tells a link
            // apart, so the message can name the real cause.
            const int error = errno;
            struct stat info;
            if (fstatat(folder.Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                problem =
                    reached + " is a symbolic link: the screensaver writes and removes nothing through it";
            else if (error != ENOENT || create)
                problem = "cannot open the folder " + reached + ": " + std::strerror(error);
            return -1;
        }
        // Closes the outer folder; the next part is opened relative to this one.
        folder.Reset(inner);
    }
    return folder.Release();
}

// The path is filled in even when the result is a failure. kReused means that a matching file was
// already there, kWritten that a new one was put in place, and kDamaged that the entry's bytes do
// not fit its digest.
SaverCache::Result SaverCache::Extract(const SaverBlock& block, const FileEntry& entry,
                                       const std::string& fileName, std::string& path,
                                       std::string& problem) const
{
    path = m_folder + "/" + fileName;
    // The name is used directly inside the folder, so it is checked before anything is opened or
    // created.
    if (!IsSafeFileName(fileName)) {
        problem = "\"" + fileName + "\" is not a plain file name";
        return Result::kFailed;
    }
    Descriptor folder(OpenOwnFolder(m_folder, kOwnParts, true, problem));
    if (folder.Get() < 0)
        return Result::kFailed;
    if (Matches(folder.Get(), fileName, entry))
        return Result::kReused;

    std::random_device random;
    std::string temporary;
    Descriptor file;
    // O_EXCL refuses a name already in use, even by a link, and then another random name is tried.
    // Any other error would come back on each attempt, so it ends the loop.
    for (int attempt = 0; attempt < 100 && file.Get() < 0; ++attempt) {
        temporary = ".extract-" + std::to_string(random()) + ".part";
        file.Reset(openat(folder.Get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.Get() < 0 && errno != EEXIST)
            break;
    }
    if (file.Get() < 0) {
        problem = "cannot write " + path + ": " + Reason();
        return Result::kFailed;
    }

    host::digest::Md5 md5;
    // An entry smaller than the block gets a buffer of its own size. For an empty entry the loop
    // does not run, but the digest is still compared.
    std::vector<char> buffer(std::size_t(std::min<uint64_t>(kCopyBlock, entry.end - entry.start)));
    Result result = Result::kWritten;
    for (uint64_t offset = entry.start; offset < entry.end && result == Result::kWritten;) {
        const std::size_t size = std::size_t(std::min<uint64_t>(buffer.size(), entry.end - offset));
        if (!ReadFully(block.Descriptor(), offset, buffer.data(), size)) {
            problem = "cannot read " + entry.name + " from " + block.Path();
            result = Result::kFailed;
        } else if (!WriteFully(file.Get(), buffer.data(), size)) {
            problem = "cannot write " + path + ": " + Reason();
            result = Result::kFailed;
        }
        md5.Update(buffer.data(), size);
        offset += size;
    }
    // Checked before the rename, so bytes that do not match do not appear under the final name.
    if (result == Result::kWritten && host::digest::Md5DigestToHex(md5.Final()) != entry.digest) {
        problem = entry.name + " does not match its digest";
        result = Result::kDamaged;
    }
    // Some file systems report a failed write only on closing, so the result counts. Releasing
    // first keeps the destructor from closing the descriptor again.
    if (result == Result::kWritten && close(file.Release()) != 0) {
        problem = "cannot write " + path + ": " + Reason();
        result = Result::kFailed;
    }
    // A link or file of that name is replaced, never followed.
    if (result == Result::kWritten &&
        renameat(folder.Get(), temporary.c_str(), folder.Get(), fileName.c_str()) != 0) {
        problem = "cannot write " + path + ": " + Reason();
        result = Result::kFailed;
    }
    // Failed and damaged results both end here, so no partial file is left in the folder.
    if (result != Result::kWritten)
        unlinkat(folder.Get(), temporary.c_str(), 0);
    return result;
}

bool RemoveTree(const std::string& path, std::string& problem)
{
    // The entry is removed through its parent: "/a/b" gives "/a" and "b", "/abc" gives "/" and
    // "abc", and a bare "abc" is looked for in the current folder. A missing parent counts as
    // success, since there is nothing to remove.
    const std::size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Descriptor folder(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        if (errno == ENOENT)
            return true;
        problem = "cannot open " + parent + ": " + Reason();
        return false;
    }
    return RemoveEntry(folder.Get(), name, path, problem);
}

bool SaverCache::Remove(std::string& problem) const
{
    const std::size_t slash = m_folder.find_last_of('/');
    if (slash == std::string::npos) {
        problem = "the folder \"" + m_folder + "\" is not an absolute path";
        return false;
    }
    // The folder itself may be a link: that is removed as any entry of the
    // program's folder is, never followed.
    Descriptor parent(OpenOwnFolder(m_folder.substr(0, slash), kOwnParts - 1, false, problem));
    // Without a problem text, the program's folder does not exist and there is nothing to remove,
    // which is a success.
    if (parent.Get() < 0)
        return problem.empty();
    const std::string name = m_folder.substr(slash + 1);
    return RemoveEntry(parent.Get(), name, m_folder, problem);
}

} // namespace saver

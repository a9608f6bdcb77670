/*
 * Joins the pieces found beside the program into one finished screensaver file. The pieces are
 * first copied into BASE.tmp while their MD5 digests replace the placeholders of the index, which
 * is then scrambled and appended as the last part. The program's own image, .bl1 and BASE.tmp
 * follow one another into a .part file, which is read back through SaverBlock before it is renamed
 * over the target. The steps depend on this order: the index must hold the piece digests before it
 * gets its own, and BASE.tmp must be closed before it is copied.
 */
#include "screensaver/data/saver_build.h"

#include "host/digest/digest.h"
#include "screensaver/data/elf_image.h"
#include "screensaver/data/saver_block.h"
#include "screensaver/data/saver_pieces.h"
#include "screensaver/data/scramble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

namespace saver {

namespace {

// Follows symbolic links, but a folder or a device under the name counts as missing.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadWhole(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Appends a file's bytes to an open stream, at most limit of them.
bool Append(std::ofstream& out, const std::string& path, uint64_t limit = UINT64_MAX)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // UINT64_MAX stands for the whole file, whose length is not checked. Under a real limit, the
    // count must come down to 0, so a source that is too short is a failure.
    const bool bounded = limit != UINT64_MAX;
    std::vector<char> buffer(1u << 20);
    while (limit && in) {
        // With a limit of 1,500,000 the first round asks for 1,048,576 bytes and the second for
        // the remaining 451,424.
        in.read(buffer.data(), std::streamsize(std::min<uint64_t>(buffer.size(), limit)));
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        out.write(buffer.data(), got);
        limit -= uint64_t(got);
    }
    // Reaching the end of the source sets the eof and fail flags, which is normal here, so the
    // input is tested with bad() alone.
    return !in.bad() && (!bounded || limit == 0) && bool(out);
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Replaces the first occurrence of the placeholder, in any letter case and
// not followed by a further digit (so "?ADD1" never takes "?ADD12").
bool ReplacePlaceholder(std::string& text, const std::string& placeholder, const std::string& value)
{
    // The bound is written as a sum because text.size() - placeholder.size() would wrap around for
    // a text shorter than the placeholder. Just the text is raised to upper case, so the
    // placeholder must arrive in upper case.
    for (std::size_t at = 0; at + placeholder.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < placeholder.size() && same; ++i)
            same = Upper(text[at + i]) == placeholder[i];
        if (!same)
            continue;
        const std::size_t after = at + placeholder.size();
        if (after < text.size() && text[after] >= '0' && text[after] <= '9')
            continue;
        text.replace(at, placeholder.size(), value);
        return true;
    }
    return false;
}

} // namespace

std::string ExeBaseName(const std::string& programPath)
{
    const std::string extension = ".scr";
    // The comparison is exact in letter case, and a path that is nothing but ".scr" stays whole,
    // so the base is not empty for it.
    if (programPath.size() > extension.size() &&
        programPath.compare(programPath.size() - extension.size(), extension.size(), extension) == 0)
        return programPath.substr(0, programPath.size() - extension.size());
    return programPath;
}

int BuildScreensaver(const std::string& programPath, std::ostream& err)
{
    const std::string base = ExeBaseName(programPath);
    const std::string target = base + ".scr";
    auto fail = [&](const std::string& what) {
        err << "cannot build " << target << ": " << what << "\n";
        return 1;
    };
    // The required pieces are checked before anything is written, so a missing one leaves the
    // files as they were.
    for (const char* extension : {".c1", ".swf", ".dtc", ".bl1", ".bl2"})
        if (!Exists(base + extension))
            return fail("the piece " + base + extension + " is missing");

    // Serves twice: as the copy limit that leaves out a block the program already carries, and as
    // the offset at which the new block is read back.
    const uint64_t imageEnd = ElfImageEnd(programPath);
    if (imageEnd == 0)
        return fail("cannot tell where the program's own image ends in " + programPath);

    // The pieces in their order, each with its placeholder when it has one.
    struct Piece
    {
        std::string extension;
        std::string placeholder;
    };
    // The order of this list is the order of the bytes in BASE.tmp. An empty placeholder means
    // that no file digest is put into the index for the piece; .c1 goes into FillIndexDigest
    // instead.
    std::vector<Piece> pieces = {{".c1", ""}, {".swf", "?SWF"}};
    // extension + 1 skips the dot, so ".alt1" gives "?alt1", which the loop below turns into
    // "?ALT1".
    for (const char* extension : {".alt1", ".alt2", ".prv"})
        if (Exists(base + extension))
            pieces.push_back({extension, std::string("?") + (extension + 1)});
    if (Exists(base + ".bmp"))
        pieces.push_back({".bmp", "?BMP"});
    else if (Exists(base + ".sws"))
        pieces.push_back({".sws", "?SWS"});
    // Counting stops at the first gap: with .add1 and .add3 but no .add2, .add1 alone is taken.
    for (unsigned n = 1; n <= kMaxAdditionalFiles && Exists(base + ".add" + std::to_string(n)); ++n)
        pieces.push_back({".add" + std::to_string(n), "?ADD" + std::to_string(n)});
    pieces.push_back({".dtc", "?DTC"});
    for (Piece& piece : pieces)
        for (char& c : piece.placeholder)
            c = Upper(c);

    // The index is edited in memory, because its file is overwritten with the scrambled text
    // further down.
    std::string index;
    if (!ReadWhole(base + ".bl2", index))
        return fail("cannot read " + base + ".bl2");
    {
        // The enclosing block closes this stream before BASE.tmp is opened again for reading.
        std::ofstream temporary(base + ".tmp", std::ios::binary | std::ios::trunc);
        if (!temporary)
            return fail("cannot write " + base + ".tmp");
        for (const Piece& piece : pieces) {
            if (!Append(temporary, base + piece.extension))
                return fail("cannot copy " + base + piece.extension + " into " + base + ".tmp");
            if (piece.placeholder.empty())
                continue;
            const auto digest = host::digest::Md5File(base + piece.extension);
            if (!digest)
                return fail("cannot read " + base + piece.extension);
            // The hex digest is longer than the placeholder, so the text behind it moves. An index
            // without the placeholder stays as it is.
            ReplacePlaceholder(index, piece.placeholder, host::digest::Md5DigestToHex(*digest));
        }
        // The index's own digest comes last: it covers the digests above.
        std::string items;
        if (!ReadWhole(base + ".c1", items))
            return fail("cannot read " + base + ".c1");
        FillIndexDigest(index, items);
        const std::string scrambled = ScrambleText(index);
        std::ofstream bl2(base + ".bl2", std::ios::binary | std::ios::trunc);
        // Flushing here brings out a write error that would otherwise pass unnoticed in the
        // destructor.
        if (!bl2.write(scrambled.data(), std::streamsize(scrambled.size())) || !bl2.flush())
            return fail("cannot write " + base + ".bl2");
        if (!temporary.write(scrambled.data(), std::streamsize(scrambled.size())) || !temporary.flush())
            return fail("cannot write " + base + ".tmp");
    }

    // A new file renamed over the target: the program may be the target
    // itself, and a half-written screensaver must never take its place.
    const std::string partial = target + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            return fail("cannot write " + partial);
        // The program is read while the new bytes go to a different file, so it stays whole even
        // when it is the target itself.
        if (!Append(out, programPath, imageEnd) || !Append(out, base + ".bl1") ||
            !Append(out, base + ".tmp") || !out.flush()) {
            std::remove(partial.c_str());
            return fail("cannot write " + partial);
        }
    }
    {
        SaverBlock check;
        // Any status but kRead rejects the file, including the one without a problem text, which
        // gets a message of its own.
        if (check.Read(partial, imageEnd) != SaverBlock::Status::kRead) {
            const std::string problem = check.Problem().empty() ? "it carries no block" : check.Problem();
            std::remove(partial.c_str());
            return fail("the pieces do not make a readable screensaver: " + problem);
        }
    }
    // A file made through a stream has no execute permission. Setting the mode before the rename
    // means the target is executable as soon as it appears.
    chmod(partial.c_str(), 0755);
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        // The reason is copied first, since removing the file may change errno.
        const std::string reason = std::strerror(errno);
        std::remove(partial.c_str());
        return fail(reason);
    }
    return 0;
}

} // namespace saver

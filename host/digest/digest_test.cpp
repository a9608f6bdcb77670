/*
 * Checks digests against published values and across the ways of feeding data. Each message of the
 * table goes through memory, single-byte updates, a string stream and a temporary file, and all
 * four must agree. The other tests cover a stream that starts midway and paths that give no
 * digest.
 */
#include "host/digest/digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace host::digest {
namespace {

struct Case
{
    const char* message;
    const char* hex;
};

// The test suite of the published MD5 definition, in the text form.
const Case kSuite[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(Md5, SuiteOfTheDefinitionInBytesStreamsAndFiles)
{
    char folder[] = "/tmp/md5_testXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    for (const Case& c : kSuite) {
        SCOPED_TRACE(c.message);
        const std::string message = c.message;
        EXPECT_EQ(Md5DigestToHex(Md5Bytes(message.data(), message.size())), c.hex);

        // Fed a byte at a time.
        Md5 md5;
        for (char ch : message)
            md5.Update(&ch, 1);
        EXPECT_EQ(Md5DigestToHex(md5.Final()), c.hex);

        std::istringstream stream(message);
        const auto streamed = Md5Stream(stream);
        ASSERT_TRUE(streamed);
        EXPECT_EQ(Md5DigestToHex(*streamed), c.hex);

        const std::string path = std::string(folder) + "/m";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before Md5File opens it.
        std::ofstream(path, std::ios::binary) << message;
        const auto file = Md5File(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(Md5DigestToHex(*file), c.hex);
        // rmdir removes only an empty folder, so the file has to go first.
        std::remove(path.c_str());
    }
    rmdir(folder);
}

TEST(Md5, StreamPositionedMidwayIsDigestedWholeAndLeftThere)
{
    // Longer than one read block, so the blocks and the rest both count.
    std::string content;
    // 10000 bytes are read as 4096, 4096 and 1808.
    for (int i = 0; i < 10000; ++i)
        content += char('a' + i % 26);
    const std::string whole = Md5DigestToHex(Md5Bytes(content.data(), content.size()));

    std::istringstream stream(content);
    stream.seekg(5000);
    const auto digest = Md5Stream(stream);
    ASSERT_TRUE(digest);
    EXPECT_EQ(Md5DigestToHex(*digest), whole);
    // The last block ran into the end of the stream, so this also shows that the flags it set were
    // cleared; otherwise tellg would give -1.
    EXPECT_EQ(stream.tellg(), std::streampos(5000));
    char next = 0;
    stream.get(next);
    EXPECT_EQ(next, content[5000]);
}

TEST(Md5, FileThatCannotBeReadHasNoDigest)
{
    // This path fails at open, while the folder below can be opened and fails at its first read.
    EXPECT_FALSE(Md5File("/nonexistent/folder/file"));
    EXPECT_FALSE(Md5File("/tmp")); // a folder reads as an error, not as empty
}

} // namespace
} // namespace host::digest

// The sample screensaver made by the tool with the program's build mode,
// and the program run on it as the desktop would run it.

#include "host/movie/movie.h"
#include "host/os/folder_test_support.h"
#include "screensaver/data/elf_image.h"
#include "screensaver/data/saver_block.h"
#include "screensaver/data/saver_main.h"
#include "screensaver/data/saver_store.h"
#include "screensaver/data/saver_test_support.h"
#include "tools/swf_writer/swf_writer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

extern char** environ;

namespace {

using saver::SaverBlock;

// What a plain (FWS) movie file is drawn with: its bitmaps, and its shapes
// filled with a solid colour rather than a bitmap.
struct Drawn
{
    int bitmaps = 0, solidShapes = 0;
};

// Walks the tags of an uncompressed SWF file and counts two kinds of them. Input that is too short
// or lacks the FWS signature gives zero for both counts, so zero solid shapes says something only
// beside the expected number of bitmaps.
Drawn DrawnWith(const std::string& file)
{
    Drawn drawn;
    // Nine bytes are needed because the next step reads byte 8, the first of the frame rectangle.
    if (file.size() < 9 || file.compare(0, 3, "FWS") != 0)
        return drawn;
    // The frame rectangle: five bits of field size, then four fields.
    const std::size_t rectangle = (5 + 4 * (uint8_t(file[8]) >> 3) + 7) / 8;
    // The first tag follows the 8 fixed header bytes, the rectangle, and 2 bytes each for frame
    // rate and frame count. With a field size of 15 the rectangle takes (5 + 60 + 7) / 8 = 9
    // bytes, so the tags start at 8 + 9 + 4 = 21.
    std::size_t at = 8 + rectangle + 4;
    while (at + 2 <= file.size()) {
        // A tag header is 16 bits, low byte first: the low six bits are the length, the upper ten
        // the tag code. Bytes 0x43 0x02 make 0x0243, which is code 9 with 3 bytes of content.
        const unsigned header = uint8_t(file[at]) | uint8_t(file[at + 1]) << 8;
        at += 2;
        std::size_t length = header & 0x3f;
        // A length of 0x3f means that the real length follows in 32 bits. If those four bytes are
        // cut off, the length stays 63 and the skip below goes past the end, which ends the loop.
        if (length == 0x3f && at + 4 <= file.size()) {
            // The top byte is widened to unsigned before its shift, since a byte of 0x80 or more
            // shifted by 24 would not fit a signed int.
            length = uint8_t(file[at]) | uint8_t(file[at + 1]) << 8 | uint8_t(file[at + 2]) << 16 |
                     uint32_t(uint8_t(file[at + 3])) << 24;
            at += 4;
        }
        const unsigned code = header >> 6;
        // These are SWF tags that define a bitmap: 6, 21 and 35 carry JPEG data, 20 and 36
        // lossless pixels.
        if (code == 6 || code == 20 || code == 21 || code == 35 || code == 36)
            ++drawn.bitmaps;
        // Code 2 is DefineShape. Three bytes must be there: two for the shape's id and the first
        // of its bounds, which holds their field size.
        if (code == 2 && at + 3 <= file.size()) {
            // The shape's id, its bounds, its fill styles' count, the first's type.
            const std::size_t bounds = (5 + 4 * (uint8_t(file[at + 2]) >> 3) + 7) / 8;
            // Skips the 2 bytes of id, the bounds and the 1 byte of count. Bounds with a field
            // size of 15 take 9 bytes, which puts the first fill's type at at + 12.
            const std::size_t type = at + 2 + bounds + 1;
            // SWF's bitmap fills have types 0x40 to 0x43, so a first fill without that bit is no
            // bitmap. A gradient therefore counts here too, and later fills of the same shape are
            // not looked at.
            if (type < file.size() && (uint8_t(file[type]) & 0x40) == 0)
                ++drawn.solidShapes;
        }
        // Moves on by the stated length whether or not the tag was recognised, so both branches
        // above must leave the position at the start of the content.
        at += length;
        // Code 0 is the End tag; bytes after it are not read as tags.
        if (code == 0)
            break;
    }
    return drawn;
}

// What a child process left behind once it ended: its exit code and all it wrote to standard
// output and standard error.
struct Outcome
{
    // Stays -1 when the program could not be started and is -1 again when a signal ended it. A
    // real exit status is 0 to 255, so a crash cannot pass for an expected code.
    int code = -1;
    std::string out, err;
};

// Runs the tool and the savers as real child processes, then checks their exit codes, their
// messages and the files they leave.
class SampleSaverTest : public ::testing::Test
{
protected:
    // Runs in this test's own folder, so the child's HOME is m_home and m_cache is where its files
    // are looked for.
    Outcome Start(const std::vector<std::string>& arguments) { return StartIn(m_folder.Path(), arguments); }

    // Runs a program with a private home in the folder, its output caught in
    // files there.
    static Outcome StartIn(const std::string& folder, const std::vector<std::string>& arguments)
    {
        // Each run in a folder uses the same two names, so the files hold the latest run only.
        // Earlier runs live on in their Outcome, which has its own copy of the text.
        const std::string outPath = folder + "/out.txt", errPath = folder + "/err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC matters when a folder is used again: without it the tail of a longer earlier
        // message would stay behind a shorter new one.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The environment is built from nothing instead of being inherited. No DISPLAY gets
        // through, so a saver started with /s finds no display even when the tests run on a
        // desktop.
        std::vector<std::string> environment = {"HOME=" + folder + "/home", "PATH=/usr/bin:/bin"};
        // Sanitizer settings are the exception: a child built with sanitizers should run under the
        // same options as the test itself.
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = getenv(keep))
                environment.push_back(std::string(keep) + "=" + value);
        std::vector<char*> argv, envp;
        // posix_spawn wants pointers to writable characters, so the arguments are copied first.
        // The copies must neither grow nor go away until the spawn is done, as argv points into
        // them.
        std::vector<std::string> copies = arguments;
        // Taking the address of element 0 works for an empty string too, where it is the closing
        // null. The case that passes an empty --name depends on it.
        for (std::string& argument : copies)
            argv.push_back(&argument[0]);
        // Both arrays must end with a null pointer, which is how the new process finds their
        // length.
        argv.push_back(nullptr);
        for (std::string& variable : environment)
            envp.push_back(&variable[0]);
        envp.push_back(nullptr);
        Outcome run;
        pid_t child = 0;
        // posix_spawn does not search PATH, so the first argument has to be a path to the program,
        // and the list must not be empty.
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            // Waits until the child has ended, so the two files are complete when they are read
            // below. There is no time limit: a child that hangs hangs the test.
            waitpid(child, &status, 0);
            run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        run.out = saver::testing::ReadBytes(outPath);
        run.err = saver::testing::ReadBytes(errPath);
        return run;
    }

    Outcome Make(const std::string& program, const std::string& out, const std::string& picture = "")
    {
        return MakeIn(m_folder.Path(), program, out, picture);
    }
    // Static, because SetUpTestSuite calls it before any fixture object exists. An empty picture
    // means that the option is left out altogether.
    static Outcome MakeIn(const std::string& folder, const std::string& program, const std::string& out,
                          const std::string& picture = "")
    {
        std::vector<std::string> arguments = {MAKE_SCREENSAVER, "--program", program, "--out", out};
        if (!picture.empty()) {
            arguments.push_back("--picture");
            arguments.push_back(picture);
        }
        return StartIn(folder, arguments);
    }

    // One sample saver serves every test; each test has a home of its own.
    static void SetUpTestSuite()
    {
        // The folder has to come first, as the saver's path and the tool's run both use it.
        s_folder = new host::os::testing::TempFolder;
        s_saver = s_folder->Path() + "/sample-saver.scr";
        // The result is only kept here. SetUp checks it before each test, so a failed build is
        // reported with the tool's own message.
        s_made = MakeIn(s_folder->Path(), SAVER_PROGRAM, s_saver);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test works on a saver that
    // was not made.
    void SetUp() override { ASSERT_EQ(s_made.code, 0) << s_made.err; }

    static host::os::testing::TempFolder* s_folder;
    static std::string s_saver;
    static Outcome s_made;

    // Members are initialised in the order they are declared: m_home needs m_folder, and m_cache
    // needs m_home. Changing the order would read a string before it is built.
    host::os::testing::TempFolder m_folder;
    std::string m_home = m_folder.Path() + "/home";
    const std::string& m_saver = s_saver;
    // The last part is the folder name carried in the saver's block, the same text that
    // FolderName() is checked for in the first test.
    std::string m_cache = m_home + "/.cache/velmor6-screensaver/Velmor6 Sample Saver";
};

host::os::testing::TempFolder* SampleSaverTest::s_folder = nullptr;
std::string SampleSaverTest::s_saver;
Outcome SampleSaverTest::s_made;

TEST_F(SampleSaverTest, ReadsBackWithItsSettingsMoviesAndFile)
{
    // Where the program's own ELF image ends in the bare file. Zero would leave nothing to
    // compare, hence the assertion.
    const uint64_t imageEnd = saver::ElfImageEnd(SAVER_PROGRAM);
    ASSERT_GT(imageEnd, 0u);
    // The data added behind the program must not move the end of its image, since a finished saver
    // can itself be given to the tool as the program.
    EXPECT_EQ(saver::ElfImageEnd(m_saver), imageEnd);
    SaverBlock block;
    ASSERT_EQ(block.Read(m_saver, imageEnd), SaverBlock::Status::kRead) << block.Problem();
    EXPECT_EQ(block.FolderName(), "Velmor6 Sample Saver");
    EXPECT_EQ(block.Item(8), "showall");
    EXPECT_EQ(block.Item(9), "1");
    for (int item : {20, 21, 22, 32, 33, 34, 35, 36})
        EXPECT_EQ(block.Item(item), "1") << item;
    EXPECT_EQ(block.Item(23), "65536");
    EXPECT_EQ(block.Item(29), "all");
    EXPECT_EQ(block.Item(40), "0");
    EXPECT_EQ(block.Item(27), "300");
    EXPECT_EQ(block.Item(28), "400");
    EXPECT_EQ(block.Item(42), "0");

    const struct
    {
        const char* name;
        int width, height;
    } movies[] = {{"MainSWF", 800, 600}, {"AltSWF1", 960, 540}, {"SetSWF", 400, 300}, {"DTC", 1, 1}};
    for (const auto& movie : movies) {
        const saver::FileEntry* entry = block.Find(movie.name);
        ASSERT_NE(entry, nullptr) << movie.name;
        std::string bytes, problem;
        ASSERT_TRUE(block.ReadEntry(*entry, bytes, problem)) << problem;
        host::movie::Header header;
        ASSERT_TRUE(host::movie::ReadHeader(bytes.data(), bytes.size(), header, &problem)) << problem;
        EXPECT_EQ(header.version, 6);
        EXPECT_EQ(header.width, movie.width) << movie.name;
        EXPECT_EQ(header.height, movie.height) << movie.name;
    }
    // The entry's start is an offset into the saver file itself, so the movie's first 400 bytes
    // can be cut straight out of it. Both command names must stand within them.
    const std::string mainMovie =
        saver::testing::ReadBytes(m_saver).substr(block.Find("MainSWF")->start, 400);
    EXPECT_NE(mainMovie.find("FSCommand:getvalue"), std::string::npos);
    EXPECT_NE(mainMovie.find("FSCommand:setvalue"), std::string::npos);
    // Further files are numbered from 1. The sample has just one, so number 2 must be absent.
    ASSERT_NE(block.FindAdditional(1), nullptr);
    EXPECT_EQ(block.FindAdditional(1)->fileName, "readme.txt");
    EXPECT_EQ(block.FindAdditional(2), nullptr);
}

// The sample's movies are drawn art, not test patterns: bitmaps through and
// through, the run movies slow loops of 20 to 40 seconds, and small enough
// for a saver that is copied around.
TEST_F(SampleSaverTest, TheSamplesMoviesAreDrawnPicturesInSlowLoops)
{
    SaverBlock block;
    ASSERT_EQ(block.Read(m_saver, saver::ElfImageEnd(SAVER_PROGRAM)), SaverBlock::Status::kRead)
        << block.Problem();
    for (const char* name : {"MainSWF", "AltSWF1", "SetSWF"}) {
        SCOPED_TRACE(name);
        const saver::FileEntry* entry = block.Find(name);
        ASSERT_NE(entry, nullptr);
        std::string bytes, problem;
        ASSERT_TRUE(block.ReadEntry(*entry, bytes, problem)) << problem;
        const Drawn drawn = DrawnWith(bytes);
        // Splits the limits below. A run movie has 2 scenes and 4 + 3 + 4 pieces that light up, 13
        // bitmaps in all. A compressed movie would count as 0 and fail as well.
        const bool run = std::string(name) != "SetSWF";
        // The run movies: two scenes and the pieces of them that light up
        // (four lamps, three stars, four jewels); the settings movie: its
        // card.
        EXPECT_EQ(drawn.bitmaps, run ? 13 : 1);
        EXPECT_EQ(drawn.solidShapes, 0);
        // The limits are in KB: 640 << 10 is 655360 bytes for a run movie, 64 << 10 is 65536 for
        // the settings movie.
        EXPECT_LT(bytes.size(), std::size_t(run ? 640 : 64) << 10);
        host::movie::Header header;
        ASSERT_TRUE(host::movie::ReadHeader(bytes.data(), bytes.size(), header, &problem)) << problem;
        if (run) {
            // Frames divided by frames per second give the loop's length in seconds; at 12 frames
            // a second, 240 to 480 frames would pass.
            EXPECT_GE(header.frameCount / header.frameRate, 20.0);
            EXPECT_LE(header.frameCount / header.frameRate, 40.0);
        }
    }
}

// The starts share one home and their order matters: /s fills the cache folder, and
// -deletetempfiles must then find it there to remove it.
TEST_F(SampleSaverTest, RunsExtractsAndCleansUpInAPrivateHome)
{
    // Without a display the files are put in place, and the run says why
    // it cannot show them.
    Outcome run = Start({m_saver, "/s"});
    EXPECT_EQ(run.code, 1) << run.err;
    // The whole of standard error is compared, so any further warning or a sanitizer report fails
    // the test too.
    EXPECT_EQ(run.err, "no display to show the screensaver on\n");
    EXPECT_NE(saver::testing::ReadBytes(m_cache + "/readme.txt").find("Velmor6 Sample Saver"),
              std::string::npos);
    // The main movie is extracted under this name, whatever its file was called when the saver was
    // made.
    EXPECT_EQ(saver::testing::ReadBytes(m_cache + "/scrnsave.swf").substr(0, 3), "FWS");
    const std::string store = m_home + "/.config/velmor6-screensaver/store.db";
    EXPECT_EQ(saver::ReadStoreText(store, saver::SaverKey("Velmor6 Sample Saver"), "ResChange"), "65536");

    run = Start({m_saver, "-setasdefault"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The line breaks on both sides make sure the program line stands alone, ready to be copied
    // whole. Its title comes without the prefix that the folder name has.
    EXPECT_NE(run.out.find("\n" + saver::XScreenSaverProgramLine("Sample Saver", m_saver) + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(saver::ReadStoreText(store, saver::DesktopKey(), "ScreensaverPath"), m_saver);

    run = Start({m_saver, "-deletetempfiles"});
    ASSERT_EQ(run.code, 0) << run.err;
    // access returns non-zero once the path is gone, so the folder itself has to be removed and
    // not just emptied.
    EXPECT_NE(access(m_cache.c_str(), F_OK), 0);

    // The bare program carries no block.
    run = Start({SAVER_PROGRAM, "/s"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, std::string(SAVER_PROGRAM) + " carries no screensaver data\n");
}

TEST_F(SampleSaverTest, PictureReplacesTheSettingsMovieAndAFinishedSaverMakesTheNext)
{
    const std::string picture = m_folder.Path() + "/settings.jpg";
    const std::string jpeg = saver::testing::ReadBytes(PICTURES "/gradient.jpg");
    // An empty picture would make the comparison with the stored bytes below worthless.
    ASSERT_FALSE(jpeg.empty());
    ASSERT_TRUE(saver::testing::WriteBytes(picture, jpeg));
    const std::string next = m_folder.Path() + "/next.scr";
    // Made from the finished sample saver: only its program image is
    // carried over, never its block.
    const Outcome made = Make(m_saver, next, picture);
    ASSERT_EQ(made.code, 0) << made.err;

    const uint64_t imageEnd = saver::ElfImageEnd(SAVER_PROGRAM);
    SaverBlock block;
    ASSERT_EQ(block.Read(next, imageEnd), SaverBlock::Status::kRead) << block.Problem();
    // A picture takes the place of the settings movie: SetSWF is gone and the picture is stored as
    // SetBMP, even when it is a JPEG.
    EXPECT_EQ(block.Find("SetSWF"), nullptr);
    ASSERT_NE(block.Find("SetBMP"), nullptr);
    // Item 42 tells the two picture formats apart: "1" for this JPEG, "0" for the BMP at the end
    // of the test. The sample, which has no picture, carries "0" as well.
    EXPECT_EQ(block.Item(42), "1");
    std::string bytes, problem;
    ASSERT_TRUE(block.ReadEntry(*block.Find("SetBMP"), bytes, problem)) << problem;
    EXPECT_EQ(bytes, jpeg);
    SaverBlock first;
    ASSERT_EQ(first.Read(m_saver, imageEnd), SaverBlock::Status::kRead);
    struct stat nextInfo, firstInfo;
    ASSERT_EQ(stat(next.c_str(), &nextInfo), 0);
    ASSERT_EQ(stat(m_saver.c_str(), &firstInfo), 0);
    // One block: the size differs from the first only by the picture.
    EXPECT_LT(nextInfo.st_size, firstInfo.st_size);
    // Byte for byte, the program part is that of the bare program, although it was taken from a
    // finished saver.
    EXPECT_EQ(saver::testing::ReadBytes(next).substr(0, imageEnd),
              saver::testing::ReadBytes(SAVER_PROGRAM).substr(0, imageEnd));

    // No settings.gif was ever written, yet the message is about the name's ending, so that is
    // refused before a missing file would be reported.
    const Outcome refused = Make(SAVER_PROGRAM, next, m_folder.Path() + "/settings.gif");
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("neither .bmp nor .jpg"), std::string::npos);

    // Writes to the same path as the first saver of this test. Item 42 going from "1" to "0" shows
    // that the old file was replaced.
    const Outcome bmp = Make(SAVER_PROGRAM, next, PICTURES "/gradient.bmp");
    ASSERT_EQ(bmp.code, 0) << bmp.err;
    SaverBlock withBmp;
    ASSERT_EQ(withBmp.Read(next, imageEnd), SaverBlock::Status::kRead) << withBmp.Problem();
    EXPECT_EQ(withBmp.Item(42), "0");
}

// The tool's work folders left in a folder.
int WorkFolders(const std::string& folder)
{
    // Counts directory entries whose names begin with the prefix; a search that may match only at
    // position 0 is a prefix test, and its result adds 0 or 1.
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened counts as having none, so a caller has to know that the
    // folder exists before it trusts a zero.
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        count += std::string(entry->d_name).rfind(".make_screensaver-", 0) == 0;
    if (dir)
        closedir(dir);
    return count;
}

// A movie of the author's own: a flat colour of that size.
std::string FlatMovie(int width, int height, swf::Rgb colour)
{
    swf::MovieWriter movie(6, width, height, 12);
    movie.SetBackground(colour);
    movie.ShowFrame();
    return movie.Finish();
}

TEST_F(SampleSaverTest, AnAuthorsOwnMoviesSettingsAndFilesMakeTheSaver)
{
    // Each movie has its own size and colour, so their bytes differ and a movie stored in the
    // wrong place would be noticed.
    const std::string main = FlatMovie(400, 300, {200, 0, 0}), wide = FlatMovie(640, 360, {0, 200, 0}),
                      square = FlatMovie(500, 400, {0, 0, 200});
    m_folder.Write("main.swf", main);
    m_folder.Write("wide.swf", wide);
    m_folder.Write("square.swf", square);
    // Lies in a subfolder on purpose: the saver keeps only the last part of the path, harbour.txt,
    // both in its block and when extracting.
    m_folder.Write("notes/harbour.txt", "lights at dusk");
    const std::string out = m_folder.Path() + "/harbour.scr";
    // Items 8 and 20 get values other than the sample's "showall" and "1", so reading them back
    // proves that the options took effect.
    const Outcome made =
        Start({MAKE_SCREENSAVER, "--program", SAVER_PROGRAM, "--out", out, "--main",
               m_folder.Path() + "/main.swf", "--alt1", m_folder.Path() + "/wide.swf", "--alt2",
               m_folder.Path() + "/square.swf", "--name", "Harbour Lights", "--item", "8=exactfit", "--item",
               "20=0", "--file", m_folder.Path() + "/notes/harbour.txt"});
    ASSERT_EQ(made.code, 0) << made.err;

    SaverBlock block;
    ASSERT_EQ(block.Read(out, saver::ElfImageEnd(SAVER_PROGRAM)), SaverBlock::Status::kRead)
        << block.Problem();
    std::string problem;
    EXPECT_TRUE(block.CheckFiles(problem)) << problem;
    EXPECT_EQ(block.FolderName(), "Velmor6 Harbour Lights");
    EXPECT_EQ(block.Item(8), "exactfit");
    EXPECT_EQ(block.Item(20), "0");
    EXPECT_EQ(block.Item(21), "1") << "the items not given keep the sample's";
    // The first pair is written out in full because the list's element type is deduced from it;
    // the bare braces after it could not supply one.
    for (const auto& movie : {std::pair<const char*, const std::string*>{"MainSWF", &main},
                              {"AltSWF1", &wide},
                              {"AltSWF2", &square}}) {
        ASSERT_NE(block.Find(movie.first), nullptr) << movie.first;
        std::string bytes;
        ASSERT_TRUE(block.ReadEntry(*block.Find(movie.first), bytes, problem)) << problem;
        EXPECT_EQ(bytes, *movie.second) << movie.first;
    }
    // Without a settings movie of its own it gets the sample's card, drawn.
    ASSERT_NE(block.Find("SetSWF"), nullptr);
    std::string settings;
    ASSERT_TRUE(block.ReadEntry(*block.Find("SetSWF"), settings, problem)) << problem;
    EXPECT_EQ(DrawnWith(settings).bitmaps, 1);
    EXPECT_EQ(DrawnWith(settings).solidShapes, 0);
    EXPECT_NE(block.Find("DTC"), nullptr);
    ASSERT_NE(block.FindAdditional(1), nullptr);
    EXPECT_EQ(block.FindAdditional(1)->fileName, "harbour.txt");
    EXPECT_EQ(block.FindAdditional(2), nullptr) << "the sample's readme is the sample's only";

    // The saver extracts them where it plays them from.
    const Outcome run = Start({out, "/s"});
    EXPECT_EQ(run.code, 1) << run.err; // no display here
    const std::string cache = m_home + "/.cache/velmor6-screensaver/Velmor6 Harbour Lights";
    // The files are put in place before the display is looked for, so they can be checked although
    // the run ends with code 1.
    EXPECT_EQ(saver::testing::ReadBytes(cache + "/scrnsave.swf"), main);
    EXPECT_EQ(saver::testing::ReadBytes(cache + "/harbour.txt"), "lights at dusk");
}

TEST_F(SampleSaverTest, TheToolExplainsItselfAndRefusesWhatItCannotUse)
{
    Outcome run = Start({MAKE_SCREENSAVER, "--help"});
    EXPECT_EQ(run.code, 0);
    // Help goes to standard output, and the usage line must be its very beginning: the search may
    // match only at position 0.
    EXPECT_EQ(run.out.rfind("usage: make_screensaver", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--alt2"), std::string::npos);
    EXPECT_EQ(run.err, "");

    m_folder.Write("movie.swf", FlatMovie(10, 10, {1, 2, 3}));
    m_folder.Write("text.swf", "not a movie at all");
    // Only the name counts here: a saver extracts its main movie as scrnsave.swf, so a further
    // file of that name would collide with it.
    m_folder.Write("scrnsave.swf", "in the way");
    const std::string movie = m_folder.Path() + "/movie.swf", out = m_folder.Path() + "/x.scr";
    // Each case's arguments are added to a common start that already names a program and an
    // output. The cases with --program thus give it a second time, and their messages speak of the
    // second value.
    const struct
    {
        std::vector<std::string> arguments;
        int code;
        std::string says;
    } cases[] = {
        {{"--main", m_folder.Path() + "/text.swf"}, 2, "is no movie"},
        {{"--main", m_folder.Path() + "/none.swf"}, 2, "cannot read"},
        {{"--alt1", movie}, 2, "need --main"},
        {{"--main", movie, "--main", movie}, 2, "given twice"},
        {{"--main", movie, "--item", "43=x"}, 2, "n from 1 to 42"},
        {{"--main", movie, "--item", "8"}, 2, "n from 1 to 42"},
        {{"--main", movie, "--file", m_folder.Path() + "/scrnsave.swf"}, 2, "gives its own movies"},
        {{"--main", movie, "--file", movie, "--file", movie}, 2, "two further files are named movie.swf"},
        {{"--main", movie, "--file", m_folder.Path() + "/"}, 2, "names no file"},
        {{"--main", movie, "--file", m_folder.Path() + "/notes/"}, 2, "names no file"},
        {{"--main", movie, "--file", m_folder.Path() + "/none.txt"}, 2, "cannot read"},
        {{"--main", movie, "--program", movie}, 2, "is not a program this tool knows"},
        {{"--main", movie, "--program", m_folder.Path() + "/none"}, 2, "cannot read"},
        {{"--main", movie, "--picture", m_folder.Path() + "/none.jpg"}, 2, "cannot read"},
        {{"--main", movie, "--loud", "1"}, 2, "unknown option --loud"},
        {{"--main", movie, "--bogus"}, 2, "unknown option --bogus\n"},
        {{"--main", movie, "loud"}, 2, "unknown argument loud\n"},
        {{"--main"}, 2, "--main needs a value"},
        // An empty title would be the sample's, and its folders with it.
        {{"--main", movie, "--name", ""}, 2, "--name needs a title"},
        // A picture must show as what its name says it is.
        {{"--main", movie, "--picture", m_folder.Path() + "/text.bmp"}, 2, "is no BMP that can be shown: "},
        {{"--main", movie, "--picture", m_folder.Path() + "/short.bmp"}, 2, "is no BMP that can be shown: "},
        {{"--main", movie, "--picture", m_folder.Path() + "/png.jpg"}, 2, "is no JPEG that can be shown: "},
        {{"--main", movie, "--picture", m_folder.Path() + "/bmp.jpg"}, 2, "is no JPEG that can be shown: "},
        {{"--main", movie, "--picture", m_folder.Path() + "/jpeg.bmp"}, 2, "is no BMP that can be shown: "},
        // Names the screensaver cannot carry, though the files are there.
        {{"--main", movie, "--file", m_folder.Path() + "/a|b.xml"}, 2, "its name holds \"|\""},
        {{"--main", movie, "--file", m_folder.Path() + "/a\\b.xml"}, 2, "its name holds a backslash"},
        // A path with a control character is shown escaped.
        {{"--main", m_folder.Path() + "/two\nlines\x1b[2J.swf"},
         2,
         "cannot read \"" + m_folder.Path() + "/two\\nlines\\x1b[2J.swf\": "},
        {{"--main", movie, "--file", m_folder.Path() + "/bell\a|.txt"}, 2, "/bell\\x07|.txt\": its name"},
        {{"--main", movie, "--picture", m_folder.Path() + "/tab\t.bmp"}, 2, "/tab\\t.bmp\" is no BMP"},
        // Only regular files are read: a folder or a FIFO is refused before
        // anything is made, and so is a file too large to hold.
        {{"--main", m_folder.Path()}, 2, "is not a regular file"},
        {{"--main", movie, "--file", m_folder.Path()}, 2, "is not a regular file"},
        {{"--main", movie, "--program", m_folder.Path()}, 2, "is not a regular file"},
        {{"--main", m_folder.Path() + "/pipe.swf"}, 2, "is not a regular file"},
        {{"--main", movie, "--file", m_folder.Path() + "/huge.bin"}, 2, "is larger than 256 MB"},
    };
    // Opening a FIFO for reading blocks while nobody writes to it. A tool that opened this one in
    // the ordinary way would never end, and the test would wait with it.
    ASSERT_EQ(mkfifo((m_folder.Path() + "/pipe.swf").c_str(), 0600), 0);
    m_folder.Write("notes/a.txt", "a");
    m_folder.Write("text.bmp", "not a picture at all");
    m_folder.Write("short.bmp", "BM");
    // The length is given because the text holds null bytes and would otherwise end at the first:
    // 8 bytes of PNG signature, 4 of chunk length and 4 of chunk name make 16.
    m_folder.Write("png.jpg", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // Real pictures under the other format's ending, here and in the next line: they are refused
    // for their content, as the names alone would pass.
    m_folder.Write("bmp.jpg", saver::testing::ReadBytes(PICTURES "/gradient.bmp"));
    m_folder.Write("jpeg.bmp", saver::testing::ReadBytes(PICTURES "/gradient.jpg"));
    m_folder.Write("tab\t.bmp", "BM");
    m_folder.Write("a|b.xml", "<a/>");
    m_folder.Write("a\\b.xml", "<a/>");
    m_folder.Write("bell\a|.txt", "ding");
    // Sparse: it takes no room on the disk.
    m_folder.Write("huge.bin", "");
    // One byte over the limit: 256 << 20 is 268435456, and the file is made 268435457 bytes long.
    ASSERT_EQ(truncate((m_folder.Path() + "/huge.bin").c_str(), (off_t(256) << 20) + 1), 0);
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {MAKE_SCREENSAVER, "--program", SAVER_PROGRAM, "--out", out};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        run = Start(arguments);
        EXPECT_EQ(run.code, c.code) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Nothing but line ends reaches the terminal raw.
        for (char ch : run.err)
            EXPECT_TRUE(ch == '\n' || (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f))
                << int(ch) << " in " << run.err;
        // A refused run must leave no output. All cases share this path, so a file left by one
        // would fail the cases after it as well.
        EXPECT_NE(access(out.c_str(), F_OK), 0) << c.says;
        EXPECT_EQ(WorkFolders(m_folder.Path()), 0) << c.says;
    }
}

TEST_F(SampleSaverTest, WarnsWhenThePlayerIsNotBesideTheScreensaver)
{
    // The sample was made in a folder without movie-host and ruffle/.
    EXPECT_NE(s_made.err.find("warning: " + s_folder->Path() + "/movie-host and " + s_folder->Path() +
                              "/ruffle/ are missing beside " + s_saver),
              std::string::npos)
        << s_made.err;
    EXPECT_NE(s_made.err.find("\"no player\" form"), std::string::npos) << s_made.err;

    // With only the ruffle folder there, the warning has to name movie-host alone and say "is"
    // where the sample's said "are".
    m_folder.Write("ruffle/ruffle.js", "// the player");
    const Outcome half = Make(SAVER_PROGRAM, m_folder.Path() + "/half.scr");
    ASSERT_EQ(half.code, 0) << half.err;
    EXPECT_NE(half.err.find("warning: " + m_folder.Path() + "/movie-host is missing beside "),
              std::string::npos)
        << half.err;
    m_folder.Write("movie-host", "#!/bin/sh\n");
    // With both parts beside the saver, and movie-host executable, the tool must say nothing at
    // all.
    ASSERT_EQ(chmod((m_folder.Path() + "/movie-host").c_str(), 0700), 0);
    const Outcome made = Make(SAVER_PROGRAM, m_folder.Path() + "/beside.scr");
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(made.err, "");
}

// What the tool says of a folder or a program with a control character in
// its path, and of a program that is not the screensaver program, line for
// line: every path shown as its other messages show one, and a wrong
// program named as such, with how that was told.
TEST_F(SampleSaverTest, ItsWarningsAndRefusalsShowPathsEscapedAndNameAWrongProgram)
{
    const std::string folder = m_folder.Path();
    m_folder.Write("main.swf", FlatMovie(10, 10, {1, 2, 3}));
    m_folder.Write("settings.swf", FlatMovie(10, 10, {4, 5, 6}));
    // Writing this file also creates its folder, so for this folder and the one with a tab only
    // movie-host is missing. The other two output folders get no player files, and their warnings
    // name both parts.
    m_folder.Write("player half/ruffle/ruffle.js", "// the player");
    m_folder.Write("tab\there/ruffle/ruffle.js", "// the player");
    // Stands in for a wrong program: true ignores its arguments and ends with code 0, so only the
    // lack of a made screensaver gives it away.
    m_folder.Write("true", saver::testing::ReadBytes("/bin/true"));
    m_folder.Write("not\asaver\n", saver::testing::ReadBytes("/bin/true"));
    // echo repeats its arguments, which shows both what the tool passes in build mode and that the
    // program's output is quoted in the message.
    m_folder.Write("echo", saver::testing::ReadBytes("/bin/echo"));
    const std::string noPlayer =
        ": the screensaver shows its \"no player\" form until movie-host and ruffle/ "
        "from the build's bin/ are put there\n";
    const std::string notTheProgram =
        " is not the screensaver program: started with -is_createtemplate (the screensaver program's "
        "build mode), it ended with exit code 0 but made no screensaver";
    // Paths appear bare when they hold nothing worse than a space. With a control character, the
    // path is put in quotes and the character is escaped.
    const struct
    {
        std::string program, out;
        int code;
        std::string err;
    } cases[] = {
        {SAVER_PROGRAM, folder + "/player half/x.scr", 0,
         "make_screensaver: warning: " + folder + "/player half/movie-host is missing beside " + folder +
             "/player half/x.scr" + noPlayer},
        {SAVER_PROGRAM, folder + "/clear\x1b[2J/x.scr", 0,
         "make_screensaver: warning: \"" + folder + "/clear\\x1b[2J/movie-host\" and \"" + folder +
             "/clear\\x1b[2J/ruffle/\" are missing beside \"" + folder + "/clear\\x1b[2J/x.scr\"" + noPlayer},
        {SAVER_PROGRAM, folder + "/two\nlines/x.scr", 0,
         "make_screensaver: warning: \"" + folder + "/two\\nlines/movie-host\" and \"" + folder +
             "/two\\nlines/ruffle/\" are missing beside \"" + folder + "/two\\nlines/x.scr\"" + noPlayer},
        {SAVER_PROGRAM, folder + "/tab\there/x.scr", 0,
         "make_screensaver: warning: \"" + folder + "/tab\\there/movie-host\" is missing beside \"" + folder +
             "/tab\\there/x.scr\"" + noPlayer},
        {folder + "/true", folder + "/x.scr", 2,
         "make_screensaver: " + folder + "/true" + notTheProgram + "\n"},
        {folder + "/not\asaver\n", folder + "/x.scr", 2,
         "make_screensaver: \"" + folder + "/not\\x07saver\\n\"" + notTheProgram + "\n"},
        // What it said, on either stream, is told with it.
        {folder + "/echo", folder + "/x.scr", 2,
         "make_screensaver: " + folder + "/echo" + notTheProgram + "; it said: -is_createtemplate\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const std::string outFolder = c.out.substr(0, c.out.rfind('/'));
        // mkdir makes one level only, which is enough here. Folders that already exist, such as
        // those with player files, are fine.
        ASSERT_TRUE(mkdir(outFolder.c_str(), 0700) == 0 || errno == EEXIST) << outFolder;
        const Outcome made = Start({MAKE_SCREENSAVER, "--program", c.program, "--out", c.out, "--main",
                                    folder + "/main.swf", "--settings", folder + "/settings.swf"});
        EXPECT_EQ(made.code, c.code);
        // Compares the whole message, not a part of it, so a second warning or an unescaped path
        // cannot slip by.
        EXPECT_EQ(made.err, c.err);
        EXPECT_EQ(made.out, "");
        // The output must exist exactly when the run succeeded: a warning still makes the saver, a
        // refusal makes none.
        EXPECT_EQ(access(c.out.c_str(), F_OK) == 0, c.code == 0);
        EXPECT_EQ(WorkFolders(outFolder), 0);
    }
}

} // namespace

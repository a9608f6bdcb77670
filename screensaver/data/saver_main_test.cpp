#include "screensaver/data/saver_main.h"

#include "host/digest/digest.h"
#include "host/os/directory.h"
#include "host/os/folder_test_support.h"
#include "screensaver/data/saver_link.h"
#include "screensaver/data/saver_store.h"
#include "screensaver/data/saver_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace saver {
namespace {

TEST(SaverSwitches, FirstArgumentPicksTheMode)
{
    const struct
    {
        std::vector<std::string> arguments;
        Switch which;
        const char* second;
    } cases[] = {
        {{}, Switch::kNone, ""},
        {{"/s"}, Switch::kRun, ""},
        {{"/S"}, Switch::kRun, ""},
        {{"-s"}, Switch::kRun, ""},
        {{"screen"}, Switch::kRun, ""},
        {{"--run"}, Switch::kRun, ""},
        {{"-root"}, Switch::kRun, ""},
        {{"--root"}, Switch::kRun, ""},
        {{"--window-id", "0x2a00007"}, Switch::kPreview, "0x2a00007"},
        {{"Preview", "7"}, Switch::kPreview, "7"},
        {{"/p", "1234"}, Switch::kPreview, "1234"},
        {{"--preview", "99"}, Switch::kPreview, "99"},
        {{"-window-id", "0x2a00007"}, Switch::kPreview, "0x2a00007"},
        {{""}, Switch::kSettings, ""},
        {{"/c:1234"}, Switch::kSettings, ""},
        {{"/C"}, Switch::kSettings, ""},
        {{"--settings"}, Switch::kSettings, ""},
        {{"/a"}, Switch::kPassword, ""},
        {{"--password"}, Switch::kPassword, ""},
        {{"-compilenow"}, Switch::kCompile, ""},
        {{"-setasdefault"}, Switch::kSetAsDefault, ""},
        {{"-SetAsDefault"}, Switch::kSetAsDefault, ""},
        {{"-openproperties"}, Switch::kOpenProperties, ""},
        {{"-is_detector2"}, Switch::kDetector2, ""},
        {{"-is_detector"}, Switch::kDetector, ""},
        {{"-is_createtemplate"}, Switch::kCreateTemplate, ""},
        {{"-deletetempfiles"}, Switch::kDeleteTempFiles, ""},
        {{"-legacywinocx"}, Switch::kLegacyWinOcx, ""},
        {{"--help"}, Switch::kHelp, ""},
        {{"-x"}, Switch::kUnknown, ""},
        {{"/x"}, Switch::kUnknown, ""},
        {{"--runs"}, Switch::kUnknown, ""},
        {{"-help"}, Switch::kUnknown, ""},
        // The short forms go by their first letter, alone or after "/" or
        // "-"; the switches take what begins with them.
        {{"stop"}, Switch::kRun, ""},
        {{"-settings"}, Switch::kRun, ""},
        {{"about"}, Switch::kPassword, ""},
        {{"-password"}, Switch::kPreview, ""},
        {{"Change"}, Switch::kSettings, ""},
        {{"-setasdefaults"}, Switch::kSetAsDefault, ""},
        {{"-is_detector2x"}, Switch::kDetector2, ""},
        {{"help"}, Switch::kUnknown, ""},
        {{"--stop"}, Switch::kUnknown, ""},
    };
    for (const auto& c : cases) {
        const Arguments parsed = ClassifyArguments(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(parsed.which, c.which) << shown;
        EXPECT_EQ(parsed.second, c.second) << shown;
        EXPECT_EQ(parsed.root, shown == "-root" || shown == "--root") << shown;
    }
}

// Every start asks the running copies to make way, but one that plays in a
// window XScreenSaver or its settings' preview handed over.
TEST(SaverSwitches, ACopyInAHandedOverWindowAsksNoOtherToMakeWay)
{
    const struct
    {
        std::vector<std::string> arguments;
        const char* xscreensaverWindow;
        bool asks;
    } cases[] = {
        {{}, "", false},
        {{"--run"}, "", true},
        {{"/s"}, "0x2a", true},
        {{"--settings"}, "", true},
        {{"-deletetempfiles"}, "", true},
        {{"--preview", "0x2b"}, "", true},
        {{"--root"}, "", true},
        {{"--root"}, "0x2a", false},
        {{"-root"}, "0x2a", false},
        {{"--root", "--window-id", "0x2b"}, "", false},
        {{"--root", "-window-id", "0x2b"}, "", false},
        {{"--root", "--window-id"}, "", true},
    };
    for (const auto& c : cases) {
        const Environment environment = [&c](const std::string& name) {
            return name == "XSCREENSAVER_WINDOW" ? std::string(c.xscreensaverWindow) : std::string();
        };
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += argument + " ";
        EXPECT_EQ(AsksRunningCopiesToMakeWay(c.arguments, environment), c.asks)
            << shown << "with XSCREENSAVER_WINDOW=" << c.xscreensaverWindow;
    }
}

// A line of XScreenSaver's "programs" list read the way it reads one from
// its settings file: the file's escapes first (a backslash takes the next
// character for itself, "\n" and "\t" stand for a line break and a tab, a
// backslash at the end of a line joins the next), then an optional "-"
// (left out of the random choice), an optional visual ("GL:"), an optional
// display name in double quotes, then one command that /bin/sh splits into
// words.
struct ProgramEntry
{
    bool ok = false;
    std::string name;
    std::vector<std::string> argv;
};

ProgramEntry ReadProgramLine(const std::string& written)
{
    ProgramEntry entry;
    std::string line;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] != '\\' || i + 1 == written.size()) {
            line += written[i];
            continue;
        }
        const char next = written[++i];
        if (next == 'n')
            line += '\n';
        else if (next == 't')
            line += '\t';
        else if (next != '\n')
            line += next;
    }
    // The list holds one command a line.
    if (line.find('\n') != std::string::npos)
        return entry;
    auto trim = [&line] {
        const std::size_t first = line.find_first_not_of(" \t");
        line = first == std::string::npos ? "" : line.substr(first);
    };
    trim();
    if (!line.empty() && line[0] == '-') {
        line.erase(0, 1);
        trim();
    }
    const std::size_t word =
        line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-");
    if (word != std::string::npos && word > 0 && line[word] == ':') {
        line.erase(0, word + 1);
        trim();
    }
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        if (close == std::string::npos)
            return entry;
        entry.name = line.substr(1, close - 1);
        line.erase(0, close + 1);
        trim();
    }
    // The command as /bin/sh splits it into words; of the expansions only
    // the one the printed lines use, "${IFS%??}" (a space), is known.
    std::string current;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            if (inWord)
                entry.argv.push_back(current);
            current.clear();
            inWord = false;
        } else if (c == '\'') {
            const std::size_t close = line.find('\'', i + 1);
            if (close == std::string::npos)
                return entry;
            current += line.substr(i + 1, close - i - 1);
            i = close;
            inWord = true;
        } else if (c == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line.compare(i, 9, "${IFS%??}") == 0) {
                    current += ' ';
                    i += 8;
                } else if (line[i] == '$' || line[i] == '`' || line[i] == '\\') {
                    return entry;
                } else {
                    current += line[i];
                }
            }
            if (i == line.size())
                return entry;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            current += line[++i];
            inWord = true;
        } else if (c == '$' || c == '`' || c == ';' || c == '&' || c == '|' || c == '<' || c == '>' ||
                   c == '(' || c == ')' || c == '*' || c == '?' || c == '[' || c == '#' || c == '~') {
            return entry; // nothing the printed line needs; its own meaning otherwise
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord)
        entry.argv.push_back(current);
    entry.ok = !entry.argv.empty();
    return entry;
}

// The line as xscreensaver-settings writes it back into the settings file
// when anything changes: the command broken at every space where it runs
// long, quoted or not, the break padded with tabs; backslashes written as
// they stand.
std::string RewrittenBySettings(const std::string& line)
{
    std::size_t command = 0;
    if (!line.empty() && line[0] == '"')
        command = line.find('"', 1) + 1;
    std::string rewritten = line.substr(0, command);
    for (std::size_t i = command; i < line.size(); ++i)
        rewritten += line[i] == ' ' ? std::string("\t\t      \\\n\t\t\t\t  ") : std::string(1, line[i]);
    return rewritten;
}

TEST(XScreenSaverLine, ReadsBackAsTheProgramWithRootUnderItsTitle)
{
    const struct
    {
        const char* title;
        const char* path;
        const char* name; // the display name XScreenSaver shows
    } cases[] = {
        {"Sample Saver", "/opt/savers/sample-saver.scr", "Sample Saver"},
        {"Sample Saver", "/home/ann/My Savers/sample saver.scr", "Sample Saver"},
        {"It's \"quoted\"", "/home/o'brien/$HOME/a;b&c\"d\".scr", "It's quoted"},
        {"Harbour", "/home/ann/my savers $HOME 'x'/Harbour \"Lights\" $(id).scr", "Harbour"},
        {"", "/savers/''  ' /`id`/%s *?.scr", ""},
        {"", "/savers/GL:x.scr", ""},
        {"  ", "/savers/x.scr", ""},
        {"Ünïcode", "/savers/Hafen – ß €.scr", "Ünïcode"},
    };
    for (const auto& c : cases) {
        const std::string line = XScreenSaverProgramLine(c.title, c.path);
        SCOPED_TRACE(line);
        for (const std::string& written : {line, RewrittenBySettings(line)}) {
            const ProgramEntry entry = ReadProgramLine(written);
            ASSERT_TRUE(entry.ok) << written;
            EXPECT_EQ(entry.name, c.name);
            EXPECT_EQ(entry.argv, (std::vector<std::string>{c.path, "--root"})) << written;
        }
    }
    // The line the desktop was given before: its quoted path is read as the
    // name, and the command is "-root" alone.
    EXPECT_EQ(ReadProgramLine("\"/opt/savers/sample-saver.scr\" -root").argv,
              std::vector<std::string>{"-root"});
    // A quote written for a shell alone loses its backslashes to the file's
    // escapes.
    EXPECT_EQ(ReadProgramLine("'/a/'\\''x'\\''.scr' --root").argv,
              (std::vector<std::string>{"/a/x.scr", "--root"}));
}

// The link's name stands as one word in the line, and no two folder names
// share one.
TEST(XScreenSaverLine, LinkNamesArePlainAndOneForEachFolderName)
{
    const struct
    {
        const char* folderName;
        const char* name;
    } cases[] = {
        {"Velmor6 Harbour Lights", "Velmor6_Harbour_Lights"},
        {"Velmor6 Harbour_Lights", "Velmor6_Harbour%5FLights"},
        {".hidden", "%2Ehidden"},
        {"a.b-c", "a.b-c"},
        {"it's \"x\" $(id)/..", "it%27s_%22x%22_%24%28id%29%2F.."},
        {"Hafen \xc3\x9f", "Hafen_%C3%9F"},
    };
    for (const auto& c : cases) {
        const std::string name = PlainLinkName(c.folderName);
        EXPECT_EQ(name, c.name);
        const std::string path = "/home/ann/.local/share/velmor6-screensaver/xscreensaver/" + name;
        EXPECT_EQ(XScreenSaverProgramLine("", path), path + " --root");
    }
}

TEST(XScreenSaverLine, NoLineForAPathTheSettingsCannotHold)
{
    for (const char* path :
         {"/savers/two\nlines.scr", "/savers/a\\b.scr", "/savers/a\\n.scr", "/savers/tab\t.scr",
          "/savers/cr\r.scr", "/savers/bell\a.scr", "/savers/del\x7f.scr"}) {
        EXPECT_EQ(XScreenSaverProgramLine("Saver", path), "") << path;
    }
}

TEST(SaverMovieChoice, ScreenShapePicksTheAlternativeMovies)
{
    const struct
    {
        int width, height;
        const char* resChange;
        bool hasAlternatives;
        const char* entry;
        const char* extension;
    } cases[] = {
        {1920, 1080, "65536", true, "AltSWF1", "alt1"}, {1920, 1080, "65536", false, "MainSWF", "swf"},
        {1280, 1024, "65536", true, "AltSWF2", "alt2"}, {1280, 1024, "65536", false, "MainSWF", "swf"},
        {1024, 768, "65536", true, "MainSWF", "swf"},   {1366, 768, "65536", true, "AltSWF1", "alt1"},
        {1024, 600, "65536", true, "AltSWF1", "alt1"},  {1280, 800, "65536", true, "AltSWF1", "alt1"},
        {1920, 1080, "1024", true, "MainSWF", "swf"},   {1280, 1024, "800", true, "MainSWF", "swf"},
        {0, 0, "65536", true, "MainSWF", "swf"},
    };
    for (const auto& c : cases) {
        const MovieChoice choice = ChooseRunMovie([&](const std::string&) { return c.hasAlternatives; },
                                                  c.resChange, c.width, c.height);
        EXPECT_EQ(choice.entry, c.entry) << c.width << "x" << c.height << " " << c.resChange;
        EXPECT_EQ(choice.extension, c.extension) << c.width << "x" << c.height << " " << c.resChange;
    }
}

class SaverMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_variables["HOME"] = m_folder.Path() + "/home";
        m_host.programPath = m_program;
        m_host.environment = [this](const std::string& name) { return m_variables[name]; };
        m_host.out = &m_out;
        m_host.err = &m_err;
        m_host.openUrl = [this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        };
        m_host.startProgram = [this](const std::string& program) {
            m_started.push_back(program);
            return true;
        };
        m_host.screenSize = [this](int& width, int& height) {
            width = m_width;
            height = m_height;
        };
        m_host.playerAvailable = [] { return false; };
        WriteSaver(testing::TestContent());
    }

    void WriteSaver(const SaverContent& content) { WriteSaverBlock(testing::TestBlock(content)); }
    void WriteSaverBlock(const std::string& block)
    {
        ASSERT_TRUE(testing::WriteBytes(m_program, testing::TinyElf() + block));
    }

    int Main(std::vector<std::string> arguments)
    {
        m_out.str("");
        m_err.str("");
        return ScreensaverMain(arguments, m_host);
    }

    std::vector<std::string> CacheFiles()
    {
        std::vector<host::os::FolderEntry> entries;
        host::os::ReadFolder(m_cache, entries);
        std::vector<std::string> names;
        for (const auto& entry : entries)
            names.push_back(entry.name);
        return names;
    }

    std::string Stored(const std::string& name)
    {
        return ReadStoreText(m_store, SaverKey("Test Saver"), name);
    }

    host::os::testing::TempFolder m_folder;
    std::string m_program = m_folder.Path() + "/test.scr";
    std::string m_cache = m_folder.Path() + "/home/.cache/velmor6-screensaver/Test Saver";
    std::string m_store = m_folder.Path() + "/home/.config/velmor6-screensaver/store.db";
    std::string m_links = m_folder.Path() + "/home/.local/share/velmor6-screensaver/xscreensaver";
    std::map<std::string, std::string> m_variables;
    SaverHost m_host;
    std::ostringstream m_out, m_err;
    std::vector<std::string> m_opened, m_started;
    int m_width = 1024, m_height = 768;
};

TEST_F(SaverMainTest, NoArgumentsOrAnUnknownSwitchGiveUsageAndHelpGoesToOutput)
{
    EXPECT_EQ(Main({}), 0);
    EXPECT_EQ(m_err.str().rfind("usage: test.scr [--run", 0), 0u) << m_err.str();
    // An unknown argument is a failure, so that whoever starts us does not
    // take it for a saver that ran and start it again.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-x"}, {"/q"}, {"--roots"}, {"help"}, {"--stop"}}) {
        EXPECT_EQ(Main(arguments), 2) << arguments[0];
        EXPECT_EQ(m_err.str().rfind("unknown argument \"" + arguments[0] + "\"\nusage: test.scr [--run", 0),
                  0u)
            << m_err.str();
        EXPECT_EQ(m_out.str(), "");
    }
    // Whatever the desktop passed shows as text, not as terminal commands.
    EXPECT_EQ(Main({"-\x1b[2J"}), 2);
    EXPECT_EQ(m_err.str().rfind("unknown argument \"-\\x1b[2J\"\n", 0), 0u) << m_err.str();
    EXPECT_EQ(Main({"/p", "1\n2"}), 2);
    EXPECT_EQ(m_err.str().rfind("the preview needs the number of its window, not \"1\\n2\"\n", 0), 0u)
        << m_err.str();
    EXPECT_EQ(Main({"--help"}), 0);
    EXPECT_EQ(m_out.str().rfind("usage: test.scr", 0), 0u);
    EXPECT_NE(m_out.str().find("-deletetempfiles"), std::string::npos);
    EXPECT_EQ(m_err.str(), "");
    EXPECT_EQ(Main({"-compilenow"}), 0);
    EXPECT_EQ(m_out.str() + m_err.str(), "");
    EXPECT_NE(access((m_folder.Path() + "/home").c_str(), F_OK), 0) << "nothing read or written";
}

// A start that only tells how the program is used leaves the running copies
// be: asked for help while a copy plays, it would end that copy. Every other
// start asks them to make way, as it did; what is asked and what is printed
// follow one decision.
TEST_F(SaverMainTest, OnlyAStartThatTellsTheUsageLeavesTheRunningCopiesBe)
{
    const struct
    {
        std::vector<std::string> arguments;
        bool asks;
    } cases[] = {
        {{}, false},
        {{"--help"}, false},
        {{"--HELP"}, false},
        {{"-h"}, false},
        {{"-x"}, false},
        {{"help"}, false},
        {{"--runs"}, false},
        {{"--run", "--help"}, true},
        // A preview without the number of its window is a wrong command line.
        {{"/p"}, false},
        {{"--preview"}, false},
        {{"--preview", "abc"}, false},
        {{"-window-id", "0"}, false},
        {{"-password"}, false},
        {{"/p", "1234"}, true},
        {{"--window-id", "0x2b"}, true},
        {{"--run"}, true},
        {{"/s"}, true},
        {{"stop"}, true},
        {{"--root"}, true},
        {{""}, true},
        {{"--settings"}, true},
        {{"/c"}, true},
        {{"--password"}, true},
        {{"-setasdefault"}, true},
        {{"-openproperties"}, true},
        {{"-deletetempfiles"}, true},
        {{"-is_detector"}, true},
        {{"-is_detector2"}, true},
        {{"-compile"}, true},
        {{"-is_createtemplate"}, true},
        {{"-legacywinocx"}, true},
    };
    for (const auto& c : cases) {
        std::string shown = "(none)";
        for (const std::string& argument : c.arguments)
            shown += " \"" + argument + "\"";
        SCOPED_TRACE(shown);
        EXPECT_EQ(AsksRunningCopiesToMakeWay(c.arguments, m_host.environment), c.asks);
        Main(c.arguments);
        const bool toldUsage =
            (m_out.str() + m_err.str()).find("usage: test.scr [--run") != std::string::npos;
        EXPECT_EQ(toldUsage, !c.asks) << m_out.str() << m_err.str();
    }
}

TEST_F(SaverMainTest, RunExtractsItsMovieAndAdditionalFilesAndStoresTheDisplayChoice)
{
    ASSERT_EQ(Main({"/S"}), 0) << m_err.str();
    EXPECT_EQ(CacheFiles(), (std::vector<std::string>{"notes.txt", "readme.txt", "scrnsave.swf"}));
    EXPECT_EQ(testing::ReadBytes(m_cache + "/scrnsave.swf"), "main movie");
    EXPECT_EQ(testing::ReadBytes(m_cache + "/readme.txt"), "read me");
    EXPECT_EQ(Stored("ResChange"), "65536");

    // A wide screen plays the wide movie; a stored display change does not.
    m_width = 1920;
    m_height = 1080;
    ASSERT_EQ(Main({"-s"}), 0) << m_err.str();
    EXPECT_EQ(testing::ReadBytes(m_cache + "/scrnsave.alt1"), "wide movie");
    ASSERT_TRUE(WriteStoreText(m_store, SaverKey("Test Saver"), "ResChange", "1024"));
    ASSERT_EQ(std::remove((m_cache + "/scrnsave.alt1").c_str()), 0);
    ASSERT_EQ(Main({"--run"}), 0) << m_err.str();
    EXPECT_NE(access((m_cache + "/scrnsave.alt1").c_str(), F_OK), 0);
}

TEST_F(SaverMainTest, OtherWindowModesExtractWhatTheyShow)
{
    EXPECT_EQ(Main({"Preview", "7"}), 0) << m_err.str();
    EXPECT_EQ(CacheFiles(), (std::vector<std::string>{"notes.txt", "readme.txt", "scrnsave.swf"}));
    EXPECT_EQ(Main({""}), 0) << m_err.str();
    EXPECT_EQ(testing::ReadBytes(m_cache + "/scrnsave.sws"), "settings movie");
    EXPECT_EQ(Main({"/a"}), 0) << m_err.str();

    // The detector movie plays only with a player; without one, its
    // question is asked (told, without a way to ask).
    EXPECT_EQ(Main({"-is_detector"}), 0);
    EXPECT_EQ(m_out.str(), "item 18\n");
    EXPECT_NE(access((m_cache + "/scrnsave.dtc").c_str(), F_OK), 0);
    ASSERT_TRUE(WriteStoreText(m_store, SaversKey(), "PlayerOverride", "present"));
    EXPECT_EQ(Main({"-is_detector"}), 0) << m_err.str();
    EXPECT_EQ(testing::ReadBytes(m_cache + "/scrnsave.dtc"), "detector movie");

    // A settings picture is read, not extracted, and must match its digest.
    SaverContent content = testing::TestContent();
    content.files[2] = {"SetBMP", "BM picture"};
    std::string block = testing::TestBlock(content);
    WriteSaverBlock(block);
    ASSERT_EQ(std::remove((m_cache + "/scrnsave.sws").c_str()), 0);
    EXPECT_EQ(Main({"/c"}), 0) << m_err.str();
    EXPECT_NE(access((m_cache + "/scrnsave.sws").c_str(), F_OK), 0);
    block[block.find("BM picture")] = 'X';
    WriteSaverBlock(block);
    EXPECT_EQ(Main({"/c"}), 1);
    EXPECT_EQ(m_err.str(),
              "damaged screensaver data in " + m_program + ": SetBMP does not match its digest\n");
}

TEST_F(SaverMainTest, AdditionalFilesStopAtTheFirstMissingNumberAndUnsafeNamesAreSkipped)
{
    SaverContent content = testing::TestContent();
    content.additional = {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}};
    SaverPieces pieces;
    std::string problem;
    ASSERT_TRUE(ComposePieces(content, testing::kTinyElfSize, pieces, problem));
    pieces.bl2.replace(pieces.bl2.find("AddFl2>"), 7, "AddFlX>");
    WriteSaverBlock(ComposeBlock(pieces));
    ASSERT_EQ(Main({"/p", "12"}), 0) << m_err.str();
    EXPECT_EQ(CacheFiles(), (std::vector<std::string>{"one.txt", "scrnsave.swf"}));

    const std::string escape = m_folder.Path() + "/x";
    content.additional = {{"../x", "a"}, {escape, "b"}, {"a/b", "c"},
                          {"..", "d"},   {"", "e"},     {"ok.txt", "f"}};
    WriteSaver(content);
    ASSERT_TRUE(host::os::CreateFolders(m_cache + "/a"));
    ASSERT_EQ(Main({"/s"}), 0) << m_err.str();
    for (const std::string& name : {std::string("../x"), escape, std::string("a/b"), std::string("..")})
        EXPECT_NE(m_err.str().find("\"" + name + "\" is not a plain file name"), std::string::npos) << name;
    EXPECT_EQ(testing::ReadBytes(m_cache + "/ok.txt"), "f");
    EXPECT_NE(access(escape.c_str(), F_OK), 0);
    EXPECT_NE(access((m_cache + "/../x").c_str(), F_OK), 0);
    EXPECT_NE(access((m_cache + "/a/b").c_str(), F_OK), 0);
}

TEST_F(SaverMainTest, BlocksThatAreMissingOrDamagedWriteNothing)
{
    WriteSaverBlock("");
    EXPECT_EQ(Main({"/s"}), 1);
    EXPECT_EQ(m_err.str(), m_program + " carries no screensaver data\n");

    std::string block = testing::TestBlock(testing::TestContent());
    block[3] = 'x'; // in the header
    WriteSaverBlock(block);
    EXPECT_EQ(Main({"/s"}), 1);
    EXPECT_EQ(m_err.str().rfind("damaged screensaver data in " + m_program + ": the header", 0), 0u)
        << m_err.str();

    // Bytes of a movie changed after the build: nothing is left of it.
    block = testing::TestBlock(testing::TestContent());
    block[block.find("main movie")] = 'M';
    WriteSaverBlock(block);
    EXPECT_EQ(Main({"/s"}), 1);
    EXPECT_EQ(m_err.str(),
              "damaged screensaver data in " + m_program + ": MainSWF does not match its digest\n");
    const std::vector<std::string> files = CacheFiles();
    EXPECT_EQ(std::count(files.begin(), files.end(), "scrnsave.swf"), 0);

    // A movie that cannot be written where it goes is named.
    WriteSaver(testing::TestContent());
    ASSERT_TRUE(host::os::CreateFolders(m_cache + "/scrnsave.swf/in the way"));
    EXPECT_EQ(Main({"/s"}), 1);
    EXPECT_EQ(m_err.str().rfind("cannot write " + m_cache + "/scrnsave.swf: ", 0), 0u) << m_err.str();

    ASSERT_TRUE(testing::WriteBytes(m_program, "not a program"));
    EXPECT_EQ(Main({"/s"}), 1);
    EXPECT_NE(m_err.str().find("cannot tell where the program's own image ends"), std::string::npos);
}

TEST_F(SaverMainTest, ACopyWithAnyFileDamagedIsRefusedBeforeAnythingIsWritten)
{
    const struct
    {
        const char* bytes; // of the file to damage
        const char* entry;
    } damaged[] = {
        {"main movie", "MainSWF"},
        {"wide movie", "AltSWF1"},
        {"detector movie", "DTC"},
        {"read me", "AddFl1"},
    };
    for (const auto& d : damaged)
        for (const std::vector<std::string>& arguments :
             std::vector<std::vector<std::string>>{{"/s"}, {"--root"}, {"/p", "7"}, {"/c"}, {"/a"}}) {
            SCOPED_TRACE(std::string(d.entry) + " " + arguments[0]);
            std::string block = testing::TestBlock(testing::TestContent());
            block[block.find(d.bytes)] ^= 1;
            WriteSaverBlock(block);
            EXPECT_EQ(Main(arguments), 1);
            EXPECT_EQ(m_err.str(), "damaged screensaver data in " + m_program + ": " + d.entry +
                                       " does not match its digest\n");
            EXPECT_NE(access((m_folder.Path() + "/home").c_str(), F_OK), 0) << "nothing is written";
        }
}

TEST_F(SaverMainTest, DeleteTempFilesRemovesTheCacheAndTheSettings)
{
    ASSERT_EQ(Main({"/s"}), 0) << m_err.str();
    ASSERT_TRUE(WriteStoreText(m_store, FlashVarsKey("Test Saver"), "visits", "3"));
    const std::string outside = m_folder.Path() + "/outside";
    m_folder.Write("outside/keep", "keep me");
    ASSERT_EQ(symlink(outside.c_str(), (m_cache + "/link").c_str()), 0);

    // What is the desktop's, not this saver's, stays: the password locks
    // whichever screensaver the desktop runs.
    ASSERT_TRUE(WriteStoreText(m_store, DesktopKey(), "UsePassword", "1"));
    ASSERT_TRUE(WriteStoreText(m_store, DesktopKey(), "PasswordHash", "$y$hash"));
    ASSERT_TRUE(WriteStoreText(m_store, SaverKey("Other Saver"), "ResChange", "800"));

    EXPECT_EQ(Main({"-deletetempfiles"}), 0) << m_err.str();
    EXPECT_NE(access(m_cache.c_str(), F_OK), 0);
    EXPECT_EQ(testing::ReadBytes(outside + "/keep"), "keep me");
    EXPECT_EQ(Stored("ResChange"), "");
    EXPECT_EQ(ReadStoreText(m_store, FlashVarsKey("Test Saver"), "visits"), "");
    EXPECT_EQ(ReadStoreText(m_store, DesktopKey(), "UsePassword"), "1");
    EXPECT_EQ(ReadStoreText(m_store, DesktopKey(), "PasswordHash"), "$y$hash");
    EXPECT_EQ(ReadStoreText(m_store, SaverKey("Other Saver"), "ResChange"), "800");
}

// Every file below a folder with its bytes, links as their targets' names.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = it->path().string().substr(folder.size());
        if (it->is_symlink())
            contents[relative] = "-> " + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            contents[relative] = testing::ReadBytes(it->path().string());
        else
            contents[relative] = "/";
    }
    return contents;
}

// A link at each level of the paths of the cache and of the store. The
// user's own base (~/.cache, ~/.config, or what XDG_CACHE_HOME and
// XDG_CONFIG_HOME name) is theirs to put anywhere and is followed; the
// program's folders below it and the store's file are its own, and a link
// there is refused with a line that names it, nothing written or removed
// through it. The screensaver's folder as a link is removed itself by
// -deletetempfiles, never what it points to.
TEST_F(SaverMainTest, LinksInTheProgramsOwnFoldersAreRefusedAndTheUsersBaseIsFollowed)
{
    const std::string home = m_folder.Path() + "/home", elsewhere = m_folder.Path() + "/elsewhere";
    const struct
    {
        const char* link; // below home
        bool followed;
        int deleteCode;
    } cases[] = {
        {"/.cache", true, 0},
        {"/.cache/velmor6-screensaver", false, 1},
        {"/.cache/velmor6-screensaver/Test Saver", false, 0},
        {"/.config", true, 0},
        {"/.config/velmor6-screensaver", false, 1},
        {"/.config/velmor6-screensaver/store.db", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(elsewhere);
        const std::string link = home + c.link;
        const bool file = std::string(c.link).find("store.db") != std::string::npos;
        std::filesystem::create_directories(std::filesystem::path(link).parent_path());
        // What the link points to holds what the screensaver would write,
        // and a file of someone else's.
        m_folder.Write(file ? "elsewhere/target" : "elsewhere/target/theirs.txt", "theirs");
        if (!file)
            m_folder.Write("elsewhere/target/Test Saver/readme.txt", "theirs too");
        ASSERT_EQ(symlink((elsewhere + "/target").c_str(), link.c_str()), 0);
        const std::string refused =
            link + " is a symbolic link: the screensaver writes and removes nothing through it\n";

        if (c.followed) {
            EXPECT_EQ(Main({"--run"}), 0) << m_err.str();
            EXPECT_EQ(m_err.str(), "");
            EXPECT_EQ(testing::ReadBytes(m_cache + "/scrnsave.swf"), "main movie");
            EXPECT_EQ(Stored("ResChange"), "65536");
            EXPECT_EQ(Main({"-deletetempfiles"}), 0) << m_err.str();
            EXPECT_NE(access(m_cache.c_str(), F_OK), 0);
            EXPECT_EQ(testing::ReadBytes(elsewhere + "/target/theirs.txt"), "theirs");
            continue;
        }
        const std::map<std::string, std::string> before = Contents(elsewhere);
        EXPECT_EQ(Main({"--run"}), 1);
        EXPECT_EQ(m_err.str(), refused);
        EXPECT_EQ(Contents(elsewhere), before);
        EXPECT_EQ(Main({"-deletetempfiles"}), c.deleteCode);
        EXPECT_EQ(m_err.str(), c.deleteCode ? refused : "");
        EXPECT_EQ(Contents(elsewhere), before);
        EXPECT_NE(access((elsewhere + "/target").c_str(), F_OK), -1);
    }
}

TEST_F(SaverMainTest, SetAsDefaultStoresThePathAndPrintsTheProgramLine)
{
    // The line names the saver by its title and runs the program.
    EXPECT_EQ(Main({"-setasdefault"}), 0) << m_err.str();
    EXPECT_NE(m_out.str().find("\n" + XScreenSaverProgramLine("Saver", m_program) + "\n"), std::string::npos)
        << m_out.str();
    EXPECT_EQ(Main({"-deletetempfiles"}), 0) << m_err.str();
    EXPECT_FALSE(std::filesystem::exists(m_links)) << "a plain path needs no link";

    // XScreenSaver takes the first word of a command for a file: a path
    // quoted for the shell is none, so the line runs a link of plain
    // characters to it, in the user's own data folder.
    const std::string odd = m_folder.Path() + "/odd \"name\" $HOME.scr";
    ASSERT_EQ(rename(m_program.c_str(), odd.c_str()), 0);
    m_host.programPath = odd;
    EXPECT_EQ(Main({"-setasdefault"}), 0) << m_err.str();
    EXPECT_EQ(ReadStoreText(m_store, DesktopKey(), "ScreensaverPath"), m_host.programPath);
    const std::string out = m_out.str();
    ASSERT_GT(out.size(), 1u);
    const std::string line = out.substr(out.rfind('\n', out.size() - 2) + 1, std::string::npos);
    ASSERT_EQ(line.back(), '\n');
    const ProgramEntry entry = ReadProgramLine(line.substr(0, line.size() - 1));
    const std::string link = m_links + "/Test_Saver";
    EXPECT_EQ(entry.argv, (std::vector<std::string>{link, "--root"})) << line;
    EXPECT_EQ(entry.name, "Saver") << line;
    EXPECT_EQ(std::filesystem::read_symlink(link), odd);
    EXPECT_NE(out.find("through the link " + link), std::string::npos) << out;
    EXPECT_TRUE(m_started.empty());

    // Where the data folder's own path is no plain word, no link serves: the
    // line quotes the path, which XScreenSaver runs in "one screen saver"
    // mode only, and says so.
    m_variables["XDG_DATA_HOME"] = m_folder.Path() + "/my data";
    EXPECT_EQ(Main({"-setasdefault"}), 0) << m_err.str();
    const std::string quoted = m_out.str();
    const std::size_t lineStart = quoted.rfind('\n', quoted.size() - 2) + 1;
    EXPECT_EQ(ReadProgramLine(quoted.substr(lineStart, quoted.size() - 1 - lineStart)).argv,
              (std::vector<std::string>{odd, "--root"}))
        << quoted;
    EXPECT_NE(quoted.find("only in its \"one screen saver\" mode"), std::string::npos) << quoted;
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "/my data"));
    m_variables.erase("XDG_DATA_HOME");

    // A path XScreenSaver cannot be given is refused whole: no line to
    // paste, nothing recorded.
    const std::string split = m_folder.Path() + "/two\nlines.scr";
    ASSERT_EQ(rename(odd.c_str(), split.c_str()), 0);
    m_host.programPath = split;
    m_out.str("");
    m_err.str("");
    EXPECT_EQ(Main({"-setasdefault"}), 1);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_NE(m_err.str().find("XScreenSaver's settings cannot hold a path with a backslash or a control "
                               "character (a line break, a tab)"),
              std::string::npos)
        << m_err.str();
    EXPECT_EQ(ReadStoreText(m_store, DesktopKey(), "ScreensaverPath"), odd);
    ASSERT_EQ(rename(split.c_str(), odd.c_str()), 0);
    m_host.programPath = odd;

    // The settings program is started when it is on the PATH, else named.
    m_variables["PATH"] = "relative:" + m_folder.Path() + "/bin";
    EXPECT_EQ(Main({"-openproperties"}), 0);
    EXPECT_TRUE(m_started.empty());
    EXPECT_NE(m_out.str().find("xscreensaver-settings is not there"), std::string::npos);
    m_folder.Write("bin/xscreensaver-settings", "#!/bin/sh\n");
    ASSERT_EQ(chmod((m_folder.Path() + "/bin/xscreensaver-settings").c_str(), 0755), 0);
    EXPECT_EQ(Main({"-openproperties"}), 0);
    EXPECT_EQ(m_started, (std::vector<std::string>{m_folder.Path() + "/bin/xscreensaver-settings"}));

    EXPECT_EQ(Main({"-legacywinocx"}), 0);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].rfind("http", 0), 0u);

    // The link goes with the saver's other files; one that another copy of
    // the same name made its own since stays that copy's.
    EXPECT_EQ(Main({"-deletetempfiles"}), 0) << m_err.str();
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    ASSERT_EQ(Main({"-setasdefault"}), 0) << m_err.str();
    m_host.programPath = m_folder.Path() + "/another copy.scr";
    std::filesystem::copy_file(odd, m_host.programPath);
    ASSERT_EQ(Main({"-setasdefault"}), 0) << m_err.str();
    m_host.programPath = odd;
    EXPECT_EQ(Main({"-deletetempfiles"}), 0) << m_err.str();
    EXPECT_EQ(std::filesystem::read_symlink(link), m_folder.Path() + "/another copy.scr");
    // A link to a copy that is gone is nobody's.
    std::filesystem::remove(m_folder.Path() + "/another copy.scr");
    EXPECT_EQ(Main({"-deletetempfiles"}), 0) << m_err.str();
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// The refusal of a path XScreenSaver cannot hold shows the path as the
// screensaver's other messages do: a control character escaped, never raw.
TEST_F(SaverMainTest, SetAsDefaultShowsTheRefusedPathEscaped)
{
    const std::string folder = m_folder.Path();
    const struct
    {
        std::string name;
        std::string shown;
    } cases[] = {
        {"two\nlines.scr", "\"" + folder + "/two\\nlines.scr\""},
        {"tab\t.scr", "\"" + folder + "/tab\\t.scr\""},
        {"clear\x1b[2J\r.scr", "\"" + folder + "/clear\\x1b[2J\\r.scr\""},
        {"\"bell\"\a.scr", "\"" + folder + "/\\\"bell\\\"\\x07.scr\""},
        // A backslash alone moves no cursor: the path shows as it is.
        {"back\\slash.scr", folder + "/back\\slash.scr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string path = folder + "/" + c.name;
        ASSERT_EQ(rename(m_program.c_str(), path.c_str()), 0);
        m_host.programPath = path;
        EXPECT_EQ(Main({"-setasdefault"}), 1);
        EXPECT_EQ(m_err.str(), "cannot make " + c.shown +
                                   " the screensaver: XScreenSaver's settings cannot hold a path with a "
                                   "backslash or a control character (a line break, a tab); move or rename "
                                   "it and try again\n");
        EXPECT_EQ(m_out.str(), "");
        EXPECT_EQ(ReadStoreText(m_store, DesktopKey(), "ScreensaverPath"), "");
        ASSERT_EQ(rename(path.c_str(), m_program.c_str()), 0);
    }
}

// A damaged copy, or the bare program, is refused as every mode refuses
// it: nothing is stored, no line printed, no link made.
TEST_F(SaverMainTest, SetAsDefaultRefusesADamagedCopy)
{
    // In a folder XScreenSaver would need a link for: none is made either.
    m_program = m_folder.Path() + "/a saver.scr";
    m_host.programPath = m_program;
    const std::string whole = testing::TestBlock(testing::TestContent());
    std::string flipped = whole;
    flipped[flipped.find("main movie")] ^= 1;
    const struct
    {
        const char* what;
        std::string block;
        std::string says;
    } cases[] = {
        {"cut by a byte", whole.substr(0, whole.size() - 1),
         "damaged screensaver data in " + m_program + ": "},
        {"a flipped byte", flipped,
         "damaged screensaver data in " + m_program + ": MainSWF does not match its digest\n"},
        {"the bare program", "", m_program + " carries no screensaver data\n"},
    };
    for (const auto& c : cases)
        for (const char* mode : {"-setasdefault", "-openproperties"}) {
            SCOPED_TRACE(std::string(c.what) + " " + mode);
            WriteSaverBlock(c.block);
            EXPECT_EQ(Main({mode}), 1);
            EXPECT_EQ(m_err.str().rfind(c.says, 0), 0u) << m_err.str();
            EXPECT_EQ(m_out.str(), "");
            EXPECT_TRUE(m_started.empty());
            EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "/home")) << "nothing is written";
        }
}

TEST_F(SaverMainTest, BuildModeNeedsItsPieces)
{
    EXPECT_EQ(Main({"-is_createtemplate"}), 1);
    EXPECT_NE(m_err.str().find(m_folder.Path() + "/test.c1 is missing"), std::string::npos) << m_err.str();
}

} // namespace
} // namespace saver

namespace saver {
namespace {

TEST_F(SaverMainTest, WindowModesHandTheirWindowWhatItShows)
{
    std::vector<WindowRequest> shown;
    m_host.showWindow = [&shown](const WindowRequest& request) {
        shown.push_back(request);
        return 5;
    };
    // The null player: nothing looks for the system's (which starts a
    // movie host), and the windows are told so.
    int looked = 0;
    m_host.playerAvailable = [&looked] { return ++looked > 0; };
    ASSERT_TRUE(WriteStoreText(m_store, SaversKey(), "PlayerOverride", "present"));
    EXPECT_EQ(Main({"/s"}), 5);
    EXPECT_EQ(Main({"-root"}), 5);
    m_variables["XSCREENSAVER_WINDOW"] = "0x2a";
    EXPECT_EQ(Main({"-root"}), 5);
    EXPECT_EQ(Main({"--preview", "0X1f"}), 5);
    EXPECT_EQ(Main({"/c"}), 5);
    EXPECT_EQ(Main({"/a"}), 5);
    EXPECT_EQ(Main({"-is_detector"}), 5);
    // XScreenSaver's settings preview: the environment's window wins, the
    // one after "--window-id" serves without it.
    EXPECT_EQ(Main({"--root", "--window-id", "0x2b"}), 5);
    m_variables.erase("XSCREENSAVER_WINDOW");
    EXPECT_EQ(Main({"--root", "--window-id", "0x2b"}), 5);
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[7].window, 0x2au);
    EXPECT_EQ(shown[8].window, 0x2bu);
    EXPECT_TRUE(shown[8].root);
    shown.resize(7);
    EXPECT_EQ(shown[0].which, Switch::kRun);
    EXPECT_FALSE(shown[0].root);
    EXPECT_TRUE(shown[0].playerPresent);
    EXPECT_EQ(shown[0].moviePath, m_cache + "/scrnsave.swf");
    EXPECT_EQ(shown[0].folderName, "Test Saver");
    EXPECT_EQ(shown[0].store, m_store);
    EXPECT_TRUE(shown[1].root);
    EXPECT_EQ(shown[1].window, 0u);
    EXPECT_EQ(shown[2].window, 0x2au);
    EXPECT_EQ(shown[3].which, Switch::kPreview);
    EXPECT_EQ(shown[3].window, 0x1fu);
    EXPECT_EQ(shown[4].moviePath, m_cache + "/scrnsave.sws");
    EXPECT_EQ(shown[5].which, Switch::kPassword);
    EXPECT_EQ(shown[6].moviePath, m_cache + "/scrnsave.dtc");
    EXPECT_EQ(looked, 0);
    for (const WindowRequest& request : shown)
        EXPECT_EQ(request.playerOverride, "present") << int(request.which);

    // Without a player the preview keeps what the desktop drew.
    ASSERT_TRUE(WriteStoreText(m_store, SaversKey(), "PlayerOverride", "absent"));
    EXPECT_EQ(Main({"/p", "7"}), 0);
    EXPECT_EQ(Main({"/s"}), 5);
    EXPECT_FALSE(shown.back().playerPresent);
    EXPECT_EQ(shown.size(), 8u);

    // Words taken by their first letter show what that letter's mode shows.
    EXPECT_EQ(Main({"stop"}), 5);
    EXPECT_EQ(shown.back().which, Switch::kRun);
    EXPECT_FALSE(shown.back().root);
    EXPECT_EQ(Main({"about"}), 5);
    EXPECT_EQ(shown.back().which, Switch::kPassword);
}

TEST_F(SaverMainTest, APreviewWindowThatIsNoNumberIsAUsageError)
{
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"/p"},
                                               {"/p", "abc"},
                                               {"--preview", "12x"},
                                               {"-window-id", "0x"},
                                               {"/p", "0"},
                                               {"/p", "99999999999"},
                                               {"/p", "-3"}}) {
        EXPECT_EQ(Main(arguments), 2) << arguments.size();
        EXPECT_NE(m_err.str().find("usage: test.scr"), std::string::npos) << m_err.str();
    }
    m_variables["XSCREENSAVER_WINDOW"] = "root";
    EXPECT_EQ(Main({"-root"}), 2);
    m_variables.erase("XSCREENSAVER_WINDOW");
    EXPECT_EQ(Main({"--root", "--window-id", "twelve"}), 2);
    EXPECT_EQ(m_err.str(), "--window-id is no window: \"twelve\"\n");
}

TEST_F(SaverMainTest, TheToolsCheckNamesAMissingMessageFileWhateverThePlayer)
{
    for (const char* override : {"present", "absent"}) {
        ASSERT_TRUE(WriteStoreText(m_store, SaversKey(), "PlayerOverride", override));
        EXPECT_EQ(Main({"-is_detector2"}), 1) << override;
        EXPECT_EQ(m_err.str(), "cannot read the message file " + m_folder.Path() + "/lang/langdtct.lng\n");
    }
    ASSERT_EQ(mkdir((m_folder.Path() + "/lang").c_str(), 0700), 0);
    ASSERT_TRUE(testing::WriteBytes(m_folder.Path() + "/lang/langdtct.lng", "Get a player?"));
    std::vector<std::string> asked;
    m_host.askYesNo = [&asked](const std::string&, const std::string& text) {
        asked.push_back(text);
        return true;
    };
    EXPECT_EQ(Main({"-is_detector2"}), 0);
    EXPECT_EQ(asked, std::vector<std::string>{"Get a player?"});
    EXPECT_EQ(m_opened, std::vector<std::string>{PlayerPageUrl()});
    ASSERT_TRUE(WriteStoreText(m_store, SaversKey(), "PlayerOverride", "present"));
    EXPECT_EQ(Main({"-is_detector2"}), 0);
    EXPECT_EQ(asked.size(), 1u);
}

} // namespace
} // namespace saver

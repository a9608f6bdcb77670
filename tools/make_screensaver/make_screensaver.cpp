// Makes a screensaver: writes the pieces of its block (settings, movies,
// further files) beside a copy of the screensaver program, runs that copy's
// build mode and moves the finished screensaver into place. Without movies
// of the author's own it makes the sample screensaver. See Usage().

#include "host/canvas/canvas.h"
#include "host/movie/movie.h"
#include "screensaver/data/elf_image.h"
#include "screensaver/data/saver_cache.h"
#include "screensaver/data/saver_pieces.h"
#include "screensaver/data/shown_in_message.h"
#include "tools/make_sample_content/saver_movies.h"
#include "tools/swf_writer/swf_writer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using saver::ShownInMessage;

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return out.write(bytes.data(), std::streamsize(bytes.size())) && out.flush();
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The first frame of the run movie asks for how often it has played and
// stores one more.
swf::Actions CountVisits()
{
    return swf::Actions()
        .Command("getvalue", "visits")
        .Push("FSCommand:setvalue")
        .Push("visits:")
        .Push("visits")
        .GetVariable()
        .Push("1")
        .Add()
        .StringAdd()
        .CommandFromStack();
}

// The settings movie asks for its scale mode and keeps a value; it needs no
// reply.
swf::Actions SettingsShown()
{
    return swf::Actions().Command("scalemode", "exactfit").Command("setvalue", "settings:shown").Stop();
}

// The sample's run movies, drawn from the sample's art: for 4:3 screens and
// for wide ones. False, with the reason, when the art does not render.
bool SampleRunMovies(std::string& main, std::string& wide, std::string& error)
{
    sample_movies::SaverPictures pictures;
    if (!sample_movies::DrawSaverPictures(VMR4_SAMPLE_ART_DIR, 800, 600, pictures, error))
        return false;
    main = sample_movies::SaverRunMovie(pictures, CountVisits());
    if (!sample_movies::DrawSaverPictures(VMR4_SAMPLE_ART_DIR, 960, 540, pictures, error))
        return false;
    wide = sample_movies::SaverRunMovie(pictures, CountVisits());
    return true;
}

// The settings movie when none is given: the sample's card, with the
// sample's title on it only for the sample itself.
bool SampleSettingsMovie(bool titled, std::string& movie, std::string& error)
{
    sample_movies::Picture card;
    if (!sample_movies::DrawSaverCard(VMR4_SAMPLE_ART_DIR, titled, card, error))
        return false;
    movie = sample_movies::SaverSettingsMovie(card, SettingsShown());
    return true;
}

// The detector movie: sends the player's version text ("WIN 32,0,0,0") as
// the command itself.
std::string DetectorMovie()
{
    swf::MovieWriter movie(6, 1, 1, 12);
    movie.Do(swf::Actions()
                 .Push("FSCommand:")
                 .Push("$version")
                 .GetVariable()
                 .StringAdd()
                 .Push("")
                 .CommandFromStack()
                 .Stop());
    movie.ShowFrame();
    return movie.Finish();
}

std::vector<std::string> SampleItems(bool jpegPicture)
{
    return {
        "Sample Saver settings",                                          // 1
        "Close",                                                          // 2
        "Screensaver password",                                           // 3
        "OK",                                                             // 4
        "Cancel",                                                         // 5
        "Protect with a password",                                        // 6
        "Enter the password to go back to the desktop",                   // 7
        "showall",                                                        // 8
        "1",                                                              // 9
        "Old password",                                                   // 10
        "New password",                                                   // 11
        "Confirm the new password",                                       // 12
        "",                                                               // 13
        "The two passwords differ.",                                      // 14
        "Sample Saver",                                                   // 15
        "Made with",                                                      // 16
        ".",                                                              // 17
        "This screensaver needs a newer movie player. Download it now?",  // 18
        "6",                                                              // 19
        "1",                                                              // 20
        "1",                                                              // 21
        "1",                                                              // 22
        "65536",                                                          // 23
        "65536",                                                          // 24
        "-1",                                                             // 25
        "No movie player is installed, so this screensaver cannot play.", // 26
        "300",                                                            // 27
        "400",                                                            // 28
        "all",                                                            // 29
        "Play on every monitor",                                          // 30
        "Velmor6 ",                                                       // 31
        "1",                                                              // 32
        "1",                                                              // 33
        "1",                                                              // 34
        "1",                                                              // 35
        "1",                                                              // 36
        "Quit when the mouse moves",                                      // 37
        "Quit when a key is pressed",                                     // 38
        "Change the screen resolution",                                   // 39
        "0",                                                              // 40
        "Scale:",                                                         // 41
        jpegPicture ? "1" : "0",                                          // 42
    };
}

const char kReadme[] = "Velmor6 Sample Saver\n"
                       "\n"
                       "Grandfather's house at night, its windows lit, and the study by its lamp, where\n"
                       "the jewels of the board glint; it counts how often it has played.\n";

// A wrong command line and every input the tool refuses end with one
// code, so that a script can tell them from a failure while making.
constexpr int kRefused = 2;

bool IsControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// What goes to the terminal holds no control character, whatever a message
// was made of.
std::string Printable(const std::string& message)
{
    std::string printable;
    for (char c : message)
        printable += IsControl(c) ? '?' : c;
    return printable;
}

int Fail(const std::string& message, int code = 1)
{
    std::cerr << "make_screensaver: " << Printable(message) << "\n";
    return code;
}

int Refuse(const std::string& message)
{
    return Fail(message, kRefused);
}

// Everything the tool takes in is held whole in memory, several times over
// while the block is put together; a screensaver is never this large.
constexpr off_t kMaxInputBytes = off_t(256) << 20;

std::string MaxInputText()
{
    return std::to_string(kMaxInputBytes >> 20) + " MB";
}

// Reads a file named on the command line: a regular file of at most
// kMaxInputBytes, and nothing else (a folder, a FIFO or a device is refused
// before it is opened for good, so nothing hangs). 0 once read, else
// kRefused, after saying why.
int ReadInput(const std::string& path, std::string& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Refuse("cannot read " + ShownInMessage(path) + ": " + std::strerror(errno));
    struct stat info;
    int code = 0;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        code = Refuse(ShownInMessage(path) + " is not a regular file");
    else if (info.st_size > kMaxInputBytes)
        code = Refuse(ShownInMessage(path) + " is larger than " + MaxInputText() +
                      ", the most a file may have here");
    if (code != 0) {
        close(fd);
        return code;
    }
    bytes.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, &bytes[done], bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const std::string reason = std::strerror(errno);
            close(fd);
            return Refuse("cannot read " + ShownInMessage(path) + ": " + reason);
        }
        if (n == 0)
            break; // it shrank while being read: what is there is the file
        done += std::size_t(n);
    }
    bytes.resize(done);
    close(fd);
    return 0;
}

const char kUsage[] =
    "usage: make_screensaver --program <Velmor6Screensaver> --out <file.scr> [options]\n"
    "\n"
    "Without --main it makes the sample screensaver (the house at night and the study by its lamp).\n"
    "\n"
    "  --main <file.swf>        the movie it plays\n"
    "  --alt1 <file.swf>        the movie for wide screens (16:9, 8:5, 683:384, 128:75)\n"
    "  --alt2 <file.swf>        the movie for 5:4 screens\n"
    "  --preview <file.swf>     the movie of the preview (else the main movie)\n"
    "  --settings <file.swf>    the movie of the settings dialog\n"
    "  --picture <file.bmp|file.jpg>  a picture in place of the settings movie\n"
    "  --name <title>           its title, which also names its folders\n"
    "  --item <n>=<text>        settings item n (1 to 42), for example 8=exactfit (scale),\n"
    "                           9=0 (no looping), 20=0 (the mouse does not end it)\n"
    "  --file <path>            a further file, extracted beside the movies under its own name\n"
    "                           (movies load their own files from there); may be repeated\n"
    "  --help                   this text\n"
    "\n"
    "The screensaver plays through movie-host and ruffle/ beside it, which are not copied:\n"
    "put them in the output's folder.\n";

std::string Usage()
{
    return kUsage + ("\nEvery file it reads must be a regular file of at most " + MaxInputText() +
                     " that it can read\n"
                     "and that its option takes (an .swf for a movie). Anything else is refused, as\n"
                     "a wrong command line is, with exit code " +
                     std::to_string(kRefused) +
                     ", and nothing is left behind. A failure\n"
                     "while making the screensaver ends it with exit code 1.\n");
}

int UsageError(const std::string& message)
{
    std::cerr << "make_screensaver: " << Printable(message) << "\n" << Usage();
    return kRefused;
}

// The three signatures of a movie file: plain, zlib and LZMA.
bool IsMovie(const std::string& bytes)
{
    return bytes.size() >= 8 && (bytes.compare(0, 3, "FWS") == 0 || bytes.compare(0, 3, "CWS") == 0 ||
                                 bytes.compare(0, 3, "ZWS") == 0);
}

std::string BaseNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs the build mode; what it says, on either stream, goes into said, one
// line, so that a path in it reaches the terminal as ShownInMessage() shows
// it.
int RunBuild(const std::string& program, std::string& said)
{
    std::string path = program, flag = "-is_createtemplate";
    char* argv[] = {&path[0], &flag[0], nullptr};
    const std::string log = program + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    said = ShownInMessage(text);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Why a further file's name cannot be carried, or "" when it can.
std::string FurtherNameProblem(const std::string& path, const std::string& fileName)
{
    // The screensaver keeps its names in an index whose entries end at "|",
    // and takes no name with a backslash (a folder's separator elsewhere).
    if (fileName.find('|') != std::string::npos)
        return "the further file " + ShownInMessage(path) +
               ": its name holds \"|\", which the screensaver's index cannot carry; rename it";
    if (fileName.find('\\') != std::string::npos)
        return "the further file " + ShownInMessage(path) +
               ": its name holds a backslash, which the screensaver takes in no file name; rename it";
    if (!saver::IsSafeFileName(fileName))
        return ShownInMessage(path) + " names no file";
    if (Lower(fileName).compare(0, 9, "scrnsave.") == 0)
        return ShownInMessage(fileName) + " is a name the screensaver gives its own movies";
    return {};
}

// Decodes the picture as what its name says it is; "" when it does.
std::string PictureProblem(const std::string& path, const std::string& bytes, bool jpeg)
{
    host::canvas::Picture decoded;
    std::string problem;
    const bool ok = jpeg ? host::canvas::DecodeJpeg(bytes, decoded, &problem)
                         : host::canvas::DecodeBmp(bytes, decoded, &problem);
    if (ok && !decoded.Empty())
        return {};
    return "the picture " + ShownInMessage(path) + " is no " + (jpeg ? "JPEG" : "BMP") +
           " that can be shown: " + (problem.empty() ? std::string("it holds no pixels") : problem);
}

} // namespace

int main(int argc, char** argv)
{
    std::string program, out, picture, name;
    bool named = false;
    // Movies by entry name, in the order they were given.
    std::vector<std::pair<std::string, std::string>> movies;
    std::vector<std::pair<int, std::string>> items;
    std::vector<std::string> further;
    static const struct
    {
        const char* option;
        const char* entry;
    } kMovies[] = {{"--main", "MainSWF"},
                   {"--alt1", "AltSWF1"},
                   {"--alt2", "AltSWF2"},
                   {"--preview", "AltPRV"},
                   {"--settings", "SetSWF"}};
    static const char* const kOthers[] = {"--program", "--out", "--picture", "--name", "--item", "--file"};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help") {
            std::cout << Usage();
            return 0;
        }
        const char* entry = nullptr;
        for (const auto& movie : kMovies)
            if (argument == movie.option)
                entry = movie.entry;
        bool known = entry != nullptr;
        for (const char* option : kOthers)
            known = known || argument == option;
        if (!known)
            return UsageError((argument.compare(0, 2, "--") == 0 ? "unknown option " : "unknown argument ") +
                              ShownInMessage(argument));
        if (i + 1 >= argc)
            return UsageError(argument + " needs a value");
        const std::string value = argv[++i];
        if (entry) {
            for (const auto& given : movies)
                if (given.first == entry)
                    return UsageError(argument + " is given twice");
            movies.push_back({entry, value});
        } else if (argument == "--program") {
            program = value;
        } else if (argument == "--out") {
            out = value;
        } else if (argument == "--picture") {
            picture = value;
        } else if (argument == "--name") {
            name = value;
            named = true;
        } else if (argument == "--item") {
            const std::size_t equals = value.find('=');
            const std::string number = value.substr(0, equals);
            const bool digits = !number.empty() && number.size() <= 2 &&
                                number.find_first_not_of("0123456789") == std::string::npos;
            const int n = digits ? std::stoi(number) : 0;
            if (equals == std::string::npos || n < 1 || n > 42)
                return UsageError("--item needs <n>=<text> with n from 1 to 42, not " +
                                  ShownInMessage("\"" + value + "\""));
            items.push_back({n, value.substr(equals + 1)});
        } else {
            further.push_back(value);
        }
    }
    if (program.empty() || out.empty())
        return UsageError("--program and --out are needed");
    // The title names the screensaver's folders: without one it would be
    // the sample's, sharing its extracted files and its settings.
    if (named && name.empty())
        return UsageError("--name needs a title; without one the screensaver would be the sample's and share "
                          "its folders and settings");
    const bool own = !movies.empty();
    bool hasMain = false;
    for (const auto& movie : movies)
        hasMain = hasMain || movie.first == "MainSWF";
    if (own && !hasMain)
        return UsageError("movies of one's own need --main");
    if (!picture.empty())
        for (const auto& movie : movies)
            if (movie.first == "SetSWF")
                return UsageError("--picture and --settings take the same place; give one");

    // The further files' names are known before anything is read or drawn.
    std::vector<saver::SaverContent::AdditionalFile> furtherFiles;
    for (const std::string& path : further) {
        saver::SaverContent::AdditionalFile file;
        file.fileName = BaseNameOf(path);
        const std::string problem = FurtherNameProblem(path, file.fileName);
        if (!problem.empty())
            return Refuse(problem);
        for (const auto& taken : furtherFiles)
            if (taken.fileName == file.fileName)
                return Refuse("two further files are named " + ShownInMessage(file.fileName));
        furtherFiles.push_back(file);
    }

    saver::SaverContent content;
    bool jpeg = false;
    std::string pictureBytes;
    if (!picture.empty()) {
        const std::string extension = Lower(picture.substr(picture.find_last_of('.') + 1));
        if (extension != "bmp" && extension != "jpg" && extension != "jpeg")
            return Refuse("the picture " + ShownInMessage(picture) + " is neither .bmp nor .jpg");
        jpeg = extension != "bmp";
        if (const int code = ReadInput(picture, pictureBytes))
            return code;
        // The settings dialog shows it as what its item says it is; one that
        // does not decode so would show an empty frame.
        const std::string problem = PictureProblem(picture, pictureBytes, jpeg);
        if (!problem.empty())
            return Refuse(problem);
    }
    content.items = SampleItems(jpeg);
    if (named) {
        content.items[0] = name + " settings";
        content.items[14] = name;
    }
    for (const auto& item : items)
        content.items[std::size_t(item.first - 1)] = item.second;

    bool settingsMovie = !picture.empty();
    if (own) {
        for (const auto& movie : movies) {
            std::string bytes;
            if (const int code = ReadInput(movie.second, bytes))
                return code;
            if (!IsMovie(bytes))
                return Refuse(ShownInMessage(movie.second) + " is no movie (.swf)");
            content.files.push_back({movie.first, bytes});
            settingsMovie = settingsMovie || movie.first == "SetSWF";
        }
    } else {
        std::string main, wide, problem;
        if (!SampleRunMovies(main, wide, problem))
            return Fail("cannot draw the sample's movies: " + problem);
        content.files.push_back({"MainSWF", main});
        content.files.push_back({"AltSWF1", wide});
        content.additional.push_back({"readme.txt", kReadme});
    }
    if (!settingsMovie) {
        std::string settings, problem;
        if (!SampleSettingsMovie(!own, settings, problem))
            return Fail("cannot draw the settings movie: " + problem + " (--settings or --picture give one)");
        content.files.push_back({"SetSWF", settings});
    }
    if (!picture.empty())
        content.files.push_back({"SetBMP", pictureBytes});
    content.files.push_back({"DTC", DetectorMovie()});
    for (std::size_t i = 0; i < further.size(); ++i) {
        for (const auto& taken : content.additional)
            if (taken.fileName == furtherFiles[i].fileName)
                return Refuse("two further files are named " + ShownInMessage(taken.fileName));
        if (const int code = ReadInput(further[i], furtherFiles[i].bytes))
            return code;
        content.additional.push_back(furtherFiles[i]);
    }

    // Everything is read before anything is made: a refused input leaves
    // nothing behind.
    std::string programBytes;
    if (const int code = ReadInput(program, programBytes))
        return code;

    // The work folder lies beside the result, so that the result is moved
    // into place, never copied.
    const std::size_t slash = out.find_last_of('/');
    const std::string outFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : out.substr(0, slash);
    std::string work = outFolder + "/.make_screensaver-XXXXXX";
    if (!mkdtemp(&work[0]))
        return Fail("cannot make a work folder in " + ShownInMessage(outFolder) + ": " +
                    std::strerror(errno));
    auto cleanUp = [&] {
        std::string problem;
        saver::RemoveTree(work, problem);
    };
    const std::string base = work + "/saver";

    if (!WriteFile(base, programBytes) || chmod(base.c_str(), 0755) != 0) {
        cleanUp();
        return Fail("cannot copy " + ShownInMessage(program) + " to " + ShownInMessage(base));
    }
    const uint64_t blockOffset = saver::ElfImageEnd(base);
    if (blockOffset == 0) {
        cleanUp();
        return Refuse(ShownInMessage(program) + " is not a program this tool knows");
    }
    saver::SaverPieces pieces;
    std::string problem;
    if (!saver::ComposePieces(content, blockOffset, pieces, problem)) {
        cleanUp();
        return Fail(problem);
    }
    bool written = WriteFile(base + ".c1", pieces.c1) && WriteFile(base + ".bl1", pieces.bl1) &&
                   WriteFile(base + ".bl2", pieces.bl2);
    for (const saver::SaverPieces::Piece& piece : pieces.files)
        written = written && WriteFile(base + piece.extension, piece.bytes);
    if (!written) {
        cleanUp();
        return Fail("cannot write the pieces in " + ShownInMessage(work));
    }

    std::string said;
    const int code = RunBuild(base, said);
    if (code != 0) {
        cleanUp();
        return Fail("the build of " + ShownInMessage(base + ".scr") + " failed" +
                    (code > 0 ? " (exit " + std::to_string(code) + ")" : "") +
                    (said.empty() ? std::string() : ": " + said));
    }
    // The screensaver program's build mode ends well only once the
    // screensaver is made; a program that is not it knows no such mode.
    struct stat made;
    if (stat((base + ".scr").c_str(), &made) != 0) {
        cleanUp();
        return Refuse(ShownInMessage(program) +
                      " is not the screensaver program: started with -is_createtemplate (the screensaver "
                      "program's build mode), it ended with exit code 0 but made no screensaver" +
                      (said.empty() ? std::string() : "; it said: " + said));
    }
    if (std::rename((base + ".scr").c_str(), out.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        cleanUp();
        return Fail("cannot move the screensaver to " + ShownInMessage(out) + ": " + reason);
    }
    cleanUp();
    // The screensaver plays through the movie host beside it; without one
    // it shows its "no player" form, which its author had better know now.
    const std::string missing = host::movie::MissingPlayerClauseIn(outFolder, ShownInMessage);
    if (!missing.empty())
        std::cerr << "make_screensaver: warning: "
                  << Printable(missing + " beside " + ShownInMessage(out) +
                               ": the screensaver shows its \"no player\" form until movie-host and ruffle/ "
                               "from the build's bin/ are put there")
                  << "\n";
    return 0;
}

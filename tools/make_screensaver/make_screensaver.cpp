// Makes a sample screensaver: writes the pieces of its block (settings,
// movies, an additional file) beside a copy of the screensaver program, runs
// that copy's build mode and moves the finished screensaver into place.
//
//   make_screensaver --program <Velmor6Screensaver> --out <file.scr> [--picture <file.bmp|file.jpg>]

#include "screensaver/data/elf_image.h"
#include "screensaver/data/saver_cache.h"
#include "screensaver/data/saver_pieces.h"
#include "tools/swf_writer/swf_writer.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    bytes.resize(std::size_t(in.tellg()));
    in.seekg(0);
    return bool(in.read(bytes.data(), std::streamsize(bytes.size())));
}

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

// The run movie: a red rectangle crossing the screen. Its first frame asks
// for how often it has played and stores one more.
std::string RunMovie(int width, int height)
{
    swf::MovieWriter movie(6, width, height, 24);
    movie.SetBackground({0, 0, 0});
    const int boxWidth = width / 5, boxHeight = height / 5;
    const uint16_t box = movie.DefineRectangle(boxWidth, boxHeight, {220, 30, 30});
    const int y = (height - boxHeight) / 2;
    movie.Place(box, 1, 0, y);
    movie.Do(swf::Actions()
                 .Command("getvalue", "visits")
                 .Push("FSCommand:setvalue")
                 .Push("visits:")
                 .Push("visits")
                 .GetVariable()
                 .Push("1")
                 .Add()
                 .StringAdd()
                 .CommandFromStack());
    movie.ShowFrame();
    const int steps = 48;
    for (int step = 1; step < steps; ++step) {
        movie.Move(1, (width - boxWidth) * step / (steps - 1), y);
        movie.ShowFrame();
    }
    return movie.Finish();
}

// The settings movie: asks for its scale mode and keeps a value; it needs
// no reply.
std::string SettingsMovie()
{
    swf::MovieWriter movie(6, 400, 300, 12);
    movie.SetBackground({255, 255, 255});
    const uint16_t box = movie.DefineRectangle(200, 150, {40, 80, 200});
    movie.Place(box, 1, 100, 75);
    movie.Do(swf::Actions().Command("scalemode", "exactfit").Command("setvalue", "settings:shown").Stop());
    movie.ShowFrame();
    return movie.Finish();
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
        "Save",                                                           // 4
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
                       "A red rectangle crosses the screen and counts how often it has played.\n";

int Fail(const std::string& message)
{
    std::cerr << "make_screensaver: " << message << "\n";
    return 1;
}

int RunBuild(const std::string& program)
{
    std::string path = program, flag = "-is_createtemplate";
    char* argv[] = {&path[0], &flag[0], nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string program, out, picture;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 < argc && argument == "--program")
            program = argv[++i];
        else if (i + 1 < argc && argument == "--out")
            out = argv[++i];
        else if (i + 1 < argc && argument == "--picture")
            picture = argv[++i];
        else
            return Fail("usage: make_screensaver --program <screensaver program> --out <file.scr> "
                        "[--picture <file.bmp|file.jpg>]");
    }
    if (program.empty() || out.empty())
        return Fail("--program and --out are needed");

    saver::SaverContent content;
    bool jpeg = false;
    std::string pictureBytes;
    if (!picture.empty()) {
        const std::string extension = Lower(picture.substr(picture.find_last_of('.') + 1));
        if (extension != "bmp" && extension != "jpg" && extension != "jpeg")
            return Fail("the picture " + picture + " is neither .bmp nor .jpg");
        jpeg = extension != "bmp";
        if (!ReadFile(picture, pictureBytes))
            return Fail("cannot read " + picture);
    }
    content.items = SampleItems(jpeg);
    content.files.push_back({"MainSWF", RunMovie(400, 300)});
    content.files.push_back({"AltSWF1", RunMovie(480, 270)});
    if (picture.empty())
        content.files.push_back({"SetSWF", SettingsMovie()});
    else
        content.files.push_back({"SetBMP", pictureBytes});
    content.files.push_back({"DTC", DetectorMovie()});
    content.additional.push_back({"readme.txt", kReadme});

    // The work folder lies beside the result, so that the result is moved
    // into place, never copied.
    const std::size_t slash = out.find_last_of('/');
    const std::string outFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : out.substr(0, slash);
    std::string work = outFolder + "/.make_screensaver-XXXXXX";
    if (!mkdtemp(&work[0]))
        return Fail("cannot make a work folder in " + outFolder + ": " + std::strerror(errno));
    auto cleanUp = [&] {
        std::string problem;
        saver::RemoveTree(work, problem);
    };
    const std::string base = work + "/saver";

    std::string programBytes;
    if (!ReadFile(program, programBytes) || !WriteFile(base, programBytes) ||
        chmod(base.c_str(), 0755) != 0) {
        cleanUp();
        return Fail("cannot copy " + program + " to " + base);
    }
    const uint64_t blockOffset = saver::ElfImageEnd(base);
    if (blockOffset == 0) {
        cleanUp();
        return Fail(program + " is not a program this tool knows");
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
        return Fail("cannot write the pieces in " + work);
    }

    const int code = RunBuild(base);
    if (code != 0) {
        cleanUp();
        return Fail("the build of " + base + ".scr failed" +
                    (code > 0 ? " (exit " + std::to_string(code) + ")" : ""));
    }
    if (std::rename((base + ".scr").c_str(), out.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        cleanUp();
        return Fail("cannot move the screensaver to " + out + ": " + reason);
    }
    cleanUp();
    return 0;
}

/*
 * Runs a program that carries its movies and texts in a block behind its own ELF image.
 * ScreensaverMain sorts the first argument into a mode, settles the modes that need no block, then
 * reads and checks the block and fills a Saver, whose methods extract movies into the cache and
 * pass a WindowRequest to the host. The order is fixed by what each step needs: the block gives
 * the folder name, the name gives the cache folder and store key, and the player is decided before
 * a mode runs. Where a host function is unset, the code has a fallback.
 */
#include "screensaver/data/saver_main.h"

#include "host/movie/movie.h"
#include "host/os/open_url.h"
#include "host/os/program_location.h"
#include "screensaver/data/elf_image.h"
#include "screensaver/data/saver_block.h"
#include "screensaver/data/saver_build.h"
#include "screensaver/data/saver_link.h"
#include "screensaver/data/saver_store.h"
#include "screensaver/data/shown_in_message.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <thread>

#ifndef VMR4_SAVER_UPDATE_URL
// Used when the build defines no address itself; a definition on the compiler's command line takes
// its place.
#define VMR4_SAVER_UPDATE_URL "https://ruffle.rs/"
#endif
#ifndef VMR4_SAVER_PLAYER_URL
#define VMR4_SAVER_PLAYER_URL "https://ruffle.rs/"
#endif

// POSIX leaves it to the program to declare this variable. StartDetached passes it on, so the
// child gets the same environment.
extern char** environ;

namespace saver {

namespace {

// An argument in double quotes, its control characters escaped.
std::string Quoted(const std::string& text)
{
    // A text that ShownInMessage leaves alone gets its quotes here; a changed one is passed on
    // just as it came back.
    const std::string shown = ShownInMessage(text);
    return shown == text ? "\"" + text + "\"" : shown;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare cuts the count down to the text's length, so a text shorter than the prefix is
    // unequal and nothing is read past its end: "-set" does not begin with "-setasdefault".
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string LowerCase(std::string text)
{
    // Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters stay as
    // they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Without a slash the folder is "."; for a file directly under the root it is "", so that adding
// "/lang" still gives "/lang".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The path as one word of a command in XScreenSaver's "programs" list, or
// empty when no word there can hold it. Its settings file takes a backslash
// as an escape, and xscreensaver-settings, when it writes the file again,
// neither doubles backslashes nor keeps the spaces inside a quoted word
// (it breaks long lines at any space, padding the break with tabs). So the
// word holds no backslash and no white space: a space is the shell's
// "${IFS%??}" and a single quote "'", both in double quotes, the rest in
// single quotes. A path with a backslash or a control character (a line
// break, a tab) has no such word.
std::string XScreenSaverWord(const std::string& path)
{
    for (char c : path)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return {};
    const bool plain =
        !path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "0123456789/._+-,:@%") == std::string::npos;
    if (plain)
        return path;
    std::string word;
    char open = 0; // the quote the word is inside of
    for (char c : path) {
        const bool inDouble = c == ' ' || c == '\'';
        const char quote = inDouble ? '"' : '\'';
        // Quotes change only where the kind needed changes, so neighbouring characters of one kind
        // share a pair. The old quote must be closed before the new one opens, or the new one
        // would be an ordinary character inside it.
        if (open != quote) {
            if (open)
                word += open;
            word += quote;
            open = quote;
        }
        word += c == ' ' ? std::string("${IFS%??}") : std::string(1, c);
    }
    return word + open;
}

void Usage(const SaverHost& host, std::ostream& stream)
{
    stream << "usage: " << BaseName(host.programPath)
           << " [--run | --root | --settings | --password | --preview <window> | --window-id <window> |"
              " -setasdefault | -openproperties | -deletetempfiles | --help]\n";
}

void Help(const SaverHost& host)
{
    std::ostream& out = *host.out;
    Usage(host, out);
    out << "\n"
           "Plays the movies this screensaver carries.\n"
           "\n"
           "  --run, /s                 run the screensaver\n"
           "  --root, -root             run it in XScreenSaver's window ($XSCREENSAVER_WINDOW),\n"
           "                            else as --run\n"
           "  --settings, /c            its settings\n"
           "  --password, /a            its password\n"
           "  --preview <window>, --window-id <window>, /p <window>\n"
           "                            play its preview in that window\n"
           "  -setasdefault             make it this user's screensaver\n"
           "  -openproperties           the same, then open the screensaver settings\n"
           "  -deletetempfiles          remove the files it extracted and its settings (the password,\n"
           "                            which every screensaver of this user shares, stays)\n"
           "  --help                    this text\n"
           "\n"
           "Only the first argument picks the mode, in any case. Besides the forms above, a word\n"
           "that begins with s, c, a or p (alone or after / or -) runs it, opens its settings,\n"
           "its password or its preview (\"stop\" runs it, \"-password\" is the preview), and\n"
           "-setasdefault and the other switches take what begins with them.\n";
}

bool Ask(const SaverHost& host, const std::string& question)
{
    // Without a way to ask, the question is printed and the answer is no, so no page opens without
    // the user's consent.
    if (host.askYesNo)
        return host.askYesNo("", question);
    *host.out << question << "\n";
    return false;
}

void OpenPlayerPage(const SaverHost& host)
{
    // An unset openUrl counts as a failure too, and the printed address lets the user open the
    // page by hand.
    if (!host.openUrl || !host.openUrl(VMR4_SAVER_PLAYER_URL))
        *host.err << "cannot open " << VMR4_SAVER_PLAYER_URL << "\n";
}

// Decided once the block is read: where its files and settings live.
struct Saver
{
    explicit Saver(const SaverHost& system) : host(system) {}

    // Held by reference, so the host must outlive this object; ScreensaverMain keeps both for the
    // length of one call.
    const SaverHost& host;
    SaverBlock block;
    std::string store;
    std::string folderName;
    // A placeholder until ScreensaverMain knows the cache folder. SetAsDefault runs before that
    // and must not use it.
    SaverCache cache{""};

    std::ostream& Err() const { return *host.err; }

    // Returns the exit code as well, so that a caller can report and leave in one statement.
    int Damaged(const std::string& what) const
    {
        Err() << "damaged screensaver data in " << ShownInMessage(block.Path()) << ": " << what << "\n";
        return 1;
    }

    // 0 when the file is in the cache (path set), else the exit code.
    int Extract(const FileEntry& entry, const std::string& fileName, std::string& path) const
    {
        std::string problem;
        switch (cache.Extract(block, entry, fileName, path, problem)) {
        case SaverCache::Result::kWritten:
        case SaverCache::Result::kReused:
            return 0;
        case SaverCache::Result::kDamaged:
            return Damaged(problem);
        // Not the block's fault, so the problem is printed below without the words about damaged
        // data.
        case SaverCache::Result::kFailed:
            break;
        }
        Err() << problem << "\n";
        return 1;
    }

    int ExtractNamed(const std::string& entryName, const std::string& fileName) const
    {
        const FileEntry* entry = block.Find(entryName);
        if (!entry)
            return 0;
        std::string path;
        return Extract(*entry, fileName, path);
    }

    int ExtractAdditional() const
    {
        // Numbers start at 1 and the first gap ends the search: with files 1, 2 and 4, number 3 is
        // not found and 4 is not extracted.
        for (unsigned number = 1; number <= kMaxAdditionalFiles; ++number) {
            const FileEntry* entry = block.FindAdditional(number);
            if (!entry)
                break;
            // The name comes from the block and becomes a file name in the cache folder, so one
            // that is no plain name must not reach Extract. It costs a warning only; the files
            // after it are still extracted.
            if (!IsSafeFileName(entry->fileName)) {
                Err() << "warning: " << block.Path() << ": additional file " << number << " is skipped: \""
                      << entry->fileName << "\" is not a plain file name\n";
                continue;
            }
            std::string path;
            if (const int code = Extract(*entry, entry->fileName, path))
                return code;
        }
        return 0;
    }

    int DeleteTempFiles() const
    {
        std::string problem;
        // All three removals are tried before a result is looked at, so that one failure does not
        // keep the others from happening. Only the first failure in the order below is reported,
        // and it makes the exit code 1.
        const bool removed = cache.Remove(problem);
        const bool forgotten = RemoveStoreView(store, SaverKey(folderName));
        std::string linkProblem;
        const std::string link = ProgramLinkPath(host.environment, folderName);
        // An empty link path means there is no data folder, hence no link to remove, and that
        // counts as done.
        const bool unlinked = link.empty() || RemoveProgramLink(link, host.programPath, linkProblem);
        if (!removed) {
            Err() << problem << "\n";
            return 1;
        }
        if (!forgotten) {
            Err() << "cannot remove the settings of \"" << folderName << "\" from " << store << "\n";
            return 1;
        }
        if (!unlinked) {
            Err() << linkProblem << "\n";
            return 1;
        }
        return 0;
    }

    WindowRequest Request(Switch which) const
    {
        WindowRequest request;
        request.which = which;
        // Points into this Saver, so the request may be used only while the Saver lives, as it
        // does during Show.
        request.block = &block;
        request.store = store;
        request.folderName = folderName;
        request.playerPresent = playerPresent;
        request.playerOverride = playerOverride;
        return request;
    }

    // Without a window function the mode still succeeds, with its files extracted and nothing
    // shown.
    int Show(const WindowRequest& request) const { return host.showWindow ? host.showWindow(request) : 0; }

    int ExtractNamed(const std::string& entryName, const std::string& fileName, std::string& path) const
    {
        const FileEntry* entry = block.Find(entryName);
        // A missing entry is no failure: the code is 0 and the path stays as it was. A caller that
        // needs the movie must look at the path or ask for the entry first.
        if (!entry)
            return 0;
        return Extract(*entry, fileName, path);
    }

    // Returning 0 does not end the program: ScreensaverMain goes on to extract the additional
    // files. Without a player the result is 0 whatever the user answers.
    int Detector() const
    {
        if (!playerPresent) {
            const std::string& question = block.Item(kItemDetectorMessage);
            if (Ask(host, question))
                OpenPlayerPage(host);
            return 0;
        }
        WindowRequest request = Request(Switch::kDetector);
        if (const int code = ExtractNamed("DTC", "scrnsave.dtc", request.moviePath))
            return code;
        if (request.moviePath.empty())
            return 0;
        return Show(request);
    }

    // The preview's own movie comes first and the main movie stands in for it. The movie is
    // extracted before the player is looked at, so damaged data gives exit code 1 on a system
    // without a player too.
    int Preview(unsigned long window) const
    {
        WindowRequest request = Request(Switch::kPreview);
        request.window = window;
        int code = 0;
        if (block.Find("AltPRV"))
            code = ExtractNamed("AltPRV", "scrnsave.prv", request.moviePath);
        else if (!block.Find("MainSWF"))
            return Damaged("it has no main movie");
        else
            code = ExtractNamed("MainSWF", "scrnsave.swf", request.moviePath);
        if (code)
            return code;
        // Without a player the preview window keeps what the desktop drew.
        if (!playerPresent)
            return 0;
        return Show(request);
    }

    int Settings() const
    {
        WindowRequest request = Request(Switch::kSettings);
        // A picture wins over a settings movie and goes into the request as bytes, with no file in
        // the cache. With neither in the block, the movie path stays empty and the window is still
        // requested.
        if (const FileEntry* picture = block.Find("SetBMP")) {
            std::string problem;
            if (!block.ReadEntry(*picture, request.picture, problem))
                return Damaged(problem);
            request.hasPicture = true;
            // Only the text "0" marks a BMP; an empty item or another value does not.
            request.pictureIsBmp = block.Item(kItemPictureType) == "0";
        } else if (const int code = ExtractNamed("SetSWF", "scrnsave.sws", request.moviePath)) {
            return code;
        }
        return Show(request);
    }

    int Password() const { return Show(Request(Switch::kPassword)); }

    int Run() const
    {
        // The stored value wins over the block's. On the first run nothing is stored, so the
        // block's value is copied there, where later runs find it. A failed write is let pass, as
        // this run already has its value.
        std::string resChange = ReadStoreText(store, SaverKey(folderName), "ResChange");
        if (resChange.empty()) {
            resChange = block.Item(kItemResChange);
            WriteStoreText(store, SaverKey(folderName), "ResChange", resChange);
        }
        // The screen's shape matters only when the display mode stays.
        int width = 0, height = 0;
        if (resChange == "65536" && host.screenSize)
            host.screenSize(width, height);
        const MovieChoice choice =
            ChooseRunMovie([this](const std::string& name) { return block.Find(name) != nullptr; }, resChange,
                           width, height);
        // ChooseRunMovie names an alternative only when the block has it, so what can be missing
        // here is the main movie.
        if (!block.Find(choice.entry))
            return Damaged("it has no main movie");
        WindowRequest request = Request(Switch::kRun);
        request.root = root;
        request.window = rootWindow;
        // The extension differs with the movie, giving scrnsave.swf, scrnsave.alt1 or
        // scrnsave.alt2, so the three do not overwrite one another in the cache.
        if (const int code = ExtractNamed(choice.entry, "scrnsave." + choice.extension, request.moviePath))
            return code;
        return Show(request);
    }

    // Records the program as the user's screensaver and prints the line for
    // XScreenSaver's programs. A path XScreenSaver would not find as a
    // program (quoted for the shell) is given through a link of plain
    // characters instead.
    int SetAsDefault(bool openProperties) const
    {
        const std::string& path = host.programPath;
        // A screensaver that XScreenSaver cannot be told to run is nobody's:
        // nothing is recorded, and no line is offered that would run
        // something else.
        const std::string word = XScreenSaverWord(path);
        if (word.empty()) {
            Err() << "cannot make " << ShownInMessage(path)
                  << " the screensaver: XScreenSaver's settings cannot hold a path with a backslash or a "
                     "control character (a line break, a tab); move or rename it and try again\n";
            return 1;
        }
        std::string command = path;
        std::string note;
        // A word that differs from the path had to be quoted. For a path such as /opt/My
        // Saver/fish the command becomes a link of plain characters.
        if (word != path) {
            const std::string link = ProgramLinkPath(host.environment, folderName);
            std::string problem;
            // The link lies below the user's data folder, and a space in that folder's path would
            // make the link need quotes as well. Then no link is made, the command stays the
            // program's own path, and the note tells the limit.
            if (XScreenSaverWord(link) != link) {
                note = "XScreenSaver takes this line only in its \"one screen saver\" mode: it looks for "
                       "the program as a file named by the line's first word, and no link of plain "
                       "characters can be made for it" +
                       (link.empty() ? std::string(" (no data folder)")
                                     : " in " + ShownInMessage(FolderOf(link))) +
                       ".\n";
            } else if (!MakeProgramLink(link, path, problem)) {
                Err() << problem << "\n";
                return 1;
            } else {
                command = link;
                note = "XScreenSaver runs it through the link " + link +
                       " (its own path is no program name there; -deletetempfiles removes the link).\n";
            }
        }
        // The store gets the program's real path, not the link. This comes after the link is made,
        // so a link that cannot be made leaves the stored choice unchanged.
        if (!WriteStoreText(store, DesktopKey(), "ScreensaverPath", path)) {
            Err() << "cannot store the screensaver's path in " << (store.empty() ? "a settings store" : store)
                  << "\n";
            // Nothing of a refused screensaver stays behind.
            std::string problem;
            // The command differs from the path only when the link was made above, so this takes
            // back just that link. Its own problem is dropped, since the store's failure is
            // already reported.
            if (command != path)
                RemoveProgramLink(command, path, problem);
            return 1;
        }
        std::ostream& out = *host.out;
        out << path << " is now this user's screensaver.\n"
            << note << "For XScreenSaver, add this line to the programs in its settings:\n"
            << XScreenSaverProgramLine(block.Item(kItemTitle), command) << "\n";
        if (!openProperties)
            return 0;
        // The screensaver is already recorded here, so a settings program that is missing or does
        // not start is only mentioned and the exit code stays 0.
        const std::string settings = FindOnPath("xscreensaver-settings", host.environment("PATH"));
        if (settings.empty() || !host.startProgram || !host.startProgram(settings))
            out << "xscreensaver-settings is not there to start; open your screensaver settings by hand.\n";
        return 0;
    }

    bool playerPresent = false;
    std::string playerOverride;
    bool root = false;
    unsigned long rootWindow = 0;
};

// Works without a block: the message comes from lang/langdtct.lng in the program's own folder. The
// exit code is 1 when that file cannot be opened and 0 otherwise, whatever the user answers.
int Detector2(const SaverHost& host)
{
    const bool present = DetectPlayer(host);
    // The message is read first, whatever the check finds, so that a tool
    // missing its language file hears of it at once.
    const std::string language = FolderOf(host.programPath) + "/lang/langdtct.lng";
    std::ifstream in(language, std::ios::binary);
    if (!in) {
        *host.err << "cannot read the message file " << language << "\n";
        return 1;
    }
    const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (present)
        return 0;
    if (Ask(host, message))
        OpenPlayerPage(host);
    return 0;
}

// The window another program hands a "-root" copy, as given ("" for none),
// and where it was given. XScreenSaver names its window in the environment;
// its settings' preview also adds "--window-id <window>" after "--root".
std::string HandedWindow(const std::vector<std::string>& arguments, const Environment& environment,
                         std::string& from)
{
    from = "XSCREENSAVER_WINDOW";
    std::string given = environment(from);
    // Starts at 1 because the first argument is the mode, and stops one short of the end so that a
    // value can follow. With "--root --window-id 0x1c00003" and no variable set, the match at 1
    // gives the value at 2. A value from the environment skips the loop.
    for (std::size_t i = 1; given.empty() && i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--window-id" || arguments[i] == "-window-id") {
            given = arguments[i + 1];
            from = arguments[i];
        }
    return given;
}

// Whether the start only tells how the program is used: without
// arguments, with --help, with a first argument it does not know, or a
// preview without the number of its window.
bool TellsOnlyUsage(const Arguments& parsed)
{
    // The number is thrown away here, as only its validity counts; ScreensaverMain parses it
    // again.
    unsigned long window = 0;
    switch (parsed.which) {
    case Switch::kNone:
    case Switch::kUnknown:
    case Switch::kHelp:
        return true;
    case Switch::kPreview:
        return !ParseWindowArgument(parsed.second, window);
    default:
        return false;
    }
}

// The exit code of a start that only tells the usage.
int TellUsage(const std::vector<std::string>& arguments, const Arguments& parsed, const SaverHost& host)
{
    switch (parsed.which) {
    case Switch::kHelp:
        Help(host);
        return 0;
    case Switch::kNone:
        Usage(host, *host.err);
        return 0;
    // The first argument is there to be quoted, because an empty argument list never gets this
    // classification.
    case Switch::kUnknown:
        // A desktop that starts us with what we do not know must hear of a
        // failure, or it starts us again and again.
        *host.err << "unknown argument " << Quoted(arguments[0]) << "\n";
        Usage(host, *host.err);
        return 2;
    // Of the modes that TellsOnlyUsage lets through, only a preview with a bad window number is
    // left for this case.
    default:
        *host.err << "the preview needs the number of its window, not " << Quoted(parsed.second) << "\n";
        Usage(host, *host.err);
        return 2;
    }
}

bool StartDetached(const std::string& program)
{
    // argv wants writable characters, so the name is copied; the copy must last until posix_spawn
    // has returned.
    std::string name = program;
    char* argv[] = {&name[0], nullptr};
    pid_t child = 0;
    // The path is used as given, with no search along PATH, and a failure comes back as the return
    // value.
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // Someone has to wait for the child, or it stays a zombie once it ends. The thread does so
    // without holding up the caller, and has its own copy of the process id because this function
    // returns first.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

} // namespace

// Matches the lower-cased first argument against the long forms as a whole, then against the
// prefixes. The second argument is kept in its own case and judged later, by the mode that needs
// it.
Arguments ClassifyArguments(const std::vector<std::string>& arguments)
{
    Arguments result;
    if (arguments.empty())
        return result;
    const std::string first = LowerCase(arguments[0]);
    if (arguments.size() > 1)
        result.second = arguments[1];

    // The desktop's own long forms, matched whole.
    struct Long
    {
        const char* text;
        Switch which;
    };
    static const Long kLong[] = {
        {"--help", Switch::kHelp},       {"--run", Switch::kRun},           {"-root", Switch::kRun},
        {"--root", Switch::kRun},        {"--settings", Switch::kSettings}, {"--password", Switch::kPassword},
        {"--preview", Switch::kPreview}, {"-window-id", Switch::kPreview},  {"--window-id", Switch::kPreview},
    };
    // These need an exact match: "--runs" is not among them, begins with none of the prefixes
    // below, and so is unknown.
    for (const Long& form : kLong)
        if (first == form.text) {
            result.which = form.which;
            result.root = first == "-root" || first == "--root";
            return result;
        }

    struct Prefix
    {
        const char* text;
        Switch which;
    };
    static const Prefix kPrefixes[] = {
        {"-legacywinocx", Switch::kLegacyWinOcx},
        {"-setasdefault", Switch::kSetAsDefault},
        {"-openproperties", Switch::kOpenProperties},
        {"-is_detector2", Switch::kDetector2},
        {"-compile", Switch::kCompile},
        {"-is_createtemplate", Switch::kCreateTemplate},
        {"-deletetempfiles", Switch::kDeleteTempFiles},
        {"-is_detector", Switch::kDetector},
        {"/p", Switch::kPreview},
        {"-p", Switch::kPreview},
        {"p", Switch::kPreview},
        {"/a", Switch::kPassword},
        {"-a", Switch::kPassword},
        {"a", Switch::kPassword},
        {"/c", Switch::kSettings},
        {"-c", Switch::kSettings},
        {"c", Switch::kSettings},
        {"/s", Switch::kRun},
        {"-s", Switch::kRun},
        {"s", Switch::kRun},
    };
    // The first match wins, so a longer switch must stand before a shorter one it begins with.
    // After "-s", "-setasdefault" would run the screensaver; after "-is_detector", "-is_detector2"
    // would never be reached.
    for (const Prefix& prefix : kPrefixes)
        if (StartsWith(first, prefix.text)) {
            result.which = prefix.which;
            return result;
        }
    // An empty first argument opens the settings, unlike an empty list, which only tells the
    // usage.
    result.which = first.empty() ? Switch::kSettings : Switch::kUnknown;
    return result;
}

MovieChoice ChooseRunMovie(const std::function<bool(const std::string&)>& hasEntry,
                           const std::string& resChange, int screenWidth, int screenHeight)
{
    // Both sizes must be positive: zeros, which stand for a size not asked for, would make the
    // divisor below zero.
    if (resChange == "65536" && screenWidth > 0 && screenHeight > 0) {
        const int g = std::gcd(screenWidth, screenHeight);
        // Dividing by the greatest common divisor makes sizes of one shape compare equal. 1920 by
        // 1200 has the divisor 240 and gives 8:5, 1366 by 768 gives 683:384, 1024 by 600 gives
        // 128:75 and 1280 by 1024 gives 5:4.
        const std::string ratio = std::to_string(screenWidth / g) + ":" + std::to_string(screenHeight / g);
        MovieChoice alternative;
        if (ratio == "8:5" || ratio == "16:9" || ratio == "128:75" || ratio == "683:384")
            alternative = {"AltSWF1", "alt1"};
        else if (ratio == "5:4")
            alternative = {"AltSWF2", "alt2"};
        // A shape without its own movie in the block falls through to the main movie, which is
        // named here without a check; Run makes that check.
        if (!alternative.entry.empty() && hasEntry(alternative.entry))
            return alternative;
    }
    return {"MainSWF", "swf"};
}

// Keeps the addresses of both streams, so they must outlive the host. The functions that ask,
// measure the screen and show windows are not set here.
SaverHost ProcessHost(std::ostream& out, std::ostream& err)
{
    SaverHost host;
    host.programPath = host::os::ProgramPath();
    host.environment = ProcessEnvironment();
    host.out = &out;
    host.err = &err;
    host.openUrl = host::os::OpenWithDesktop;
    host.startProgram = StartDetached;
    host.playerAvailable = host::movie::IsPlayerAvailable;
    return host;
}

std::string FindOnPath(const std::string& name, const std::string& path)
{
    std::size_t position = 0;
    // Runs up to and including the end, so the last folder is handled like the others. For
    // "/usr/bin:/bin" the positions are 0 and 9, then 14, which is past the length of 13. An empty
    // path takes one round and finds nothing.
    while (position <= path.size()) {
        std::size_t colon = path.find(':', position);
        if (colon == std::string::npos)
            colon = path.size();
        const std::string folder = path.substr(position, colon - position);
        position = colon + 1;
        // An empty or relative entry would run whatever lies in the current
        // folder; only absolute folders are searched.
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string candidate = folder + "/" + name;
        struct stat info;
        // A folder can have its execute bit set as well, so the candidate must also be a regular
        // file. stat follows links, so a link to a program counts.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string XScreenSaverProgramLine(const std::string& title, const std::string& programPath)
{
    std::string name;
    // The title is put in double quotes on one line, so quotes, backslashes and line breaks are
    // dropped from it. The title My "Fish" with the path /opt/fish gives "My Fish"  /opt/fish
    // --root.
    for (char c : title)
        if (c != '"' && c != '\\' && c != '\n' && c != '\r')
            name += c;
    // Cuts spaces off both ends. A title with nothing else in it becomes empty, and the line then
    // starts with the command.
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
    const std::string word = XScreenSaverWord(programPath);
    if (word.empty())
        return {};
    return (name.empty() ? "" : "\"" + name + "\"  ") + word + " --root";
}

std::string PlayerPageUrl()
{
    return VMR4_SAVER_PLAYER_URL;
}

bool AsksRunningCopiesToMakeWay(const std::vector<std::string>& arguments, const Environment& environment)
{
    const Arguments parsed = ClassifyArguments(arguments);
    if (TellsOnlyUsage(parsed))
        return false;
    std::string from;
    // A copy that was handed a window plays inside that window and leaves running copies alone.
    // Without one, "--root" acts like "--run" and does ask. Whether the window is a valid number
    // is judged later, in ScreensaverMain.
    return !parsed.root || HandedWindow(arguments, environment, from).empty();
}

bool ParseWindowArgument(const std::string& text, unsigned long& id)
{
    // The limit also rules out overflow below: twelve decimal digits, or "0x" and ten hexadecimal
    // ones, fit well into 64 bits.
    if (text.empty() || text.size() > 12)
        return false;
    int base = 10;
    std::size_t start = 0;
    // Needs a digit after the prefix: a bare "0x" is read as decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    unsigned long long value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        value = value * unsigned(base) + unsigned(digit);
    }
    // X window numbers have 32 bits and 0 is no window. The id is written only on success, so a
    // refused text leaves the caller's value alone. "0x1c00003" gives 29360131.
    if (value == 0 || value > 0xFFFFFFFFull)
        return false;
    id = static_cast<unsigned long>(value);
    return true;
}

std::string ReadPlayerOverride(const SaverHost& host)
{
    return ReadStoreText(StorePath(host.environment), SaversKey(), "PlayerOverride");
}

bool DetectPlayer(const SaverHost& host, const std::string& playerOverride)
{
    // Only these two words override the check. Another value, or none, leaves it to the host, and
    // a host without the function counts as having no player.
    if (playerOverride == "present")
        return true;
    if (playerOverride == "absent")
        return false;
    return host.playerAvailable && host.playerAvailable();
}

bool DetectPlayer(const SaverHost& host)
{
    return DetectPlayer(host, ReadPlayerOverride(host));
}

int ScreensaverMain(const std::vector<std::string>& arguments, const SaverHost& host)
{
    const Arguments parsed = ClassifyArguments(arguments);
    if (TellsOnlyUsage(parsed))
        return TellUsage(arguments, parsed, host);
    unsigned long window = 0;
    // TellsOnlyUsage has already turned away a preview without a valid number, so the result needs
    // no second look.
    if (parsed.which == Switch::kPreview)
        ParseWindowArgument(parsed.second, window);
    // These modes end here, before the block is looked for, so they also work in a program that
    // carries none.
    switch (parsed.which) {
    case Switch::kLegacyWinOcx:
        if (!host.openUrl || !host.openUrl(VMR4_SAVER_UPDATE_URL)) {
            *host.err << "cannot open " << VMR4_SAVER_UPDATE_URL << "\n";
            return 1;
        }
        return 0;
    case Switch::kDetector2:
        return Detector2(host);
    case Switch::kCompile:
        return 0;
    case Switch::kCreateTemplate:
        return BuildScreensaver(host.programPath, *host.err);
    default:
        break;
    }

    // The block begins where the ELF image ends; 0 means that this end could not be found.
    const uint64_t blockOffset = ElfImageEnd(host.programPath);
    if (blockOffset == 0) {
        *host.err << "cannot tell where the program's own image ends in " << host.programPath << "\n";
        return 1;
    }
    Saver saver(host);
    switch (saver.block.Read(host.programPath, blockOffset)) {
    case SaverBlock::Status::kRead:
        break;
    case SaverBlock::Status::kNoBlock:
        // The bare program plays nothing: whoever started it to play hears
        // of the failure.
        *host.err << host.programPath << " carries no screensaver data\n";
        return 1;
    case SaverBlock::Status::kUnreadable:
        *host.err << "cannot read " << host.programPath << ": " << saver.block.Problem() << "\n";
        return 1;
    case SaverBlock::Status::kDamaged:
        return saver.Damaged(saver.block.Problem());
    }
    // A copy is known whole before anything of it is written; removing its
    // files needs nothing of it but its name.
    if (parsed.which != Switch::kDeleteTempFiles) {
        std::string problem;
        if (!saver.block.CheckFiles(problem))
            return saver.Damaged(problem);
    }
    // Must come before the store and cache are used: the name is part of the store key, the cache
    // folder and the link.
    saver.folderName = saver.block.FolderName();
    saver.store = StorePath(host.environment);
    // Every mode from here on reads or writes the store.
    std::string storeProblem;
    if (!CheckStorePath(saver.store, storeProblem)) {
        *host.err << storeProblem << "\n";
        return 1;
    }
    // Stands before the cache folder is worked out, so the screensaver can be made the default
    // even where there is no cache folder.
    if (parsed.which == Switch::kSetAsDefault || parsed.which == Switch::kOpenProperties)
        return saver.SetAsDefault(parsed.which == Switch::kOpenProperties);
    const std::string root = CacheRoot(host.environment);
    if (root.empty()) {
        *host.err << "no cache folder: neither XDG_CACHE_HOME nor HOME is set\n";
        return 1;
    }
    saver.cache = SaverCache(root + "/" + EncodeFolderName(saver.folderName));
    // Read once: the window's player follows what was decided here, so that
    // an override of the null player never starts a movie host later on.
    saver.playerOverride = ReadPlayerOverride(host);
    saver.playerPresent = DetectPlayer(host, saver.playerOverride);
    saver.root = parsed.root;
    if (parsed.root) {
        std::string from;
        const std::string given = HandedWindow(arguments, host.environment, from);
        // A value that is no window ends the program instead of being passed over. An empty one
        // leaves the number at 0, and the copy runs without a window of another program.
        if (!given.empty() && !ParseWindowArgument(given, saver.rootWindow)) {
            *host.err << from << " is no window: \"" << given << "\"\n";
            return 2;
        }
    }

    // Must come before the extraction below, which would write additional files back into the
    // folder.
    if (parsed.which == Switch::kDeleteTempFiles)
        return saver.DeleteTempFiles();
    if (parsed.which == Switch::kDetector)
        if (const int code = saver.Detector())
            return code;
    // The additional files lie in the cache folder before a movie from the same folder is shown. A
    // failure here ends the program with no window opened by the modes below.
    if (const int code = saver.ExtractAdditional())
        return code;
    switch (parsed.which) {
    case Switch::kPreview:
        return saver.Preview(window);
    case Switch::kPassword:
        return saver.Password();
    case Switch::kSettings:
        return saver.Settings();
    case Switch::kRun:
        return saver.Run();
    // Reached by the detector mode, which has done its part above.
    default:
        return 0;
    }
}

} // namespace saver

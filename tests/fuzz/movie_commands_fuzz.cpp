// What a screensaver's movie says through the movie host: lines from the host
// go to the player, whose FSCommands run the run form's commands and whose
// input reaches the run form's input. No host runs: the player only listens.
#include "host/movie/movie_host_client.h"
#include "host/movie/movie_protocol.h"
#include "screensaver/ui/movie_commands.h"
#include "screensaver/ui/ruffle_movie_player.h"
#include "tests/fuzz/fuzz_support.h"

// Cuts the input into lines, decodes each into fields and hands them to a player, whose callbacks
// pass commands to RunCommands and events to RunInput. Both callbacks are set before the first
// line is taken, so no message goes unheard. All of these objects are built anew for each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace saver;
    RuffleMoviePlayer player(nullptr, nullptr);
    MemoryValues memory;
    RunSettings settings;
    RunInput input{RunInput::Config{}};
    RunCommands commands(player, settings, input, memory.Values(), "/nonexistent/scrnsave.swf",
                         RunCommands::Hooks{[](const std::string& url) {
                                                // A command must have turned down anything but a web
                                                // address before it calls this hook.
                                                QL_FUZZ_CHECK(IsWebAddress(url));
                                                return false;
                                            },
                                            [](const std::string&) { return false; }, [](bool) {},
                                            [](const std::string&) {}});
    bool quit = false;
    player.OnCommand([&](const std::string& command, const std::string& args) {
        // Handle stands left of the or, so it runs for every command, even once quit is true.
        quit = commands.Handle(command, args) == RunCommands::Result::kQuit || quit;
    });
    player.OnInput([&](const MovieInput& event) {
        switch (event.kind) {
        case MovieInput::Kind::kMotion:
            input.Motion(event.x, event.y);
            break;
        case MovieInput::Kind::kButtonDown:
            input.ButtonDown(event.button);
            break;
        case MovieInput::Kind::kWheel:
            input.Wheel();
            break;
        case MovieInput::Kind::kKeyDown:
        case MovieInput::Kind::kKeyUp:
            QL_FUZZ_CHECK(event.key != 0);
            input.Key(event.key, event.kind == MovieInput::Kind::kKeyDown);
            break;
        default:
            break;
        }
    });
    host::movie::LineAssembler lines;
    lines.Append(reinterpret_cast<const char*>(data), size);
    // A line is handed out only once its line feed has come, so this ends an unfinished last one.
    lines.Append("\n", 1);
    for (std::string line; lines.Take(line);) {
        std::vector<std::string> message;
        // A decoded line has at least one field, so message[0] is read only after DecodeLine
        // succeeds.
        if (host::movie::DecodeLine(line, message) && !message[0].empty())
            player.Handle(message);
    }
    (void)quit;
    return 0;
}

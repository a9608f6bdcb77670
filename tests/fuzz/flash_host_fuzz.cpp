// What a game movie says through the movie host: each line from the host goes
// to the game's movie player, which keeps the variables the movie sets and
// follows its end. No host runs and no window is open.
#include "core/assets/flash_host.h"
#include "host/movie/movie_protocol.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    TFlashHost player(str("movies/fuzz.swf"));
    host::movie::LineAssembler lines;
    lines.Append(reinterpret_cast<const char*>(data), size);
    lines.Append("\n", 1);
    for (std::string line; lines.Take(line);) {
        std::vector<std::string> message;
        if (host::movie::DecodeLine(line, message) && !message[0].empty())
            player.Handle(message);
    }
    QL_FUZZ_CHECK(!player.IsStarted());
    return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The movie control. The layer reads the header that every movie file starts
// with, so that a host can tell a movie from anything else and say what it
// was asked to play, and it says whether the movie player (the movie host
// program, movie_host_client.h) is there to play it.
namespace host::movie {

enum class Compression
{
    kNone, // "FWS"
    kZlib, // "CWS": everything after the first 8 bytes is a zlib stream
    kLzma, // "ZWS": the body is LZMA data, which is not read here
};

struct Header
{
    Compression compression = Compression::kNone;
    int version = 0;
    // The length of the whole file once uncompressed, as the file states it.
    uint32_t length = 0;
    // False when the frame fields below could not be read (LZMA bodies).
    bool hasFrameInfo = false;
    // The frame size in pixels (the file counts in twentieths of a pixel).
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    int frameCount = 0;
};

// How many leading bytes of a file ReadHeader needs at most: a compressed
// header is inflated from these alone.
constexpr std::size_t kHeaderBytes = 512;

// Reads the header from the first bytes of a file (more than it needs may be
// given). False, with the reason in error when one is given, for bytes that
// are no movie header or that end before the header does.
bool ReadHeader(const void* data, std::size_t size, Header& header, std::string* error);

// How many leading bytes of a file ReadBackground reads at most.
constexpr std::size_t kBackgroundBytes = 64 * 1024;

// The colour (0xRRGGBB) the movie gives its stage, from the first bytes of
// its file. The player clears its stage white until the movie's first frame
// has said its colour; told the colour ahead, it clears with that from the
// start. False where the bytes end before the colour, the first frame names
// none, or the body is LZMA.
bool ReadBackground(const void* data, std::size_t size, uint32_t& rgb);

// Whether the movie player is in place: the movie host program and its
// "ruffle/" folder in PlayerDirectory() (movie_host_client.h). That the host
// really starts is for its first start to show.
bool IsPlayerAvailable();

// What of the player is missing, for a log line; empty when nothing is.
std::string MissingPlayerParts();
// The same for the player a program in that folder would find.
std::string MissingPlayerPartsIn(const std::string& folder);
// The same as a clause: "<part> is missing", "<part> and <part> are
// missing", each part's path as shown gives it (as it stands without);
// empty when nothing is.
std::string MissingPlayerClauseIn(const std::string& folder,
                                  const std::function<std::string(const std::string&)>& shown = {});

// The major version of the player; 0 without one.
int PlayerMajorVersion();

} // namespace host::movie

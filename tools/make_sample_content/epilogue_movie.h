#pragma once

#include <string>

namespace sample_movies {

// The sample game's epilogue, played after the story's last episode: four
// seconds (tests may ask for a longer one) of shapes that move and fade over
// a dark screen whose corner swatch tells the screen apart in screenshots;
// the last frame asks the host to quit.
std::string EpilogueMovie(int seconds = 4);

// The colours a test looks for: the background and the corner swatch
// (0,0 to 16,16 of the 1024 x 768 frame).
constexpr unsigned char kEpilogueBackground[3] = {40, 16, 56};
constexpr unsigned char kEpilogueSwatch[3] = {230, 60, 170};

} // namespace sample_movies

#pragma once

#include "tools/make_sample_content/movie_art.h"

#include <filesystem>
#include <string>

namespace sample_movies {

// The pictures of one of the sample screensaver's run movies, drawn for its
// stage: the house at night (epilogue/house.svg) and the study by its lamp
// (title.svg) with the board's four jewels (jewel_*.svg) on its board, each
// a little larger than the stage for a slow pan; and the lamplight
// (saver/glow.svg) and the glint (saver/glint.svg) that the movie lays over
// pieces of them.
struct SaverPictures
{
    int width = 0, height = 0; // the stage
    double scale = 0;          // the art's pixels to the stage's
    Picture house, study;
    Sprite glow, glint;
};

// Draws the pictures for a stage of width x height pixels from the SVG
// sources in the art folder; false, with a message naming the file, when one
// does not render.
bool DrawSaverPictures(const std::filesystem::path& art, int width, int height, SaverPictures& pictures,
                       std::string& error);

// The run movie, a loop of kSaverSeconds: the house at night drifts slowly,
// its lit windows breathing and stars glinting, then the study by its lamp
// fades in over it and pans the other way while its lamp and candle breathe
// and the jewels on its board glint in turn, then the house again.
// `firstFrame` acts at its first frame.
std::string SaverRunMovie(const SaverPictures& pictures, const swf::Actions& firstFrame);

// The settings movie's card, 400 x 300 (saver/card.svg): the night sky
// around a wooden board with the four jewels; titled, the sample's name is
// lettered on the board (saver/card_title.svg).
bool DrawSaverCard(const std::filesystem::path& art, bool titled, Picture& card, std::string& error);

// The settings movie: the card, still; `firstFrame` acts at its only
// frame.
std::string SaverSettingsMovie(const Picture& card, const swf::Actions& firstFrame);

constexpr int kSaverSeconds = 30;
// The pans move the view less than a pixel of a 1024 x 768 screen a frame
// at this rate, and the fades and glints take a dozen frames and more: no
// faster rate shows them better, and every frame of the pan is a frame the
// player's page redraws whole, which is most of what the playing saver
// costs.
constexpr int kSaverFramesPerSecond = 12;
constexpr int kSaverCardWidth = 400, kSaverCardHeight = 300;
// The lamp-lit windows of the house, by which the house is found on screen.
constexpr unsigned char kSaverLampLit[3] = {242, 210, 122};

} // namespace sample_movies

#pragma once

#include "tools/make_sample_content/movie_art.h"

#include <filesystem>
#include <string>

namespace sample_movies {

// The epilogue's pictures, drawn from the sample's art: the study by night
// (larger than the screen, for its pan), the house from the garden, the
// gem close up and the story's closing lines.
struct EpiloguePictures
{
    Picture study, house, gem, lines;
};

// Draws the pictures from the SVG sources in the art folder (the study's and
// the box's, and the epilogue's own under epilogue/, which are no pictures
// of the content); false, with a message naming the file, when one does not
// render.
bool DrawEpiloguePictures(const std::filesystem::path& art, EpiloguePictures& pictures, std::string& error);

// The sample game's epilogue, played after the story's last episode: the
// study by night panned slowly, the house in the night, then the gem and
// the closing lines, each fading into the next over the ending's night
// blue; its last frame asks the host to quit. A cut for tests adds a 16 x
// 16 corner marker (kEpilogueSwatch at 0,0 of the 1024 x 768 frame), by
// which a test finds the movie and measures its scale; players never see it.
std::string EpilogueMovie(const EpiloguePictures& pictures, bool testMarker = false);

constexpr int kEpilogueSeconds = 16;
constexpr int kEpilogueFramesPerSecond = 30;
// The ending's night blue, under and between the pictures.
constexpr unsigned char kEpilogueBackground[3] = {12, 16, 36};
// The test cut's marker; also the epilogue screen's own ID colour.
constexpr unsigned char kEpilogueSwatch[3] = {230, 60, 170};

} // namespace sample_movies

#include "epilogue_movie.h"

#include <algorithm>
#include <cmath>

namespace sample_movies {

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = kEpilogueSeconds * kEpilogueFramesPerSecond;
// The study (1024 x 668) drawn at 1.25 of its size, 1280 x 835, a little
// larger than the screen: panned from its left edge to its right.
constexpr double kStudyScale = 1.25;
constexpr int kStudyWidth = 1280, kStudyHeight = 835;
// The gem (box_inside.svg's 64 x 64 at 504,0) at four times its size.
constexpr int kGemScale = 4, kGemSize = 256;

bool Draw(const std::filesystem::path& svg, double scale, int cutX, int cutY, int width, int height,
          Picture& out, std::string& error)
{
    return DrawPicture(svg, scale, cutX, cutY, width, height, kEpilogueBackground, out, error);
}

// Shown from `in` (fading in over a second) to `out` (fading out over one).
double Opacity(double t, double in, double out)
{
    return std::min(Ease(t, in, in + 1.0), 1.0 - Ease(t, out - 1.0, out));
}

} // namespace

bool DrawEpiloguePictures(const std::filesystem::path& art, EpiloguePictures& pictures, std::string& error)
{
    return Draw(art / "study_room.svg", kStudyScale, 0, 0, kStudyWidth, kStudyHeight, pictures.study,
                error) &&
           Draw(art / "epilogue/house.svg", 1, 0, 0, kWidth, kHeight, pictures.house, error) &&
           Draw(art / "box_inside.svg", kGemScale, 504 * kGemScale, 0, kGemSize, kGemSize, pictures.gem,
                error) &&
           Draw(art / "epilogue/lines.svg", 1, 0, 0, kWidth, 240, pictures.lines, error);
}

std::string EpilogueMovie(const EpiloguePictures& pictures, bool testMarker)
{
    swf::MovieWriter movie(6, kWidth, kHeight, double(kEpilogueFramesPerSecond));
    movie.SetBackground({kEpilogueBackground[0], kEpilogueBackground[1], kEpilogueBackground[2]});
    const auto define = [&](const Picture& p) {
        return movie.DefineBitmapRectangle(movie.DefineLosslessBitmap(p.width, p.height, p.pixels), p.width,
                                           p.height);
    };
    enum Depth : uint16_t
    {
        kStudy = 1,
        kHouse,
        kGem,
        kLines,
        kMarker
    };
    const uint16_t study = define(pictures.study);
    const uint16_t house = define(pictures.house);
    const uint16_t gem = define(pictures.gem);
    const uint16_t lines = define(pictures.lines);
    const int studyTop = (kHeight - kStudyHeight) / 2;
    const int gemX = (kWidth - kGemSize) / 2, linesY = 470;
    movie.Place(study, kStudy, 0, studyTop);
    movie.Place(house, kHouse, 0, 0);
    movie.Place(gem, kGem, gemX, 150);
    movie.Place(lines, kLines, 0, linesY);
    if (testMarker)
        movie.Place(
            movie.DefineRectangle(16, 16, {kEpilogueSwatch[0], kEpilogueSwatch[1], kEpilogueSwatch[2]}),
            kMarker, 0, 0);
    for (int frame = 0; frame < kFrames; ++frame) {
        const double t = double(frame) / kEpilogueFramesPerSecond;
        // 0-7 s: the study by night, panned to the right; the house fades
        // in over it.
        movie.MoveFaded(kStudy, -int(std::lround(Ease(t, 0.0, 7.0) * (kStudyWidth - kWidth))), studyTop,
                        Opacity(t, 0.0, 7.0));
        // 5.5-11.5 s: the house, sinking a little as the view rises.
        movie.MoveFaded(kHouse, 0, -int(std::lround(20.0 * Ease(t, 5.5, 11.5))) + 10, Opacity(t, 5.5, 11.5));
        // 10.5 s to the end: the gem rises into place, the lines follow.
        const double end = double(kEpilogueSeconds);
        movie.MoveFaded(kGem, gemX, 190 - int(std::lround(40.0 * Ease(t, 10.5, 13.0))),
                        Opacity(t, 10.5, end));
        movie.MoveFaded(kLines, 0, linesY, Opacity(t, 11.5, end));
        if (frame == kFrames - 1) {
            swf::Actions last;
            last.Command("quit", "").Stop();
            movie.Do(last);
        }
        movie.ShowFrame();
    }
    return movie.Finish();
}

} // namespace sample_movies

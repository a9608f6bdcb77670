#include "epilogue_movie.h"

#include "tools/swf_writer/swf_writer.h"

namespace sample_movies {

std::string EpilogueMovie(int seconds)
{
    const int frames = seconds * 30; // 30 frames a second
    swf::MovieWriter movie(6, 1024, 768, 30.0);
    movie.SetBackground({kEpilogueBackground[0], kEpilogueBackground[1], kEpilogueBackground[2]});
    const uint16_t swatch =
        movie.DefineRectangle(16, 16, {kEpilogueSwatch[0], kEpilogueSwatch[1], kEpilogueSwatch[2]});
    const uint16_t bar = movie.DefineRectangle(240, 36, {236, 180, 70});
    const uint16_t square = movie.DefineRectangle(140, 140, {60, 190, 200});
    const uint16_t line = movie.DefineRectangle(1024, 6, {120, 90, 150});
    movie.Place(swatch, 1, 0, 0);
    movie.Place(line, 2, 0, 600);
    movie.Place(bar, 3, -240, 300);
    movie.Place(square, 4, 442, 768);
    for (int frame = 0; frame < frames; ++frame) {
        const double t = double(frame) / double(frames - 1);
        // The bar crosses the screen and fades in over the first second; the
        // square rises to the middle and fades out over the last.
        const double barIn = frame < 30 ? frame / 30.0 : 1.0;
        const double squareOut = frame >= frames - 30 ? double(frames - 1 - frame) / 29.0 : 1.0;
        movie.MoveFaded(3, -240 + int(t * (1024 + 240)), 300, barIn);
        movie.MoveFaded(4, 442, 768 - int(t * 454), squareOut);
        if (frame == frames - 1) {
            swf::Actions end;
            end.Command("quit", "").Stop();
            movie.Do(end);
        }
        movie.ShowFrame();
    }
    return movie.Finish();
}

} // namespace sample_movies

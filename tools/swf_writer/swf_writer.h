#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A writer of small movies in the SWF format (version 6 and later): solid
// rectangles, bitmaps (JPEG and lossless) and a video stream placed and
// moved frame by frame, and frame actions that send commands to the host
// that plays the movie; the file plain or zlib-compressed.
namespace swf {

struct Rgb
{
    uint8_t r = 0, g = 0, b = 0;
};

// A frame's action list. Actions work on the player's stack.
class Actions
{
public:
    // Sends a command with a fixed argument to the host.
    Actions& Command(const std::string& command, const std::string& argument);
    // Opens an address in a window of the browser ("_blank"), or loads a
    // movie from it into a level ("_level1").
    Actions& GetUrl(const std::string& url, const std::string& target);
    // Sends the command on top of the stack below the argument on top.
    Actions& CommandFromStack();
    Actions& Push(const std::string& text);
    Actions& GetVariable(); // name on the stack -> its value
    Actions& SetVariable(); // name, value on the stack
    Actions& Add();         // two values -> their sum as numbers
    Actions& StringAdd();   // two texts -> joined
    Actions& Stop();

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    void Record(uint8_t code, const std::vector<uint8_t>& payload);
    std::vector<uint8_t> m_bytes;
};

class MovieWriter
{
public:
    MovieWriter(int version, int width, int height, double framesPerSecond);

    void SetBackground(Rgb colour);
    // A solid rectangle of the size in pixels with its top-left corner at
    // its origin; returns its character id.
    uint16_t DefineRectangle(int width, int height, Rgb fill);
    // A bitmap from the bytes of a baseline JPEG file; returns its character
    // id. Bitmaps show through a shape that they fill (BitmapRectangle).
    uint16_t DefineJpegBitmap(const std::string& jpeg);
    // A lossless bitmap of opaque pixels, row by row from the top.
    uint16_t DefineLosslessBitmap(int width, int height, const std::vector<Rgb>& pixels);
    // A rectangle of the bitmap's size in pixels that the bitmap fills.
    uint16_t DefineBitmapRectangle(uint16_t bitmap, int width, int height);
    // A video stream of that many frames and that size in the screen video
    // codec; place it like a shape and give it its frames with VideoFrame.
    uint16_t DefineVideo(int frames, int width, int height);
    // Shows frame `ratio` of the video stream placed on a depth.
    void ShowVideoFrame(uint16_t depth, int ratio);
    // Frame number `frame` of a video stream: pixels row by row from the top.
    void VideoFrame(uint16_t video, int frame, int width, int height, const std::vector<Rgb>& pixels);
    // Puts a character on a depth at a position in pixels.
    void Place(uint16_t character, uint16_t depth, int x, int y);
    // Moves what is on a depth, to a twentieth of a pixel: a slow pan
    // glides instead of stepping a whole pixel now and then.
    void Move(uint16_t depth, double x, double y);
    // Moves what is on a depth and shows it at an opacity from 0 to 1.
    void MoveFaded(uint16_t depth, double x, double y, double opacity);
    // Puts a character on a free depth, as Place does, to a twentieth of a
    // pixel and at an opacity from 0 to 1.
    void PlaceFaded(uint16_t character, uint16_t depth, double x, double y, double opacity);
    // Takes what is on a depth off the stage: a player draws nothing for it
    // until something is put there again.
    void Remove(uint16_t depth);
    void Do(const Actions& actions);
    void ShowFrame();

    // The whole file. The writer is done with after it.
    std::string Finish();
    // The whole file with its body compressed by zlib ("CWS").
    std::string FinishCompressed();

private:
    void Tag(uint16_t code, const std::vector<uint8_t>& payload);
    // A rectangle shape from the origin with one fill style's bytes.
    uint16_t DefineFilledRectangle(int width, int height, const std::vector<uint8_t>& fillStyle);
    // x, y in twips; alpha: the opacity in 256ths, or -1 for no colour
    // transform.
    void PlaceObject(uint8_t flags, uint16_t character, uint16_t depth, int32_t x, int32_t y, int alpha = -1);

    int m_version;
    int m_width;
    int m_height;
    double m_rate;
    uint16_t m_frames = 0;
    uint16_t m_nextCharacter = 1;
    std::vector<uint8_t> m_tags;
};

} // namespace swf

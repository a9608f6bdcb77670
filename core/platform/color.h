#pragma once

#include <cstdint>

namespace QL50 {

struct TColor32;

// A colour of four float channels, nominally 0..1.
struct TColor
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    TColor() = default;
    TColor(float pr, float pg, float pb, float pa) : r(pr), g(pg), b(pb), a(pa) {}
    // Byte values 0-255 per channel.
    TColor(int pr, int pg, int pb, int pa)
        : r(FromByte(pr)), g(FromByte(pg)), b(FromByte(pb)), a(FromByte(pa))
    {
    }
    explicit TColor(const TColor32& c);

    // Hue in whole turns; saturation, lightness and alpha in 0..1.
    static TColor FromHsl(float hue, float saturation, float lightness, float alpha);

    bool operator==(const TColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const TColor& o) const { return !(*this == o); }

private:
    static float FromByte(int v) { return static_cast<float>(static_cast<unsigned>(v)) / 255.0f; }
};

// A packed colour in the device's layout: alpha in bits 24-31, then red,
// green and blue.
struct TColor32
{
    uint32_t argb = 0;

    TColor32() = default;
    explicit TColor32(uint32_t raw) : argb(raw) {}
    TColor32(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
        : argb((uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b))
    {
    }
    // Channels are scaled by 255 and truncated, not rounded, so a byte value
    // survives a round trip through TColor.
    explicit TColor32(const TColor& c) : TColor32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)) {}

    uint8_t GetAlpha() const { return uint8_t(argb >> 24); }
    uint8_t GetRed() const { return uint8_t(argb >> 16); }
    uint8_t GetGreen() const { return uint8_t(argb >> 8); }
    uint8_t GetBlue() const { return uint8_t(argb); }

    void SetAlpha(uint8_t v) { SetByte(24, v); }
    void SetRed(uint8_t v) { SetByte(16, v); }
    void SetGreen(uint8_t v) { SetByte(8, v); }
    void SetBlue(uint8_t v) { SetByte(0, v); }

    bool operator==(const TColor32& o) const { return argb == o.argb; }
    bool operator!=(const TColor32& o) const { return argb != o.argb; }

private:
    // A channel outside 0..1 wraps within its own byte instead of spilling
    // into its neighbours.
    static uint8_t ToByte(float v) { return uint8_t(static_cast<int32_t>(v * 255.0f)); }
    void SetByte(int shift, uint8_t v) { argb = (argb & ~(0xFFu << shift)) | (uint32_t(v) << shift); }
};

inline TColor::TColor(const TColor32& c)
    : TColor(int(c.GetRed()), int(c.GetGreen()), int(c.GetBlue()), int(c.GetAlpha()))
{
}

} // namespace QL50

/*
 * Small value types for integer pixel positions and for float vectors of two, three and four
 * components, with componentwise arithmetic, comparison, lengths and products. Compound operators
 * change the vector in place and return it; the binary ones leave their operands alone and build a
 * new value. Default construction gives all zeros. Division does not test its divisor, so a caller
 * that may have zero must check first, as Normalize does.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace QL50 {

// A pixel position: mouse and window coordinates.
struct TPoint
{
    int32_t x = 0;
    int32_t y = 0;

    TPoint() = default;
    TPoint(int32_t px, int32_t py) : x(px), y(py) {}

    bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
    // The sums must fit in 32 bits, since signed overflow is undefined in C++.
    TPoint operator+(const TPoint& o) const { return TPoint(x + o.x, y + o.y); }
    // Gives the offset from o to this point, which may be negative: (3, 5) - (10, 2) is (-7, 3).
    TPoint operator-(const TPoint& o) const { return TPoint(x - o.x, y - o.y); }
};

// Equality of the vectors below is exact on purpose: callers use it to detect
// "unchanged", and a tolerance would hide real moves.

struct TVec2
{
    float x = 0.0f;
    float y = 0.0f;

    TVec2() = default;
    TVec2(float px, float py) : x(px), y(py) {}
    // Reads two floats, so v must point to at least that many. Explicit, so that a pointer or
    // array never turns into a vector unnoticed.
    explicit TVec2(const float* v) : x(v[0]), y(v[1]) {}

    TVec2& operator+=(const TVec2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    TVec2& operator-=(const TVec2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    TVec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    TVec2& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }

    TVec2 operator-() const { return TVec2(-x, -y); }
    TVec2 operator+(const TVec2& o) const { return TVec2(x + o.x, y + o.y); }
    TVec2 operator-(const TVec2& o) const { return TVec2(x - o.x, y - o.y); }
    TVec2 operator*(float s) const { return TVec2(x * s, y * s); }
    TVec2 operator/(float s) const { return TVec2(x / s, y / s); }

    // A NaN component makes a vector unequal even to itself, while 0 and -0 count as equal.
    bool operator==(const TVec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const TVec2& o) const { return !(*this == o); }

    // Saves the square root when lengths are only compared: (3, 4) gives 25 here and 5 from
    // Length.
    float LengthSquared() const { return x * x + y * y; }
    float Length() const { return std::sqrt(LengthSquared()); }
};

// Declared early because a TVec3 constructor takes one by reference; that constructor is defined
// further down, where the members are known.
struct TVec4;

struct TVec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    TVec3() = default;
    TVec3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    TVec3(const TVec2& v, float pz) : x(v.x), y(v.y), z(pz) {}
    // Explicit because the conversion loses w.
    explicit TVec3(const TVec4& v);

    TVec3& operator+=(const TVec3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    TVec3& operator-=(const TVec3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    TVec3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    TVec3& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    TVec3 operator-() const { return TVec3(-x, -y, -z); }
    TVec3 operator+(const TVec3& o) const { return TVec3(x + o.x, y + o.y, z + o.z); }
    TVec3 operator-(const TVec3& o) const { return TVec3(x - o.x, y - o.y, z - o.z); }
    TVec3 operator*(float s) const { return TVec3(x * s, y * s, z * s); }
    TVec3 operator/(float s) const { return TVec3(x / s, y / s, z / s); }

    bool operator==(const TVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const TVec3& o) const { return !(*this == o); }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSquared()); }

    // A zero vector has no direction and is left as it is.
    void Normalize()
    {
        float length = Length();
        // Guards against 0 / 0, which would fill the vector with NaN. Otherwise (0, 3, 4) has
        // length 5 and becomes (0, 0.6, 0.8). A vector so tiny that its squares underflow to 0 is
        // also left alone.
        if (length != 0.0f) {
            *this /= length;
        }
    }
};

struct TVec4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    TVec4() = default;
    TVec4(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
    TVec4(const TVec3& v, float pw) : x(v.x), y(v.y), z(v.z), w(pw) {}

    TVec4& operator+=(const TVec4& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    TVec4& operator-=(const TVec4& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    TVec4& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    TVec4& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }

    TVec4 operator-() const { return TVec4(-x, -y, -z, -w); }
    TVec4 operator+(const TVec4& o) const { return TVec4(x + o.x, y + o.y, z + o.z, w + o.w); }
    TVec4 operator-(const TVec4& o) const { return TVec4(x - o.x, y - o.y, z - o.z, w - o.w); }
    TVec4 operator*(float s) const { return TVec4(x * s, y * s, z * s, w * s); }
    TVec4 operator/(float s) const { return TVec4(x / s, y / s, z / s, w / s); }

    bool operator==(const TVec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const TVec4& o) const { return !(*this == o); }

    // Here w counts like any other component, so (1, 0, 0, 1) gives 2, not 1.
    float LengthSquared() const { return x * x + y * y + z * z + w * w; }
    float Length() const { return std::sqrt(LengthSquared()); }

    // A zero vector has no direction and is left as it is.
    void Normalize()
    {
        float length = Length();
        // Scales all four components, w included; to normalize only a direction, use a TVec3.
        if (length != 0.0f) {
            *this /= length;
        }
    }
};

// Drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6), not (1, 2, 3).
inline TVec3::TVec3(const TVec4& v) : x(v.x), y(v.y), z(v.z)
{
}

// These three let the factor stand on the left as well, with the same result as the member
// operators.
inline TVec2 operator*(float s, const TVec2& v)
{
    return v * s;
}
inline TVec3 operator*(float s, const TVec3& v)
{
    return v * s;
}
inline TVec4 operator*(float s, const TVec4& v)
{
    return v * s;
}

// Zero for perpendicular vectors, negative when they point apart; (1, 2) and (3, 4) give 3 + 8 =
// 11.
inline float Dot(const TVec2& a, const TVec2& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float Dot(const TVec3& a, const TVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Dot(const TVec4& a, const TVec4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// The order of the operands matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them
// flips the sign. Parallel vectors give zero, and the result is not of unit length in general.
inline TVec3 Cross(const TVec3& a, const TVec3& b)
{
    return TVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace QL50

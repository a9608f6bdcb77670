/*
 * Appends the sections of a file to a string in memory, in the order of the calls. A readable file
 * needs Sheet, then Frames, then one Frame for each announced, then Script if wanted. Nothing
 * checks this, so tests can also build broken files or edit the bytes directly.
 */
#pragma once

// A writer of binary ".anm" animation files for the tests.

#include "core/platform/log.h"
#include "core/platform/log_capture_for_tests.h"
#include "core/platform/temp_folder_for_tests.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace QL50 {

struct TAnmAnchor
{
    int x;
    int y;
    std::string name;
};

class TAnmWriter
{
public:
    explicit TAnmWriter(int version) : m_version(version) {}

    // The magic of that name is written wrong by the sections and Rebuild.
    const char* BreakMagic = nullptr;
    std::string bytes;

    void Int(int32_t value)
    {
        // Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
        const uint32_t bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    void Float(float value)
    {
        int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Int(bits);
    }
    void String(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        bytes += text;
    }
    void Magic(const char* magic)
    {
        // Four bytes are copied without a length check, so a magic must have at least four
        // characters.
        bytes.append(BreakMagic && std::strcmp(BreakMagic, magic) == 0 ? "XXXX" : magic, 4);
    }

    // The header (sequence "seq", source "src") and the sheet section.
    void Sheet(int regX, int regY, int width, int height, const std::string& image, const std::string& mask)
    {
        Magic("ANIM");
        Int(0);
        Int(m_version);
        String("seq");
        String("src");
        Magic("IMGN");
        Int(regX);
        Int(regY);
        Int(width);
        Int(height);
        if (m_version == 1) {
            for (int i = 0; i < 4; ++i)
                Float(0.5f);
        }
        String(image);
        String(mask);
    }
    void Frames(int count)
    {
        // The count is written as given, even if it is negative or no Frame call follows.
        Magic("FRMS");
        Int(count);
    }
    void Frame(int regX, int regY, int x, int y, int width, int height, float alpha,
               std::vector<float> transform, const std::string& name, const std::vector<TAnmAnchor>& anchors)
    {
        for (int value : {regX, regY, x, y, width, height})
            Int(value);
        // For version 1 the caller's alpha is dropped.
        if (m_version > 1)
            Float(alpha);
        // The layout has exactly six floats: a shorter list is filled up with zeros, a longer one
        // is cut.
        transform.resize(6, 0.0f);
        for (float value : transform)
            Float(value);
        String(name);
        Int(static_cast<int32_t>(anchors.size()));
        for (const TAnmAnchor& anchor : anchors) {
            Int(anchor.x);
            Int(anchor.y);
            String(anchor.name);
        }
    }
    void Script(const std::string& text)
    {
        Magic("SCRP");
        String(text);
    }

    // A whole one-frame file of an 8 × 8 sheet "s.png".
    void Rebuild()
    {
        // BreakMagic stays set, so the new bytes carry the wrong magic too.
        bytes.clear();
        Sheet(0, 0, 8, 8, "s.png", "");
        Frames(1);
        Frame(0, 0, 0, 0, 8, 8, 1.0f, {1, 0, 0, 1, 0, 0}, "f", {});
    }

private:
    int m_version;
};

} // namespace QL50

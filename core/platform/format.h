#pragma once

#include "core/platform/str.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace QL50 {

// printf-style formatting into a str with the arguments' static types.
//
// Each directive of the format is rendered by its argument's own type, so a
// directive that names a conversion not matching the argument ("%s" with a
// number, "%d" with a text) still gives sensible text. A directive runs from
// '%' to the first conversion letter of "cdieEfgGosuxXpn"; "%%" is a literal
// percent sign; "%N%" with one digit N renders argument N as text. Directives
// without a position take the arguments in turn, and an index past the last
// argument renders the first one.
//
// The C run time renders each single conversion, so flags, width and
// precision keep their printf meaning. Only flags "-+ #0", a width, a
// precision and one length modifier may stand between '%' and the letter,
// and the length modifier handed on is always the argument's own; any other
// directive (and every "%n") is written out as it stands, so a format that
// comes from content can never make the formatter read or write memory.

// Text that grows on the stack and moves to the heap only when it must.
class FormatOutput
{
public:
    FormatOutput() = default;
    FormatOutput(const FormatOutput&) = delete;
    FormatOutput& operator=(const FormatOutput&) = delete;
    ~FormatOutput();

    void Append(const char* bytes, size_t count);
    // Appends text of a format, each "%%" becoming "%".
    void AppendLiteral(const char* bytes, size_t count);
    void AppendPrintf(const char* conversion, ...) __attribute__((format(printf, 2, 3)));
    void AppendCodePoint(unsigned codePoint);

    size_t Size() const { return m_length; }
    str ToStr() const;

private:
    void Reserve(size_t count);

    static constexpr size_t kInline = 1024;
    char m_inline[kInline];
    char* m_data = m_inline;
    size_t m_capacity = kInline;
    size_t m_length = 0;
};

// The state of one formatting call. Positions are byte offsets into the
// format: every character that steers the scan is ASCII, which never occurs
// inside a multi-byte character.
class FormatScanner
{
public:
    enum Kind
    {
        kText = 0,
        kCharacter = 1,
        kInteger = 2,
        kFloating = 3,
        kLongFloating = 4,
    };

    int position = 0;
    int directiveStart = -1;
    int directiveEnd = -1;
    // 1-based; -1 until assigned.
    int argumentIndex = -1;
    int nextIndex = 1;
    // The directive as written, from '%' to the conversion letter.
    std::string_view conversion;
    FormatOutput output;
    int kind = kText;

    // Finds the next directive from a byte offset on.
    bool Parse(const char* format, int from);
    // Copies the literal text before the next directive to the output and
    // selects the directive's argument; at the end copies the rest and
    // reports false.
    bool Next(const char* format);
};

// One argument reduced to what the renderer needs of its type.
struct FormatValue
{
    enum Type : uint8_t
    {
        kText,
        kSigned,
        kUnsigned,
        kFloat,
        kBool,
        kPointer,
    };

    Type type = kText;
    bool wide = false; // a 64-bit integer
    union {
        const char* text;
        long long signedValue;
        unsigned long long unsignedValue;
        double floatValue;
        bool boolValue;
        const void* pointer;
    };
};

inline FormatValue MakeFormatValue(const str& value)
{
    FormatValue v;
    v.text = value.c_str();
    return v;
}

inline FormatValue MakeFormatValue(const char* value)
{
    FormatValue v;
    v.text = value ? value : "";
    return v;
}

inline FormatValue MakeFormatValue(char* value)
{
    return MakeFormatValue(static_cast<const char*>(value));
}

inline FormatValue MakeFormatValue(const std::string& value)
{
    return MakeFormatValue(value.c_str());
}

inline FormatValue MakeFormatValue(bool value)
{
    FormatValue v;
    v.type = FormatValue::kBool;
    v.boolValue = value;
    return v;
}

inline FormatValue MakeFormatValue(std::nullptr_t)
{
    FormatValue v;
    v.type = FormatValue::kPointer;
    v.pointer = nullptr;
    return v;
}

template <class T> FormatValue MakeFormatValue(T* value)
{
    FormatValue v;
    v.type = FormatValue::kPointer;
    v.pointer = static_cast<const void*>(value);
    return v;
}

// Integers of every width and enumerations (through their underlying type).
template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
FormatValue MakeFormatValue(T value)
{
    using Integer =
        typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::common_type<T>>::type;
    FormatValue v;
    v.wide = sizeof(Integer) > sizeof(int);
    if constexpr (std::is_signed_v<Integer>) {
        v.type = FormatValue::kSigned;
        v.signedValue = static_cast<long long>(value);
    } else {
        v.type = FormatValue::kUnsigned;
        v.unsignedValue = static_cast<unsigned long long>(value);
    }
    return v;
}

template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
FormatValue MakeFormatValue(T value)
{
    FormatValue v;
    v.type = FormatValue::kFloat;
    v.floatValue = static_cast<double>(value);
    return v;
}

// Renders the scanner's current directive for one argument into the output.
void AppendArgument(FormatScanner& scanner, const FormatValue& value);
str FormatValues(const char* format, const FormatValue* values, size_t count);
// The zero-argument form: every "%%" becomes "%", nothing else.
str FormatNoArguments(const str& format);

// The rendering of the scanner's current directive for one argument.
template <class T> str FormatArgument(FormatScanner& scanner, const T& value)
{
    FormatScanner local;
    local.conversion = scanner.conversion;
    local.kind = scanner.kind;
    AppendArgument(local, MakeFormatValue(value));
    return local.output.ToStr();
}

template <class... A> str Format(const str& format, const A&... args)
{
    if constexpr (sizeof...(A) == 0) {
        return FormatNoArguments(format);
    } else {
        const FormatValue values[] = {MakeFormatValue(args)...};
        return FormatValues(format.c_str(), values, sizeof...(A));
    }
}

template <class... A> str Format(const char* format, const A&... args)
{
    if constexpr (sizeof...(A) == 0) {
        return FormatNoArguments(str(format));
    } else {
        const FormatValue values[] = {MakeFormatValue(args)...};
        return FormatValues(format ? format : "", values, sizeof...(A));
    }
}

// Text forms of values: printf "%d", "%f" and decimal digits.
str IntToStr(int value);
str FormatFloatValue(float value);
str FormatUnsignedValue(unsigned value);
str FormatUnsignedValue(unsigned long value);

} // namespace QL50

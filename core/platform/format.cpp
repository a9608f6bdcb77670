/*
 * Renders printf-style format strings with typed values. FormatScanner::Next copies the literal
 * text before a directive to the scanner's output and records the directive's kind, text and
 * argument index; AppendArgument then renders one value for it, and the two alternate until Next
 * has copied the tail and returns false. A directive is checked by MakeConversion, which also
 * replaces its length modifier with the one the value's type needs, so the argument handed to
 * vsnprintf agrees with the text. A directive that fails the check is written out unchanged.
 */
#include "core/platform/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace QL50 {
namespace {

// These letters end a directive; the scanner runs past other characters while looking for one. So
// "%F done" yields the directive "%F d", which MakeConversion refuses and which is printed as it
// stands. 'n' is listed so that "%n" ends there and is refused too.
bool IsConversionLetter(char c)
{
    switch (c) {
    case 'c':
    case 'd':
    case 'i':
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
    case 'o':
    case 's':
    case 'u':
    case 'x':
    case 'X':
    case 'p':
    case 'n':
        return true;
    default:
        return false;
    }
}

constexpr std::string_view kPositionalConversion = "%s";
// Room for '%', flags, width, precision, a length modifier, the letter and
// the terminator; a longer directive is refused.
constexpr size_t kMaxConversion = 32;

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

bool IsLengthModifier(char c)
{
    return c == 'h' || c == 'l' || c == 'L' || c == 'j' || c == 'z' || c == 't';
}

// The default takes in 'p' and 'n' besides the integer letters, so AppendInteger has to deal with
// both. The character before the letter exists in any directive, as it is at least the '%'.
int KindOf(char letter, char before)
{
    switch (letter) {
    case 'c':
        return FormatScanner::kCharacter;
    case 's':
        return FormatScanner::kText;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        return before == 'L' ? FormatScanner::kLongFloating : FormatScanner::kFloating;
    default:
        return FormatScanner::kInteger;
    }
}

// What one directive hands the C formatter.
struct Conversion
{
    // At most 31 characters pass the length check, so 30 before the letter, "ll", the letter and
    // the terminator need 34 of these 36 bytes.
    char text[kMaxConversion + 4];
    char letter = 0;
    // No flags and no width, which the fast paths below cannot honour.
    bool plain = false;
    // -1 when none is written.
    int precision = -1;
};

// Checks a directive against what may reach the C formatter and builds the
// conversion to hand it: '%', flags "-+ #0", width digits, '.' and precision
// digits, then the length modifier of the value's own type (never the one
// written) and the letter. Refuses "%n", '*', '$' and anything else.
bool MakeConversion(std::string_view directive, bool dropW, const char* modifier, Conversion& out)
{
    // Two characters leave no room for flags, width or precision, so 'n' is all there is to
    // refuse. With a modifier to insert, the code below builds the text.
    if (directive.size() == 2 && directive[0] == '%' && directive[1] != 'n' && !*modifier) {
        // The commonest case by far needs no checking.
        out.text[0] = '%';
        out.text[1] = directive[1];
        out.text[2] = 0;
        out.letter = directive[1];
        out.plain = true;
        out.precision = -1;
        return true;
    }
    // Drops the first 'w' only; a second one stays in the directive and gets it refused.
    const std::string_view::size_type skip = dropW ? directive.find('w') : std::string_view::npos;
    size_t length = 0;
    char written[kMaxConversion];
    for (size_t i = 0; i < directive.size(); ++i) {
        if (i == skip) {
            continue;
        }
        if (length + 1 >= kMaxConversion) {
            return false;
        }
        written[length++] = directive[i];
    }
    if (length < 2 || written[0] != '%') {
        return false;
    }
    const char letter = written[length - 1];
    // In C, "%n" stores a count through a pointer argument, and no such argument is passed here.
    if (letter == 'n') {
        return false;
    }
    const char* p = written + 1;
    const char* const end = written + length - 1;
    while (p < end && IsFlag(*p)) {
        ++p;
    }
    while (p < end && IsAsciiDigit(*p)) {
        ++p;
    }
    // Precision does not count against plain: "%.2f" is plain with precision 2.
    out.plain = p == written + 1;
    out.precision = -1;
    if (p < end && *p == '.') {
        ++p;
        out.precision = 0;
        while (p < end && IsAsciiDigit(*p)) {
            // The cap keeps the sum from overflowing an int. It affects only this field; the text
            // for the C formatter keeps the digits as written.
            out.precision = std::min(out.precision * 10 + (*p++ - '0'), 1000000);
        }
    }
    const char* const kept = p;
    // One length modifier, which is dropped: the value's type decides it.
    if (p < end && IsLengthModifier(*p)) {
        const char first = *p++;
        if (p < end && (first == 'h' || first == 'l') && *p == first) {
            ++p;
        }
    }
    // Anything left over, such as '*' or '$', would make the C formatter look for arguments that
    // are not passed.
    if (p != end) {
        return false;
    }
    // For "%-5hd" and "ll", head is 3, the length of "%-5", and the result is "%-5lld".
    const size_t head = static_cast<size_t>(kept - written);
    const size_t modifierLength = std::strlen(modifier);
    std::memcpy(out.text, written, head);
    std::memcpy(out.text + head, modifier, modifierLength);
    out.text[head + modifierLength] = letter;
    out.text[head + modifierLength + 1] = 0;
    out.letter = letter;
    return true;
}

// The value an integer directive prints, as its own type would pass it.
struct IntegerValue
{
    bool isSigned;
    bool wide;
    long long signedValue;
    unsigned long long unsignedValue;

    // A negative value becomes its two's complement bits, so casting them back to int or long long
    // gives the same value: -1 turns into all ones and back into -1.
    unsigned long long Bits() const
    {
        return isSigned ? static_cast<unsigned long long>(signedValue) : unsignedValue;
    }
};

// Casting an out-of-range double to int is undefined, so such values are clamped first. The limits
// lie one beyond the int range because the cast drops the fraction: -2147483648.5 still becomes
// -2147483648. The first test is negated so that NaN, which fails every comparison, enters that
// branch and gives 0.
int TruncateToInt(double value)
{
    if (!(value > std::numeric_limits<int>::min() - 1.0)) {
        return std::isnan(value) ? 0 : std::numeric_limits<int>::min();
    }
    if (!(value < std::numeric_limits<int>::max() + 1.0)) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

IntegerValue IntegerOf(const FormatValue& value)
{
    switch (value.type) {
    case FormatValue::kText:
        // Text counts as far as it reads as a decimal number: "12abc" gives 12 and "abc" gives 0.
        return {true, false, static_cast<int>(std::strtol(value.text, nullptr, 10)), 0};
    case FormatValue::kSigned:
        return {true, value.wide, value.signedValue, 0};
    case FormatValue::kUnsigned:
        return {false, value.wide, 0, value.unsignedValue};
    case FormatValue::kFloat:
        return {true, false, TruncateToInt(value.floatValue), 0};
    case FormatValue::kBool:
        return {true, false, value.boolValue ? 1 : 0, 0};
    case FormatValue::kPointer:
        return {false, sizeof(void*) > sizeof(int), 0, reinterpret_cast<uintptr_t>(value.pointer)};
    }
    return {true, false, 0, 0};
}

double FloatOf(const FormatValue& value)
{
    switch (value.type) {
    case FormatValue::kText:
        // Going through float rounds the text to float precision: "0.1" under "%.10f" prints
        // 0.1000000015.
        return static_cast<float>(std::strtod(value.text, nullptr));
    case FormatValue::kSigned:
        return static_cast<double>(value.signedValue);
    case FormatValue::kUnsigned:
        return static_cast<double>(value.unsignedValue);
    case FormatValue::kFloat:
        return value.floatValue;
    case FormatValue::kBool:
        return value.boolValue ? 1.0 : 0.0;
    case FormatValue::kPointer:
        return static_cast<double>(reinterpret_cast<uintptr_t>(value.pointer));
    }
    return 0.0;
}

// A code point from a number; values no code point can have give 0, which
// renders nothing.
unsigned CodePointOf(long long value)
{
    return value > 0 && value < 0x110000 ? static_cast<unsigned>(value) : 0;
}

void AppendCharacter(FormatOutput& output, const FormatValue& value)
{
    switch (value.type) {
    case FormatValue::kText:
        // Only the first code point of the text is used.
        output.AppendCodePoint(DecodeUtf8(value.text));
        break;
    case FormatValue::kSigned:
        output.AppendCodePoint(CodePointOf(value.signedValue));
        break;
    case FormatValue::kUnsigned:
        output.AppendCodePoint(value.unsignedValue < 0x110000 ? static_cast<unsigned>(value.unsignedValue)
                                                              : 0);
        break;
    case FormatValue::kFloat:
        output.AppendCodePoint(CodePointOf(TruncateToInt(value.floatValue)));
        break;
    case FormatValue::kBool:
        output.Append(value.boolValue ? "T" : "F", 1);
        break;
    case FormatValue::kPointer:
        output.Append("#", 1);
        break;
    }
}

// The C formatter's own answers for the commonest directives, without its
// set-up cost: std::to_chars gives the same digits as printf.
template <class T> void AppendNumber(FormatOutput& output, T value)
{
    // The longest 64-bit numbers take 20 characters, and to_chars adds no terminator.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    output.Append(digits, static_cast<size_t>(result.ptr - digits));
}

bool AppendFixed(FormatOutput& output, double value, int precision)
{
    // False means the digits did not fit and nothing was appended, so the caller must fall back on
    // printf. 1e300, with 301 digits before the point, takes that way.
    char digits[128];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) {
        return false;
    }
    output.Append(digits, static_cast<size_t>(result.ptr - digits));
    return true;
}

void AppendInteger(FormatOutput& output, std::string_view directive, const FormatValue& value)
{
    const IntegerValue integer = IntegerOf(value);
    Conversion conversion;
    const bool isPointer = directive.back() == 'p';
    // "%p" takes no length modifier, since it is handed a pointer whatever the value's type was.
    if (!MakeConversion(directive, false, integer.wide && !isPointer ? "ll" : "", conversion)) {
        output.Append(directive.data(), directive.size());
        return;
    }
    const unsigned long long bits = integer.Bits();
    if (isPointer) {
        output.AppendPrintf(conversion.text, reinterpret_cast<const void*>(static_cast<uintptr_t>(bits)));
        return;
    }
    // The value is read back as the letter asks, as the C formatter would.
    const bool asSigned = conversion.letter == 'd' || conversion.letter == 'i';
    if (conversion.plain && conversion.precision < 0 && (asSigned || conversion.letter == 'u')) {
        if (integer.wide) {
            asSigned ? AppendNumber(output, static_cast<long long>(bits)) : AppendNumber(output, bits);
        } else {
            asSigned ? AppendNumber(output, static_cast<int>(bits))
                     : AppendNumber(output, static_cast<unsigned>(bits));
        }
        return;
    }
    // The argument's width must match the modifier chosen above: 64 bits with "ll", otherwise an
    // unsigned. An int of -1 under "%x" is cut to 32 bits and prints ffffffff.
    if (integer.wide) {
        output.AppendPrintf(conversion.text, bits);
    } else {
        output.AppendPrintf(conversion.text, static_cast<unsigned>(bits));
    }
}

void AppendFloating(FormatOutput& output, std::string_view directive, const FormatValue& value)
{
    Conversion conversion;
    if (!MakeConversion(directive, false, "", conversion)) {
        output.Append(directive.data(), directive.size());
        return;
    }
    const double number = FloatOf(value);
    // Without a written precision C prints six decimals, so the fast path does the same.
    if (conversion.plain && conversion.letter == 'f' &&
        AppendFixed(output, number, conversion.precision < 0 ? 6 : conversion.precision)) {
        return;
    }
    output.AppendPrintf(conversion.text, number);
}

// Appends the text form of a value.
void AppendTextForm(FormatOutput& output, const FormatValue& value)
{
    switch (value.type) {
    case FormatValue::kText:
        output.Append(value.text, std::strlen(value.text));
        break;
    case FormatValue::kSigned:
        AppendNumber(output, value.signedValue);
        break;
    case FormatValue::kUnsigned:
        AppendNumber(output, value.unsignedValue);
        break;
    case FormatValue::kFloat:
        if (!AppendFixed(output, value.floatValue, 6)) {
            output.AppendPrintf("%f", value.floatValue);
        }
        break;
    case FormatValue::kBool:
        output.Append(value.boolValue ? "[true]" : "[false]", value.boolValue ? 6 : 7);
        break;
    case FormatValue::kPointer:
        if (!value.pointer) {
            output.Append("[null]", 6);
        } else {
            output.AppendPrintf("[%lx]",
                                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(value.pointer)));
        }
        break;
    }
}

void AppendText(FormatOutput& output, std::string_view directive, const FormatValue& value)
{
    // A wide-text directive such as "%ws" works as "%s".
    Conversion conversion;
    if (!MakeConversion(directive, true, "", conversion)) {
        output.Append(directive.data(), directive.size());
        return;
    }
    if (conversion.plain && conversion.precision < 0) {
        AppendTextForm(output, value);
        return;
    }
    if (value.type == FormatValue::kText) {
        output.AppendPrintf(conversion.text, value.text);
        return;
    }
    // Other types are turned into text first, so that width and precision apply to the text form:
    // true under "%8s" gives two spaces and "[true]". The copy into a str supplies the terminator
    // that the output buffer lacks.
    FormatOutput text;
    AppendTextForm(text, value);
    const str form = text.ToStr();
    output.AppendPrintf(conversion.text, form.c_str());
}

} // namespace

// ---------------------------------------------------------------------------

FormatOutput::~FormatOutput()
{
    if (m_data != m_inline) {
        delete[] m_data;
    }
}

// Leaves room for count bytes and one more, the terminator vsnprintf writes. With capacity 256 and
// length 250, 5 bytes fit, while 6 make it grow to 512. The new block is allocated before any
// member changes, so a failed allocation leaves the output as it was.
void FormatOutput::Reserve(size_t count)
{
    if (m_length + count < m_capacity) {
        return;
    }
    const size_t capacity = std::max(m_capacity * 2, m_length + count + 1);
    char* data = new char[capacity];
    std::memcpy(data, m_data, m_length);
    if (m_data != m_inline) {
        delete[] m_data;
    }
    m_data = data;
    m_capacity = capacity;
}

// The bytes must not lie in this output's own buffer, because Reserve may free it before the copy.
void FormatOutput::Append(const char* bytes, size_t count)
{
    Reserve(count);
    std::memcpy(m_data + m_length, bytes, count);
    m_length += count;
}

// Copies text and turns each "%%" into '%': "100%% sure" becomes "100% sure", and a lone '%'
// stays. The result is never longer than the input, so one Reserve is enough.
void FormatOutput::AppendLiteral(const char* bytes, size_t count)
{
    Reserve(count);
    const char* const end = bytes + count;
    while (bytes < end) {
        const char* percent =
            static_cast<const char*>(std::memchr(bytes, '%', static_cast<size_t>(end - bytes)));
        const char* const stop = percent ? percent + 1 : end;
        std::memcpy(m_data + m_length, bytes, static_cast<size_t>(stop - bytes));
        m_length += static_cast<size_t>(stop - bytes);
        bytes = stop;
        if (percent && bytes < end && *bytes == '%') {
            ++bytes;
        }
    }
}

// Formats straight into the free space. vsnprintf returns the full length even when it had to cut
// the text, so in that case the buffer grows and the second pass uses the copied argument list,
// the first being used up. An error returns a negative number and adds nothing.
void FormatOutput::AppendPrintf(const char* conversion, ...)
{
    va_list args;
    va_start(args, conversion);
    va_list again;
    va_copy(again, args);
    const int written = std::vsnprintf(m_data + m_length, m_capacity - m_length, conversion, args);
    if (written > 0) {
        if (static_cast<size_t>(written) >= m_capacity - m_length) {
            Reserve(static_cast<size_t>(written));
            std::vsnprintf(m_data + m_length, m_capacity - m_length, conversion, again);
        }
        m_length += static_cast<size_t>(written);
    }
    va_end(again);
    va_end(args);
}

void FormatOutput::AppendCodePoint(unsigned codePoint)
{
    char bytes[4];
    // Code point 0 appends no bytes, which keeps a terminator out of the text.
    const int count = codePoint ? EncodeUtf8(codePoint, bytes) : 0;
    Append(bytes, static_cast<size_t>(count));
}

str FormatOutput::ToStr() const
{
    return str(m_data, static_cast<unsigned>(m_length));
}

// ---------------------------------------------------------------------------

bool FormatScanner::Parse(const char* format, int from)
{
    // Formats are short: a plain loop beats the library's vector search.
    int at = from;
    for (;;) {
        while (format[at] && format[at] != '%') {
            ++at;
        }
        if (!format[at]) {
            return false;
        }
        // A "%%" pair is stepped over as literal text; AppendLiteral folds it later.
        if (format[at + 1] != '%') {
            break;
        }
        at += 2;
    }
    directiveStart = at;
    // "%2%" names its argument by one digit and is rendered like "%s". A '%' that ends the format
    // fails the digit test, so the character after the terminator is not read.
    if (IsAsciiDigit(format[at + 1]) && format[at + 2] == '%') {
        directiveEnd = at + 2;
        argumentIndex = format[at + 1] - '0';
        conversion = kPositionalConversion;
        kind = kText;
        return true;
    }
    argumentIndex = -1;
    const char* letter = format + at + 1;
    while (*letter && !IsConversionLetter(*letter)) {
        ++letter;
    }
    // With no letter before the end, the rest of the format is literal text.
    if (!*letter) {
        return false;
    }
    directiveEnd = static_cast<int>(letter - format);
    conversion = std::string_view(format + at, static_cast<size_t>(directiveEnd - at + 1));
    kind = KindOf(*letter, letter[-1]);
    return true;
}

// Directives without a number take the next index in turn, and "%2%" does not advance that count.
// On false the position stays where it was, so a further call would append the tail again.
bool FormatScanner::Next(const char* format)
{
    const int from = position;
    if (!Parse(format, from)) {
        output.AppendLiteral(format + from, std::strlen(format + from));
        return false;
    }
    output.AppendLiteral(format + from, static_cast<size_t>(directiveStart - from));
    if (argumentIndex < 0) {
        argumentIndex = nextIndex++;
    }
    position = directiveEnd + 1;
    return true;
}

void AppendArgument(FormatScanner& scanner, const FormatValue& value)
{
    switch (scanner.kind) {
    case FormatScanner::kCharacter: {
        // The character is not handed to the C formatter, but a directive
        // that could not be is still written out as it stands.
        Conversion conversion;
        if (MakeConversion(scanner.conversion, false, "", conversion)) {
            AppendCharacter(scanner.output, value);
        } else {
            scanner.output.Append(scanner.conversion.data(), scanner.conversion.size());
        }
        break;
    }
    case FormatScanner::kInteger:
        AppendInteger(scanner.output, scanner.conversion, value);
        break;
    case FormatScanner::kFloating:
    case FormatScanner::kLongFloating:
        // Every value reaches the C formatter as a double, so a 'L' written in
        // the directive is dropped with the other length modifiers.
        AppendFloating(scanner.output, scanner.conversion, value);
        break;
    default:
        AppendText(scanner.output, scanner.conversion, value);
        break;
    }
}

str FormatValues(const char* format, const FormatValue* values, size_t count)
{
    FormatScanner scanner;
    while (scanner.Next(format)) {
        const int index = scanner.argumentIndex;
        // The index counts from 1, and one outside the list falls back on the first value: with
        // three values, both "%0%" and "%5%" print value 1. A format with a directive therefore
        // needs at least one value.
        const size_t k = index >= 2 && static_cast<size_t>(index) <= count ? static_cast<size_t>(index) : 1;
        AppendArgument(scanner, values[k - 1]);
    }
    return scanner.output.ToStr();
}

// Directives stay as written and only "%%" is folded: "5%% of %d" gives "5% of %d".
str FormatNoArguments(const str& format)
{
    if (!std::strstr(format.c_str(), "%%")) {
        return format;
    }
    FormatOutput output;
    output.AppendLiteral(format.c_str(), static_cast<size_t>(format.ByteLength()));
    return output.ToStr();
}

str IntToStr(int value)
{
    return StrPrintf("%d", value);
}

str FormatFloatValue(float value)
{
    return StrPrintf("%f", static_cast<double>(value));
}

str FormatUnsignedValue(unsigned value)
{
    return StrPrintf("%u", value);
}

str FormatUnsignedValue(unsigned long value)
{
    return StrPrintf("%lu", value);
}

} // namespace QL50

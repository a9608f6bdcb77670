#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace QL50 {

// The shared record behind a str. The reference count is the only field that
// orders memory; the lazily computed counts and the position cache are relaxed
// atomics so that readers on other threads never race, while the owner-thread
// rule keeps another thread's index operations from moving this record's cache.
struct StrRecord
{
    char* text = nullptr;
    std::atomic<int32_t> refs{1};
    std::atomic<int32_t> charCount{-1};
    std::atomic<int32_t> byteLength{-1};
    uint32_t capacity = 0;
    std::atomic<int32_t> cachedIndex{0};
    std::atomic<int32_t> cachedOffset{0};
    unsigned ownerThread = 0;
};

// The engine's text type: UTF-8 bytes behind a handle to a shared, counted,
// copy-on-write record; indexed in characters, not bytes. A null handle is a
// valid empty string.
//
// A negative index counts from the end (-1 is the last character). Indexing
// a record walks from a cached position, so stepping through a text by
// CharAt costs the same per character however long the text is. Because that
// cache lives in the shared record, the operations that move it (CharAt,
// Substr, Find and the number conversions) first give the string a private
// copy when the calling thread did not make the record and others share it.
// A single str object is not safe for use by two threads at once.
class str
{
public:
    // Flag words for the search operations; OR them together.
    enum Flags : unsigned
    {
        kNone = 0,
        kIgnoreCase = 1,
        kAll = 2,
        kBackwards = 4,
        kAfterMatch = 8,
        kAnchored = 16,
    };

    // The start index that means "from the natural end of the search".
    static constexpr int kDefaultStart = -100000000;

    str() = default;
    str(const char* text);
    str(const char* text, unsigned byteCount);
    explicit str(unsigned codePoint);
    str(const str& other);
    str(str&& other) noexcept;
    ~str();

    str& operator=(const str& other);
    str& operator=(str&& other) noexcept;
    str& operator=(const char* text);
    str& Assign(const char* text, unsigned byteCount);

    const char* c_str() const;
    int ByteLength() const;
    int Length() const;
    bool IsEmpty() const;
    bool IsNotEmpty() const { return !IsEmpty(); }
    bool IsAscii() const;

    // 0 past the end.
    unsigned CharAt(int index);
    // Negative, 0 or positive. Null and empty strings are equal and below
    // any other text. Texts are ordered by the locale module when one is
    // installed, otherwise byte by byte (kIgnoreCase folds ASCII letters).
    int Compare(const str& other, unsigned flags = kNone) const;

    bool operator==(const str& other) const;
    bool operator!=(const str& other) const;
    bool operator<(const str& other) const;
    bool operator>(const str& other) const;

    str operator+(const str& other) const;
    str operator+(unsigned codePoint) const;
    str& operator+=(const str& other);
    str& operator+=(unsigned codePoint);
    str& Append(const char* text, unsigned byteCount);
    str& Insert(int index, str text);
    str& Erase(int start, int count = -1);
    str& Replace(str what, str with, unsigned flags = kNone, int start = kDefaultStart);
    str& ToLower();
    str& Reserve(unsigned capacity);

    // Searches give the character index of a hit, or -1.
    int FindChar(unsigned codePoint, unsigned flags = kNone, int start = kDefaultStart);
    int Find(str needle, unsigned flags = kNone, int start = kDefaultStart);
    int FindFirstOf(const str& set, int start = 0);
    // A count of -1, or one reaching past the end, takes the rest.
    str Substr(int start, int count = -1);

    // The C library's conversions of the text from a character index on.
    int ToInt(int index = 0);
    long ToLong(int index = 0, int base = 10);
    float ToFloat(int index = 0);

    // Wraps a record made elsewhere (the formatter writes straight into one).
    static str Adopt(StrRecord* record);
    // A fresh record of at least max(16, capacity) bytes with unknown counts.
    static StrRecord* NewRecord(unsigned capacity);

private:
    explicit str(StrRecord* record) : m_record(record) {}
    void Release();
    static void FreeRecord(StrRecord* record);
    // Gives the string a record of its own holding at least `needed` bytes;
    // a record that must be made or grown for it gets max(needed, grown).
    void MakePrivate(unsigned needed = 0, unsigned grown = 0);
    void Grow(unsigned capacity);
    void MakePrivateForIndexing();
    int ResolveOffset(int index);
    void ResetCacheAfter(int index);
    int NormaliseIndex(int index);
    int SearchStart(int start, unsigned flags);
    // The text from a character index on, or null where the number
    // conversions give 0.
    const char* TextAt(int index);

    StrRecord* m_record = nullptr;
};

// printf-style formatting into a new string.
str StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
str StrPrintfV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Copies cost one atomic increment and stay inline, like the standard
// library's shared pointers.
inline str::str(const str& other) : m_record(other.m_record)
{
    if (m_record) {
        m_record->refs.fetch_add(1, std::memory_order_relaxed);
    }
}

inline str::str(str&& other) noexcept : m_record(other.m_record)
{
    other.m_record = nullptr;
}

inline str::~str()
{
    Release();
}

inline void str::Release()
{
    if (m_record && m_record->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        FreeRecord(m_record);
    }
    m_record = nullptr;
}

// UTF-8 helpers shared by the string and its users.
int EncodeUtf8(unsigned codePoint, char* out); // 0-4 bytes written
unsigned DecodeUtf8(const char* bytes);        // 0 on a malformed sequence
unsigned ToLowerAscii(unsigned codePoint);     // 0 for code points from 128 on
bool IsDigitChar(unsigned codePoint);

} // namespace QL50

/*
 * Implements a UTF-8 text whose indexes count characters and whose bytes live in records that
 * several str objects can share. Assignment only adds a reference; in-place edits call MakePrivate
 * first, which copies a shared record or enlarges one that is too small. Byte length and character
 * count are cached, a negative value meaning not yet counted, and edits keep both in step with the
 * text. Indexed access goes through ResolveOffset, which remembers the last position in the record
 * itself, so the indexing methods first call MakePrivateForIndexing. Walking copes with broken
 * UTF-8 throughout.
 */
#include "core/platform/str.h"

#include "core/platform/collate_handler.h"
#include "core/platform/thread_index.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace QL50 {
namespace {

// Capacities include the terminating zero, so the smallest block holds a text of up to 15 bytes.
constexpr unsigned kMinCapacity = 16;
// Formatted texts of up to 4095 bytes fit this stack buffer and are formatted once; longer ones
// are formatted a second time, straight into a record.
constexpr size_t kPrintfBuffer = 4096;
// Cached lengths can be worked out again from the text, and two threads filling in the same
// missing length store the same number, so these accesses need no ordering.
constexpr auto kRelaxed = std::memory_order_relaxed;

// What c_str hands out when there is no record, so a str without one still gives a terminated
// text.
char g_emptyText[1] = {0};

// A stray continuation byte (0x80 to 0xBF) gets length 1 like ASCII, so a walk passes it as one
// character and goes on.
int LeadLength(unsigned char lead)
{
    if (lead < 0xC0) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    return lead < 0xF0 ? 3 : 4;
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// One character forward. A sequence ends early at any byte that cannot
// continue it, so broken text never leads past the terminator and every
// byte that is not a continuation byte starts a character of its own.
const char* StepForward(const char* p)
{
    // For the bytes E2 82 41 the lead promises three, but 41 ends the loop: the step is two bytes
    // long and the "A" is a character of its own.
    const int length = LeadLength(static_cast<unsigned char>(*p));
    ++p;
    for (int i = 1; i < length && IsContinuation(static_cast<unsigned char>(*p)); ++i) {
        ++p;
    }
    return p;
}

// One character back from a character boundary, agreeing with StepForward
// even on broken text: the nearest lead byte owns the continuation bytes
// before the boundary only when stepping forward from it lands there.
int StepBackward(const char* text, int offset)
{
    // For the bytes 41 80 80 and a boundary at 3, the search goes back to 41. Stepping forward
    // from there reaches only 1, not 3, so the last 80 is taken as a character by itself and 2 is
    // returned.
    int lead = offset - 1;
    while (lead > 0 && offset - lead < 4 && IsContinuation(static_cast<unsigned char>(text[lead]))) {
        --lead;
    }
    if (!IsContinuation(static_cast<unsigned char>(text[lead])) &&
        StepForward(text + lead) == text + offset) {
        return lead;
    }
    return offset - 1;
}

// Byte offset of the character `count` characters after `offset`, stopping
// at the terminator.
int SkipForward(const char* text, int offset, int count)
{
    const char* p = text + offset;
    for (; count > 0 && *p; --count) {
        p = StepForward(p);
    }
    return static_cast<int>(p - text);
}

// Counts by the same steps that turn an index into an offset, so the length and the positions
// agree on broken text too.
int CountCharacters(const char* text)
{
    int count = 0;
    for (const char* p = text; *p; p = StepForward(p)) {
        ++count;
    }
    return count;
}

// The first text block starts right behind the record. A text pointer equal to this address
// therefore belongs to the record's own allocation and must not be deleted separately.
char* InlineText(StrRecord* record)
{
    return reinterpret_cast<char*>(record + 1);
}

} // namespace

// Records and their first text block are one allocation; a text that grows
// later moves to a block of its own.
void str::FreeRecord(StrRecord* record)
{
    if (record->text != InlineText(record)) {
        delete[] record->text;
    }
    // The record was built by placement new in raw memory, so it is destroyed by hand before the
    // block is given back.
    record->~StrRecord();
    ::operator delete(record);
}

namespace {

// Copies bytes that need not be terminated and adds the terminator. A larger capacity leaves room
// behind the text, which operator+ uses to place its right-hand side. The character count is left
// to the caller.
StrRecord* RecordFromBytes(const char* bytes, unsigned byteCount, unsigned capacity)
{
    StrRecord* record = str::NewRecord(std::max(capacity, byteCount + 1));
    if (byteCount > 0) {
        std::memcpy(record->text, bytes, byteCount);
    }
    record->text[byteCount] = 0;
    record->byteLength.store(static_cast<int32_t>(byteCount), kRelaxed);
    return record;
}

// A record made from a C text: known byte length, and a character count only
// where it needs no counting.
StrRecord* RecordFromText(const char* text, unsigned byteCount, unsigned capacity = 0)
{
    StrRecord* record = RecordFromBytes(text, byteCount, capacity);
    // A text of no or one byte has as many characters as bytes.
    if (byteCount <= 1) {
        record->charCount.store(static_cast<int32_t>(byteCount), kRelaxed);
    }
    return record;
}

unsigned ToLowerAsciiByte(unsigned byte)
{
    return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// For valid UTF-8, byte order is also code point order, so no decoding is needed.
int CompareBytes(const char* a, const char* b)
{
    return Sign(std::strcmp(a, b));
}

// Folds only the letters A to Z; bytes from 0x80 up are compared as they are. The loop ends at the
// first difference or when both texts end together.
int CompareFolded(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const unsigned ca = ToLowerAsciiByte(static_cast<unsigned char>(*a));
        const unsigned cb = ToLowerAsciiByte(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) {
            return Sign(static_cast<int>(ca) - static_cast<int>(cb));
        }
    }
}

// The collation module is looked for once per run, at the first ordered
// comparison; without one, comparison stays byte-wise for good.
TDllCollateHandler* Collator()
{
    // Kept to the very end of the run: strings are compared during static
    // destruction too.
    static std::once_flag once;
    static TDllCollateHandler* handler = nullptr;
    std::call_once(once, [] { handler = CreateCollateHandler().release(); });
    return handler;
}

// ToLowerAscii gives 0 for code points from 128 up, so these must pass through unchanged, or all
// of them would compare equal.
unsigned FoldIf(unsigned codePoint, bool fold)
{
    return fold && codePoint < 128 ? ToLowerAscii(codePoint) : codePoint;
}

} // namespace

// ---------------------------------------------------------------------------
// Records

StrRecord* str::NewRecord(unsigned capacity)
{
    // Callers store the byte length themselves once they have filled the text; until then the
    // block holds only a terminator.
    capacity = std::max(capacity, kMinCapacity);
    void* block = ::operator new(sizeof(StrRecord) + capacity);
    StrRecord* record = new (block) StrRecord;
    record->text = InlineText(record);
    record->text[0] = 0;
    record->capacity = capacity;
    // MakePrivateForIndexing compares this with the calling thread to decide whether the position
    // cache of a shared record may be moved.
    record->ownerThread = GetThreadIndex();
    return record;
}

str str::Adopt(StrRecord* record)
{
    return str(record);
}

// Afterwards the record belongs to this str alone and has at least `needed` bytes, terminator
// included. `grown` is the size to allocate if more room is required, so callers can ask for spare
// room without forcing an allocation when the present block will do. Text pointers taken before
// the call may no longer be valid.
void str::MakePrivate(unsigned needed, unsigned grown)
{
    grown = std::max(grown, needed);
    if (!m_record) {
        m_record = NewRecord(grown);
        m_record->byteLength.store(0, kRelaxed);
        m_record->charCount.store(0, kRelaxed);
        return;
    }
    const unsigned length = static_cast<unsigned>(ByteLength());
    if (m_record->refs.load(std::memory_order_acquire) > 1) {
        // The copy is made at its final size straight away rather than grown after.
        StrRecord* copy = RecordFromText(m_record->text, length, needed > length + 1 ? grown : 0);
        // Dropped only after the copy is made, because the text copied from lives in the old
        // record. The copy's character count is unknown unless the text has at most one byte, so
        // callers must expect a negative count.
        Release();
        m_record = copy;
    } else if (m_record->capacity < needed) {
        Grow(grown);
    }
}

// Needs an existing record that nobody else shares, since its text pointer is replaced in place.
// Called by MakePrivate once it has ruled out other references.
void str::Grow(unsigned capacity)
{
    if (capacity <= m_record->capacity) {
        return;
    }
    capacity = std::max(capacity, kMinCapacity);
    char* text = new char[capacity];
    // The extra byte carries the terminator along.
    std::memcpy(text, m_record->text, static_cast<size_t>(ByteLength()) + 1);
    if (m_record->text != InlineText(m_record)) {
        delete[] m_record->text;
    }
    m_record->text = text;
    m_record->capacity = capacity;
}

// Indexing writes the cached index and offset as two separate stores. Two threads doing so on one
// record could leave an index paired with the wrong offset, so a thread that did not create a
// shared record takes a copy first.
void str::MakePrivateForIndexing()
{
    if (m_record && m_record->refs.load(std::memory_order_acquire) > 1 &&
        GetThreadIndex() != m_record->ownerThread) {
        MakePrivate();
    }
}

// Turns a character index into a byte offset by walking from the nearest convenient place. With
// index 100 cached, 120 walks 20 characters on from there, 60 walks 40 back, and 30, being no more
// than half of 100, walks from the beginning. Any index above 0 needs a record.
int str::ResolveOffset(int index)
{
    if (index <= 0) {
        return 0;
    }
    const char* text = m_record->text;
    const int cachedIndex = m_record->cachedIndex.load(kRelaxed);
    int reached = 0;
    int offset = 0;
    if (index >= cachedIndex) {
        offset = m_record->cachedOffset.load(kRelaxed);
        reached = cachedIndex;
    } else if (index > cachedIndex / 2) {
        offset = m_record->cachedOffset.load(kRelaxed);
        for (reached = cachedIndex; reached > index; --reached) {
            offset = StepBackward(text, offset);
        }
    }
    for (; reached < index && text[offset]; ++reached) {
        offset = static_cast<int>(StepForward(text + offset) - text);
    }
    // The walk stops at the terminator, so `reached` can be less than `index`; storing the
    // position actually reached keeps the cached pair consistent.
    m_record->cachedIndex.store(reached, kRelaxed);
    m_record->cachedOffset.store(offset, kRelaxed);
    return offset;
}

// An edit at `index` leaves offsets up to that character unchanged, so only a cached position
// behind it has to be dropped.
void str::ResetCacheAfter(int index)
{
    if (m_record->cachedIndex.load(kRelaxed) > index) {
        m_record->cachedIndex.store(0, kRelaxed);
        m_record->cachedOffset.store(0, kRelaxed);
    }
}

// Negative indexes count from the end: with five characters, -2 becomes 3 and -9 is held at 0.
// There is no upper limit here, so callers check against the length themselves.
int str::NormaliseIndex(int index)
{
    if (index < 0) {
        index += Length();
    }
    return std::max(index, 0);
}

int str::SearchStart(int start, unsigned flags)
{
    // The default depends on direction: the last character when searching backwards, the first
    // otherwise.
    if (start == kDefaultStart) {
        return (flags & kBackwards) ? Length() - 1 : 0;
    }
    return std::min(NormaliseIndex(start), Length());
}

// ---------------------------------------------------------------------------
// Construction and assignment

str::str(const char* text)
{
    if (!text) {
        m_record = NewRecord(kMinCapacity);
        m_record->byteLength.store(0, kRelaxed);
        m_record->charCount.store(0, kRelaxed);
        return;
    }
    m_record = RecordFromText(text, static_cast<unsigned>(std::strlen(text)));
}

str::str(const char* text, unsigned byteCount)
{
    // A null text counts as no bytes whatever `byteCount` says.
    m_record = RecordFromBytes(text ? text : "", text ? byteCount : 0, kMinCapacity);
}

// Code point 0 and those that EncodeUtf8 rejects create no record.
str::str(unsigned codePoint)
{
    char bytes[4];
    const int count = codePoint ? EncodeUtf8(codePoint, bytes) : 0;
    if (count == 0) {
        return;
    }
    m_record = RecordFromBytes(bytes, static_cast<unsigned>(count), kMinCapacity);
    m_record->charCount.store(1, kRelaxed);
}

str& str::operator=(const str& other)
{
    if (m_record != other.m_record) {
        if (other.m_record) {
            // Counted before the old record is released, so the new one is already held when
            // anything is freed.
            other.m_record->refs.fetch_add(1, kRelaxed);
        }
        Release();
        m_record = other.m_record;
    }
    return *this;
}

str& str::operator=(str&& other) noexcept
{
    if (this != &other) {
        Release();
        m_record = other.m_record;
        other.m_record = nullptr;
    }
    return *this;
}

str& str::operator=(const char* text)
{
    // The temporary copies the text before the old record is released, so `text` may point into
    // this very string. Assign relies on the same order.
    return *this = str(text);
}

str& str::Assign(const char* text, unsigned byteCount)
{
    return *this = str(text, byteCount);
}

// ---------------------------------------------------------------------------
// Access and comparison

const char* str::c_str() const
{
    return m_record ? m_record->text : g_emptyText;
}

int str::ByteLength() const
{
    if (!m_record) {
        return 0;
    }
    int length = m_record->byteLength.load(kRelaxed);
    if (length < 0) {
        length = static_cast<int>(std::strlen(m_record->text));
        m_record->byteLength.store(length, kRelaxed);
    }
    return length;
}

int str::Length() const
{
    if (!m_record) {
        return 0;
    }
    int count = m_record->charCount.load(kRelaxed);
    if (count < 0) {
        count = CountCharacters(m_record->text);
        m_record->charCount.store(count, kRelaxed);
    }
    return count;
}

bool str::IsEmpty() const
{
    return !m_record || !m_record->text || m_record->text[0] == 0;
}

bool str::IsAscii() const
{
    for (const char* p = c_str(); *p; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Returns 0 for an index outside the text and also for a broken sequence, which DecodeUtf8 reports
// the same way. Not const, because looking up a position can copy the record and moves its cache.
unsigned str::CharAt(int index)
{
    MakePrivateForIndexing();
    if (!m_record) {
        return 0;
    }
    index = NormaliseIndex(index);
    if (index >= Length()) {
        return 0;
    }
    return DecodeUtf8(m_record->text + ResolveOffset(index));
}

int str::Compare(const str& other, unsigned flags) const
{
    if (m_record == other.m_record) {
        return 0;
    }
    if (IsEmpty() || other.IsEmpty()) {
        // An empty text sorts before any other: empty against "a" gives 0 - 1 = -1, and two empty
        // texts give 0.
        return static_cast<int>(other.IsEmpty()) - static_cast<int>(IsEmpty());
    }
    // When there is a collator it decides alone; the flags are read only on the byte-wise path.
    if (TDllCollateHandler* collator = Collator()) {
        return Sign(collator->Collate(c_str(), other.c_str()));
    }
    return (flags & kIgnoreCase) ? CompareFolded(c_str(), other.c_str())
                                 : CompareBytes(c_str(), other.c_str());
}

bool str::operator==(const str& other) const
{
    // The length test settles most unequal pairs without reading the texts.
    return ByteLength() == other.ByteLength() && Compare(other) == 0;
}

bool str::operator!=(const str& other) const
{
    return Compare(other) != 0;
}

bool str::operator<(const str& other) const
{
    return Compare(other) < 0;
}

bool str::operator>(const str& other) const
{
    return Compare(other) > 0;
}

// ---------------------------------------------------------------------------
// Building and editing

str str::operator+(const str& other) const
{
    const unsigned left = static_cast<unsigned>(ByteLength());
    const unsigned right = static_cast<unsigned>(other.ByteLength());
    // Allocated for both halves at once: the left one is copied here and the right one placed
    // behind it.
    StrRecord* record = RecordFromBytes(c_str(), left, left + right + 1);
    std::memcpy(record->text + left, other.c_str(), right);
    record->text[left + right] = 0;
    record->byteLength.store(static_cast<int32_t>(left + right), kRelaxed);
    const int32_t leftCount = m_record ? m_record->charCount.load(kRelaxed) : 0;
    const int32_t rightCount = other.m_record ? other.m_record->charCount.load(kRelaxed) : 0;
    // If either half is uncounted the sum is unknown too; Length counts it when somebody asks.
    record->charCount.store(leftCount < 0 || rightCount < 0 ? -1 : leftCount + rightCount, kRelaxed);
    return str(record);
}

str str::operator+(unsigned codePoint) const
{
    str result(*this);
    result += codePoint;
    return result;
}

str& str::operator+=(const str& other)
{
    if (other.IsEmpty()) {
        return *this;
    }
    if (!m_record) {
        return *this = other;
    }
    const str keep(other); // appending a string to itself
    const unsigned left = static_cast<unsigned>(ByteLength());
    const unsigned right = static_cast<unsigned>(keep.ByteLength());
    // When a string is appended to itself, `keep` is a second reference to its record, so this
    // makes a copy and the text read from below stays unchanged.
    MakePrivate(left + right + 1);
    std::memcpy(m_record->text + left, keep.c_str(), right);
    m_record->text[left + right] = 0;
    m_record->byteLength.store(static_cast<int32_t>(left + right), kRelaxed);
    const int32_t leftCount = m_record->charCount.load(kRelaxed);
    const int32_t rightCount = keep.m_record->charCount.load(kRelaxed);
    m_record->charCount.store(leftCount < 0 || rightCount < 0 ? -1 : leftCount + rightCount, kRelaxed);
    return *this;
}

str& str::operator+=(unsigned codePoint)
{
    char bytes[4];
    // EncodeUtf8 would write 0 as a zero byte and so end the text early; it is ignored instead.
    const int count = codePoint ? EncodeUtf8(codePoint, bytes) : 0;
    if (count == 0) {
        return *this;
    }
    const unsigned length = static_cast<unsigned>(ByteLength());
    // length + 5 leaves room for the longest character and the terminator. Adding one ASCII letter
    // to 15 bytes in a block of 16 needs 17 and gets 20, so three more letters fit without another
    // allocation.
    MakePrivate(length + count + 1, length + 5);
    std::memcpy(m_record->text + length, bytes, static_cast<size_t>(count));
    m_record->text[length + count] = 0;
    m_record->byteLength.store(static_cast<int32_t>(length + count), kRelaxed);
    const int32_t chars = m_record->charCount.load(kRelaxed);
    if (chars >= 0) {
        m_record->charCount.store(chars + 1, kRelaxed);
    }
    return *this;
}

str& str::Append(const char* text, unsigned byteCount)
{
    // Copies the bytes first, so they may lie inside this string, whose block the append can
    // replace.
    return *this += str(text, byteCount);
}

str& str::Insert(int index, str text)
{
    if (text.IsEmpty()) {
        return *this;
    }
    index = NormaliseIndex(index);
    if (index == 0) {
        return *this = text + *this;
    }
    // An index past the end appends; the gap is not filled.
    if (index >= Length()) {
        return *this += text;
    }
    const unsigned inserted = static_cast<unsigned>(text.ByteLength());
    const unsigned length = static_cast<unsigned>(ByteLength());
    MakePrivate(length + inserted + 1);
    // Resolved only now, because MakePrivate may have moved the text to another block.
    const int offset = ResolveOffset(index);
    char* at = m_record->text + offset;
    // Inserting "XY" at 1 into "abc" moves 3 - 1 + 1 = 3 bytes, "bc" and the terminator, two
    // places to the right, which gives "aXYbc".
    std::memmove(at + inserted, at, length - offset + 1);
    std::memcpy(at, text.c_str(), inserted);
    m_record->byteLength.store(static_cast<int32_t>(length + inserted), kRelaxed);
    const int32_t count = m_record->charCount.load(kRelaxed);
    const int32_t insertedCount = text.m_record->charCount.load(kRelaxed);
    m_record->charCount.store(count < 0 || insertedCount < 0 ? -1 : count + insertedCount, kRelaxed);
    ResetCacheAfter(index);
    return *this;
}

str& str::Erase(int start, int count)
{
    if (IsEmpty()) {
        return *this;
    }
    const int length = Length();
    start = NormaliseIndex(start);
    if (start >= length) {
        return *this;
    }
    MakePrivate();
    const int from = ResolveOffset(start);
    const int byteLength = ByteLength();
    // A negative count erases to the end. The sum is formed in 64 bits because a very large count
    // added to `start` would overflow an int.
    if (count < 0 || static_cast<int64_t>(start) + count >= length) {
        m_record->text[from] = 0;
        m_record->byteLength.store(from, kRelaxed);
        m_record->charCount.store(start, kRelaxed);
    } else {
        const int to = SkipForward(m_record->text, from, count);
        // Erasing two characters at 1 from "abcde" gives from = 1 and to = 3; 5 - 3 + 1 = 3 bytes
        // move down, "de" and the terminator, leaving "ade".
        std::memmove(m_record->text + from, m_record->text + to, static_cast<size_t>(byteLength - to) + 1);
        m_record->byteLength.store(byteLength - (to - from), kRelaxed);
        m_record->charCount.store(length - count, kRelaxed);
    }
    ResetCacheAfter(start);
    return *this;
}

// `what` and `with` are taken by value, so they keep their text even if the caller passes this
// string itself: an edit of a shared record works on a copy.
str& str::Replace(str what, str with, unsigned flags, int start)
{
    if (IsEmpty()) {
        return *this;
    }
    // kAfterMatch is left out because the code below needs the index where the match starts, not
    // where it ends.
    const unsigned findFlags = flags & (kIgnoreCase | kBackwards | kAnchored);
    const int whatBytes = what.ByteLength();
    const int withBytes = with.ByteLength();
    const int whatCount = what.Length();
    const int withCount = with.Length();
    for (;;) {
        const int hit = Find(what, findFlags, start);
        if (hit < 0) {
            break;
        }
        const int length = ByteLength();
        // Room is added only when the new text is longer; a shorter one is written into the
        // present block.
        MakePrivate(static_cast<unsigned>(length + std::max(withBytes - whatBytes, 0) + 1));
        const int offset = ResolveOffset(hit);
        char* at = m_record->text + offset;
        // The rest of the text moves before `with` is written, since a longer `with` would
        // overwrite it. Replacing "-" by "::" in "a-b" moves 3 - 1 - 1 + 1 = 2 bytes, "b" and the
        // terminator.
        std::memmove(at + withBytes, at + whatBytes, static_cast<size_t>(length - offset - whatBytes) + 1);
        std::memcpy(at, with.c_str(), static_cast<size_t>(withBytes));
        m_record->byteLength.store(length + withBytes - whatBytes, kRelaxed);
        const int32_t chars = m_record->charCount.load(kRelaxed);
        if (chars >= 0) {
            m_record->charCount.store(chars + withCount - whatCount, kRelaxed);
        }
        ResetCacheAfter(hit);
        // An empty `what` matches everywhere; once is all that makes sense.
        if (!(flags & kAll) || whatBytes == 0) {
            break;
        }
        if (flags & kBackwards) {
            // Going on would make `start` -1, which means a place counted from the end and would
            // begin the search anew.
            if (hit == 0) {
                break;
            }
            start = hit - 1;
        } else {
            // Continues behind the inserted text, so replacing "a" with "aa" does not find its own
            // output again and run forever.
            start = hit + withCount;
        }
    }
    return *this;
}

str& str::ToLower()
{
    if (IsEmpty()) {
        return *this;
    }
    // Folding swaps single bytes for single bytes, so the cached lengths and the cached position
    // remain right.
    MakePrivate();
    for (char* p = m_record->text; *p; ++p) {
        *p = static_cast<char>(ToLowerAsciiByte(static_cast<unsigned char>(*p)));
    }
    return *this;
}

str& str::Reserve(unsigned capacity)
{
    // Never below what the text needs: a reservation must not cut the text.
    const unsigned length = static_cast<unsigned>(ByteLength());
    StrRecord* record = RecordFromBytes(c_str(), length, std::max(capacity, length + 1));
    // Length reads the old record, so this has to come before Release.
    record->charCount.store(static_cast<int32_t>(Length()), kRelaxed);
    Release();
    m_record = record;
    return *this;
}

// ---------------------------------------------------------------------------
// Searching and extracting

int str::FindChar(unsigned codePoint, unsigned flags, int start)
{
    if (IsEmpty()) {
        return -1;
    }
    const bool fold = (flags & kIgnoreCase) != 0;
    const bool backwards = (flags & kBackwards) != 0;
    const int length = Length();
    int index = SearchStart(start, flags);
    // A backward search that starts at or past the end begins with the last character; a forward
    // one has nothing left to look at.
    if (index >= length) {
        if (!backwards) {
            return -1;
        }
        index = length - 1;
    }
    codePoint = FoldIf(codePoint, fold);
    // Walked locally: this search is not one of the operations that may move
    // a shared record's position cache.
    const char* text = m_record->text;
    int offset = SkipForward(text, 0, index);
    for (;;) {
        if (FoldIf(DecodeUtf8(text + offset), fold) == codePoint) {
            return index + ((flags & kAfterMatch) ? 1 : 0);
        }
        if (flags & kAnchored) {
            return -1;
        }
        if (backwards) {
            if (index == 0) {
                return -1;
            }
            offset = StepBackward(text, offset);
            --index;
        } else {
            offset = static_cast<int>(StepForward(text + offset) - text);
            ++index;
            if (!text[offset]) {
                return -1;
            }
        }
    }
}

// Returns the index of the match, or with kAfterMatch the index just behind it, and -1 when there
// is none. kAnchored tries the start position only. `needle` is a by-value copy, so lowering its
// case does not touch the caller's string.
int str::Find(str needle, unsigned flags, int start)
{
    MakePrivateForIndexing();
    if (IsEmpty()) {
        return -1;
    }
    const bool fold = (flags & kIgnoreCase) != 0;
    const bool backwards = (flags & kBackwards) != 0;
    const int length = Length();
    const int needleCount = needle.Length();
    const int needleBytes = needle.ByteLength();
    const int byteLength = ByteLength();
    if (fold) {
        needle.ToLower();
    }
    const char* wanted = needle.c_str();
    const char* text = m_record->text;

    int index = SearchStart(start, flags);
    // Fewer characters remain than the needle has, so no match can start here or later.
    if (!backwards && index > length - needleCount) {
        return -1;
    }
    if (backwards && index < 0) {
        return -1;
    }
    int offset = ResolveOffset(index);
    for (;;) {
        bool match;
        if (!fold) {
            // The length test comes first, so memcmp does not read past the text when the needle
            // is longer than what remains.
            match =
                offset + needleBytes <= byteLength && std::memcmp(text + offset, wanted, needleBytes) == 0;
        } else {
            const char* p = text + offset;
            const char* q = wanted;
            // The needle was lowered above, so only the characters of this text are folded as they
            // are compared.
            while (*q && *p && FoldIf(DecodeUtf8(p), true) == DecodeUtf8(q)) {
                p = StepForward(p);
                q = StepForward(q);
            }
            match = *q == 0;
        }
        if (match) {
            // Remembers the match, so a following operation at this index, such as the edit in
            // Replace, need not walk there again.
            m_record->cachedIndex.store(index, kRelaxed);
            m_record->cachedOffset.store(offset, kRelaxed);
            return index + ((flags & kAfterMatch) ? needleCount : 0);
        }
        if (flags & kAnchored) {
            return -1;
        }
        if (backwards) {
            if (index == 0) {
                return -1;
            }
            offset = StepBackward(text, offset);
            --index;
        } else {
            if (index >= length - needleCount || !text[offset]) {
                return -1;
            }
            offset = static_cast<int>(StepForward(text + offset) - text);
            ++index;
        }
    }
}

int str::FindFirstOf(const str& set, int start)
{
    if (IsEmpty() || set.IsEmpty()) {
        return -1;
    }
    std::vector<unsigned> wanted;
    for (const char* p = set.c_str(); *p; p = StepForward(p)) {
        wanted.push_back(DecodeUtf8(p));
    }
    // Sorted because each character of the text is looked up by binary search.
    std::sort(wanted.begin(), wanted.end());
    int index = NormaliseIndex(start);
    const char* text = m_record->text;
    // An index past the end stops at the terminator, so the loop body does not run and the result
    // is -1.
    for (const char* p = text + SkipForward(text, 0, index); *p; p = StepForward(p), ++index) {
        if (std::binary_search(wanted.begin(), wanted.end(), DecodeUtf8(p))) {
            return index;
        }
    }
    return -1;
}

str str::Substr(int start, int count)
{
    MakePrivateForIndexing();
    const int length = Length();
    start = NormaliseIndex(start);
    // Also covers a str without a record: its length is 0, so the record is not touched below.
    if (start >= length || count == 0 || count < -1) {
        return str();
    }
    // Compared with what remains instead of adding `start` and `count`, which could overflow.
    if (count == -1 || count > length - start) {
        count = length - start;
    }
    const int from = ResolveOffset(start);
    // Resolved after `from`, so the walk goes on from the position just cached and passes over the
    // extracted characters once.
    const int to = ResolveOffset(start + count);
    StrRecord* record =
        RecordFromBytes(m_record->text + from, static_cast<unsigned>(to - from), kMinCapacity);
    record->charCount.store(count, kRelaxed);
    return str(record);
}

const char* str::TextAt(int index)
{
    MakePrivateForIndexing();
    if (!m_record) {
        return nullptr;
    }
    // Index 0 skips the range test, so an empty text gives a pointer to its terminator rather than
    // null, and no characters need counting.
    if (index != 0) {
        index = NormaliseIndex(index);
        if (index >= Length()) {
            return nullptr;
        }
    }
    return m_record->text + ResolveOffset(index);
}

// Reads from the given character up to the first one that cannot belong to the number: "a12b" at
// index 1 gives 12. An index out of range gives 0, as does text without a number.
int str::ToInt(int index)
{
    const char* text = TextAt(index);
    return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

long str::ToLong(int index, int base)
{
    const char* text = TextAt(index);
    return text ? std::strtol(text, nullptr, base) : 0;
}

float str::ToFloat(int index)
{
    const char* text = TextAt(index);
    return text ? static_cast<float>(std::strtod(text, nullptr)) : 0.0f;
}

// ---------------------------------------------------------------------------
// Formatting and characters

str StrPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    str result = StrPrintfV(format, args);
    va_end(args);
    return result;
}

str StrPrintfV(const char* format, va_list args)
{
    char buffer[kPrintfBuffer];
    va_list again;
    // The first vsnprintf uses up `args`, so a second pass for a long text needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    str result;
    if (length >= 0 && static_cast<size_t>(length) < sizeof buffer) {
        result = str::Adopt(RecordFromText(buffer, static_cast<unsigned>(length)));
    } else if (length >= 0) {
        // The first pass returned the full length even though its output was cut, so the record
        // can be made to measure.
        StrRecord* record = str::NewRecord(static_cast<unsigned>(length) + 1);
        std::vsnprintf(record->text, static_cast<size_t>(length) + 1, format, again);
        record->byteLength.store(length, kRelaxed);
        result = str::Adopt(record);
    }
    va_end(again);
    return result;
}

// Returns the number of bytes written to `out`, at most four and without a terminator; 0 means the
// code point is rejected and nothing was written. 0xE9 becomes C3 A9: 0xE9 >> 6 is 3 and the low
// six bits are 0x29.
int EncodeUtf8(unsigned codePoint, char* out)
{
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        if (codePoint == 0xFFFE || codePoint == 0xFEFF || codePoint == 0xFFFF) {
            return 0;
        }
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    if (codePoint < 0x110000) {
        out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 4;
    }
    return 0;
}

unsigned DecodeUtf8(const char* bytes)
{
    // The sum below still contains the marker bits of each byte; these are their totals by length.
    // For two bytes that is 0xC0 * 64 + 0x80 = 0x3080, so C3 A9 gives 0x3169 - 0x3080 = 0xE9.
    static const unsigned kOffsets[] = {0, 0, 0x3080, 0xE2080, 0x3C82080};
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    const int length = LeadLength(lead);
    if (length == 1) {
        return lead < 0x80 ? lead : 0;
    }
    unsigned value = lead;
    for (int i = 1; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        // Also stops at a terminator inside a cut-off sequence, so no byte behind the end of the
        // text is read.
        if (!IsContinuation(byte)) {
            return 0;
        }
        value = value * 64 + byte;
    }
    return value - kOffsets[length];
}

// Code points beyond ASCII give 0 rather than themselves, so callers that want them kept must test
// the range first.
unsigned ToLowerAscii(unsigned codePoint)
{
    return codePoint < 128 ? ToLowerAsciiByte(codePoint) : 0;
}

bool IsDigitChar(unsigned codePoint)
{
    return codePoint >= '0' && codePoint <= '9';
}

} // namespace QL50

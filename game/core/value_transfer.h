#pragma once

#include "game/core/binary_stream.h"
#include "game/core/stored_enum_range.h"

#include "core/platform/str.h"

#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

// The encodings of the persistent value types, each one function used for
// both directions. Numbers and enumerations are 4 little-endian bytes, a bool
// one byte, a text its 4-byte length counting a closing NUL and then its
// bytes with that NUL, a pair its two halves, and a container its 4-byte
// count and then its elements (sets and maps in ascending key order).
//
// A record type of an owner is encoded by a TransferValue(BinaryStream&,
// Record&) of its own, beside the record in this namespace, listing its
// fields in their file order; ReadMinimum tells the container readers the
// fewest bytes one record can take, when that is more than one.
//
// Reading a damaged file never trusts a count or a length: a count that the
// bytes left cannot hold, or a text that runs past the end or lacks its NUL,
// fails the stream. A container keeps the elements read in full before the
// failure; the store then gives every value that was not read in full its
// default.
namespace zandor_interactive {

// The fewest bytes one encoded value of the type takes.
template <class T, class = void> struct ReadMinimum
{
    static constexpr uint64_t value = 1;
};
template <class T> struct ReadMinimum<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>>
{
    static constexpr uint64_t value = std::is_same_v<T, bool> ? 1 : 4;
};
template <> struct ReadMinimum<QL50::str>
{
    static constexpr uint64_t value = 5;
};
template <class A, class B> struct ReadMinimum<std::pair<A, B>>
{
    static constexpr uint64_t value = ReadMinimum<std::remove_const_t<A>>::value + ReadMinimum<B>::value;
};
template <class T> struct ReadMinimum<std::vector<T>>
{
    static constexpr uint64_t value = 4;
};
template <class T> struct ReadMinimum<std::list<T>>
{
    static constexpr uint64_t value = 4;
};
template <class T> struct ReadMinimum<std::set<T>>
{
    static constexpr uint64_t value = 4;
};
template <class K, class V> struct ReadMinimum<std::map<K, V>>
{
    static constexpr uint64_t value = 4;
};

// Moves one text.
void TransferString(BinaryStream& stream, QL50::str& text);

inline void TransferValue(BinaryStream& stream, QL50::str& text)
{
    TransferString(stream, text);
}

inline void TransferValue(BinaryStream& stream, bool& value)
{
    uint8_t byte = value ? 1 : 0;
    if (stream.Transfer(&byte, 1) == 1 && !stream.IsWriting())
        value = byte != 0;
}

// int, unsigned and float.
template <class T>
std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> TransferValue(BinaryStream& stream,
                                                                                    T& value)
{
    static_assert(sizeof(T) == 4, "persistent numbers are 4 bytes");
    // Read into a copy, so that a failed read leaves the value as it was.
    T copy = value;
    if (stream.Transfer(&copy, 4) == 4)
        value = copy;
}

template <class E, class = void> struct HasStoredEnumRange : std::false_type
{
};
template <class E>
struct HasStoredEnumRange<E, std::void_t<decltype(StoredEnumRange<E>::first)>> : std::true_type
{
};

// An enumeration with a declared range is checked against it on reading.
template <class E> std::enable_if_t<std::is_enum_v<E>> TransferValue(BinaryStream& stream, E& value)
{
    static_assert(sizeof(E) == 4, "persistent enumerations are 4 bytes");
    using Underlying = std::underlying_type_t<E>;
    int32_t raw = int32_t(static_cast<Underlying>(value));
    if (stream.Transfer(&raw, 4) != 4 || stream.IsWriting())
        return;
    if constexpr (HasStoredEnumRange<E>::value) {
        static_assert(std::is_same_v<Underlying, int32_t> || std::is_same_v<Underlying, uint32_t>,
                      "an enumeration read from files has a fixed 4-byte underlying type");
        if (raw < StoredEnumRange<E>::first || raw > StoredEnumRange<E>::last) {
            stream.Fail();
            return;
        }
    }
    value = static_cast<E>(static_cast<Underlying>(raw));
}

// Reads a whole number and damages the file when it lies outside the bounds;
// writing is a plain transfer.
template <class T> bool TransferBounded(BinaryStream& stream, T& value, int64_t low, int64_t high)
{
    TransferValue(stream, value);
    if (stream.IsWriting() || stream.HasFailed())
        return !stream.HasFailed();
    if (int64_t(value) < low || int64_t(value) > high) {
        stream.Fail();
        return false;
    }
    return true;
}

template <class A, class B> void TransferValue(BinaryStream& stream, std::pair<A, B>& value)
{
    TransferValue(stream, value.first);
    TransferValue(stream, value.second);
}

namespace transfer_detail {

// The count, written from the container or read and checked against what is
// left; false when reading cannot go on.
inline bool TransferCount(BinaryStream& stream, size_t size, uint32_t& count, uint64_t minimum)
{
    count = static_cast<uint32_t>(size);
    stream.Transfer(&count, 4);
    if (stream.IsWriting() || stream.HasFailed())
        return !stream.HasFailed();
    if (count > stream.BytesLeft() / minimum) {
        stream.Fail();
        return false;
    }
    return true;
}

template <class Sequence> void TransferSequence(BinaryStream& stream, Sequence& sequence)
{
    using T = typename Sequence::value_type;
    uint32_t count = 0;
    if (stream.IsWriting()) {
        TransferCount(stream, sequence.size(), count, 1);
        for (T& element : sequence)
            TransferValue(stream, element);
        return;
    }
    sequence.clear();
    if (!TransferCount(stream, 0, count, ReadMinimum<T>::value))
        return;
    if constexpr (std::is_same_v<Sequence, std::vector<T>>)
        sequence.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        T element{};
        TransferValue(stream, element);
        if (stream.HasFailed())
            return;
        sequence.push_back(std::move(element));
    }
}

} // namespace transfer_detail

template <class T> void TransferValue(BinaryStream& stream, std::vector<T>& values)
{
    transfer_detail::TransferSequence(stream, values);
}

template <class T> void TransferValue(BinaryStream& stream, std::list<T>& values)
{
    transfer_detail::TransferSequence(stream, values);
}

template <class T> void TransferValue(BinaryStream& stream, std::set<T>& values)
{
    uint32_t count = 0;
    if (stream.IsWriting()) {
        transfer_detail::TransferCount(stream, values.size(), count, 1);
        for (const T& element : values) {
            T copy = element;
            TransferValue(stream, copy);
        }
        return;
    }
    values.clear();
    if (!transfer_detail::TransferCount(stream, 0, count, ReadMinimum<T>::value))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        T element{};
        TransferValue(stream, element);
        if (stream.HasFailed())
            return;
        values.insert(std::move(element));
    }
}

template <class K, class V> void TransferValue(BinaryStream& stream, std::map<K, V>& values)
{
    uint32_t count = 0;
    if (stream.IsWriting()) {
        transfer_detail::TransferCount(stream, values.size(), count, 1);
        for (auto& entry : values) {
            // Keys are const in the map; writing does not change them.
            TransferValue(stream, const_cast<K&>(entry.first));
            TransferValue(stream, entry.second);
        }
        return;
    }
    values.clear();
    if (!transfer_detail::TransferCount(stream, 0, count, ReadMinimum<K>::value + ReadMinimum<V>::value))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        K key{};
        V value{};
        TransferValue(stream, key);
        TransferValue(stream, value);
        if (stream.HasFailed())
            return;
        // A later equal key replaces the earlier value.
        values[std::move(key)] = std::move(value);
    }
}

} // namespace zandor_interactive

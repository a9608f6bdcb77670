#pragma once

#include <cstdint>

namespace zandor_interactive {

// The values an enumeration kept in a save file may take, declared beside the
// enumeration as
//   template <> struct StoredEnumRange<E> { static constexpr int32_t first = ..., last = ...; };
// A value read outside them damages the file, so that no code ever sees an
// enumerator that does not exist. Persistent enumerations have a fixed 32-bit
// underlying type, so that their files keep 4 bytes per value.
template <class E> struct StoredEnumRange;

} // namespace zandor_interactive

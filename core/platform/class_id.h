#pragma once

namespace QL50 {

// A class identity: the address of a function that belongs to one class
// alone (its GetClassId, or for window classes their creation function), so
// no two classes can share one. The type-query operations (IsKindOf, IsClass)
// compare against it.
using TClassId = void (*)();

} // namespace QL50

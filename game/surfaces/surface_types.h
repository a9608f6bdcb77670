#pragma once

#include <cstdint>

namespace zandor_interactive {

// Where a surface stands between hidden and shown.
namespace ElementVisibility {
enum Visibility : int32_t
{
    kHidden = 0,
    kShown = 1,
    kAppearing = 2,
    kDisappearing = 3,
};
} // namespace ElementVisibility

// What one render call of a surface draws, as bits.
namespace RenderType {
enum Type : int32_t
{
    kSelf = 1,
    kOverSurface = 2,
    kUnderSurface = 4,
    kAll = 7,
};
} // namespace RenderType

} // namespace zandor_interactive

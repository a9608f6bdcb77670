#pragma once

#include <memory>

namespace QL50 {
class TTexture;
}

// Modified copies of a surface's rendered picture. The source is never
// changed. A source without pixels, or a copy the device refuses, gives the
// source back with a warning.
namespace zandor_interactive {

// The picture in shades of grey (BT.601 luma), alpha kept; when the copy
// cannot be locked, the plain copy.
std::shared_ptr<QL50::TTexture> MakeGrayscaleTexture(const std::shared_ptr<QL50::TTexture>& source);
// An exact copy of the pixels and the alpha flag.
std::shared_ptr<QL50::TTexture> MakeTextureCopy(const std::shared_ptr<QL50::TTexture>& source);

} // namespace zandor_interactive

#pragma once

#include "core/platform/str.h"

#include <functional>

namespace QL50 {

// What became of a link handed to the desktop, asked as often as wanted. The
// desktop's opener may run for as long as the browser it started does, so a
// pending link has not failed; it fails when the opener ends without opening
// it (no browser, or the browser refused).
enum class TLinkOutcome
{
    kPending,
    kOpened,
    kFailed,
};
using TLinkWatch = std::function<TLinkOutcome()>;

// TPlatform::OpenURL, watched: a link that is refused, or whose opener cannot
// be started, answers kFailed at once and is logged as OpenURL logs it. The
// opener is looked after on a thread of its own; the watch never waits for
// it. Letting go of the last copy of the watch ends an opener still running.
TLinkWatch OpenURLWatched(const str& url);

} // namespace QL50

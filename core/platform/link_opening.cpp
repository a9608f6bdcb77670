#include "core/platform/link_opening.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"

#include "host/os/open_url.h"

#include <memory>

namespace QL50 {

TLinkWatch OpenURLWatched(const str& url)
{
    const TLinkWatch failed = [] { return TLinkOutcome::kFailed; };
    if (!IsWebLink(url)) {
        LogLine(StrPrintf("OpenURL refused a link that is not http or https: %s", url.c_str()));
        return failed;
    }
    std::shared_ptr<const host::os::DesktopOpening> opening = host::os::OpenWithDesktopWatched(url.c_str());
    if (!opening) {
        LogLine(StrPrintf("OpenURL could not start the browser for %s", url.c_str()));
        return failed;
    }
    return [opening] {
        switch (opening->Get()) {
        case host::os::DesktopOpening::Outcome::kOpened:
            return TLinkOutcome::kOpened;
        case host::os::DesktopOpening::Outcome::kFailed:
            return TLinkOutcome::kFailed;
        case host::os::DesktopOpening::Outcome::kRunning:
            break;
        }
        return TLinkOutcome::kPending;
    };
}

} // namespace QL50

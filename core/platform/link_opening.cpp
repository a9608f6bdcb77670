/*
 * Hands web links to the desktop's opener, either with a plain yes or no or as a watch that can be
 * asked for the outcome later. Both ways pass the same check first and log their failures through
 * the same helpers.
 */
#include "core/platform/link_opening.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"

#include "host/os/open_url.h"

#include <memory>

namespace QL50 {

namespace {

// Whether the link may go to the desktop; a refusal is logged.
bool MayOpen(const str& url)
{
    if (IsWebLink(url))
        return true;
    LogLine(StrPrintf("OpenURL refused a link that is not http or https: %s", url.c_str()));
    return false;
}

void LogNotStarted(const str& url)
{
    LogLine(StrPrintf("OpenURL could not start the browser for %s", url.c_str()));
}

} // namespace

bool TPlatform::OpenURL(const str& url)
{
    if (!MayOpen(url))
        return false;
    if (host::os::OpenWithDesktop(url.c_str()))
        return true;
    LogNotStarted(url);
    return false;
}

TLinkWatch OpenURLWatched(const str& url)
{
    // Stands in wherever there is no opening to ask, so the caller gets a callable watch on every
    // path.
    const TLinkWatch failed = [] { return TLinkOutcome::kFailed; };
    if (!MayOpen(url))
        return failed;
    std::shared_ptr<const host::os::DesktopOpening> opening = host::os::DesktopOpening::Start(url.c_str());
    if (!opening) {
        LogNotStarted(url);
        return failed;
    }
    // Captured by value: each copy of the watch shares ownership and keeps the opening alive.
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

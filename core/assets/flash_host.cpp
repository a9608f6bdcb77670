#include "core/assets/flash_host.h"

#include "core/assets/simple_http.h"
#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/string_table.h"
#include "host/movie/movie.h"

#include <cstring>
#include <string>

namespace QL50 {
namespace {

const char kFlashPrefix[] = "FLASH_";

bool StartsWith(const str& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

} // namespace

TFlashHost::TFlashHost(const str& movieName) : m_movieName(movieName)
{
}

TFlashHost::~TFlashHost()
{
    Stop();
}

bool TFlashHost::Start(bool loop, bool withFlashVars, bool inlineMode)
{
    (void)inlineMode;
    if (!IsFlashInstalled()) {
        ReportNoPlayer();
        return false;
    }
    // A player would be found, checked for its version and handed the movie
    // here; host/movie offers none.
    m_started = LoadMovie(loop, withFlashVars);
    return m_started;
}

void TFlashHost::Stop()
{
    // Without a player nothing was put up, so nothing is taken down: above
    // all the screen is not repainted, which would show an empty frame in the
    // middle of the frame's update.
    m_started = false;
}

bool TFlashHost::IsPlaying()
{
    // The player's "Playing" property; without a player the query fails.
    return false;
}

void TFlashHost::SetVariable(const str& name, const str& value)
{
    CallMethod("SetVariable", {name, value}, nullptr);
}

str TFlashHost::GetVariable(const str& name)
{
    str value;
    if (!CallMethod("GetVariable", {name}, &value) || value == "undefined") {
        return str();
    }
    return value;
}

bool TFlashHost::LoadMovie(bool, bool withFlashVars)
{
    if (FindMovieFile().IsEmpty()) {
        return false;
    }
    if (withFlashVars) {
        BuildFlashVars();
    }
    // Setting "FlashVars", "Loop" and last "Movie" needs the player.
    return false;
}

str TFlashHost::BuildFlashVars()
{
    TPlatform* platform = TPlatform::Instance();
    StringTable* strings = platform != nullptr ? platform->GetStringTable() : nullptr;
    return strings != nullptr ? BuildFlashVars(*strings) : str();
}

str TFlashHost::BuildFlashVars(StringTable& strings)
{
    std::vector<str> labels;
    strings.CollectFlashLabels(labels);
    std::string vars;
    for (const str& label : labels) {
        const str value = UrlEncode(strings.GetString(label));
        const char* name =
            StartsWith(label, kFlashPrefix) ? label.c_str() + std::strlen(kFlashPrefix) : label.c_str();
        if (!vars.empty()) {
            vars += '&';
        }
        vars += name;
        vars += '=';
        vars += value.c_str();
    }
    return str(vars.c_str());
}

bool TFlashHost::IsFlashInstalled()
{
    // The movie host plays the screensaver's movies; the game does not
    // drive it yet, so for the game there is no player.
    return false;
}

int TFlashHost::GetFlashMajorVersion()
{
    return 0;
}

bool TFlashHost::CallMethod(const str&, const std::vector<str>& arguments, str*)
{
    // The player takes at most two arguments; without one every call fails.
    (void)arguments;
    return false;
}

str TFlashHost::FindMovieFile() const
{
    if (m_movieName.IsEmpty()) {
        return str();
    }
    // A name with a root of its own ("user:", "::" and the like) is a path
    // already.
    if (std::strchr(m_movieName.c_str(), ':') == nullptr) {
        const str underAssets = str("assets/") + m_movieName;
        if (FileExists(underAssets)) {
            return underAssets;
        }
    }
    return FileExists(m_movieName) ? m_movieName : str();
}

void TFlashHost::ReportNoPlayer() const
{
    const str path = FindMovieFile();
    if (path.IsEmpty()) {
        LogLine(Format("TFlashHost: the movie %s was not found", m_movieName));
        return;
    }
    std::string bytes(host::movie::kHeaderBytes, '\0');
    unsigned count = 0;
    if (std::unique_ptr<TFile> file = TFile::Create(path, kFileRead)) {
        count = file->Read(&bytes[0], unsigned(bytes.size()));
    }
    host::movie::Header header;
    std::string error;
    if (!host::movie::ReadHeader(bytes.data(), count, header, &error)) {
        LogLine(Format("TFlashHost: %s is not a movie: %s", path, str(error.c_str())));
        return;
    }
    if (header.hasFrameInfo) {
        LogLine(Format("TFlashHost: no movie player is available to play %s (version %d, %dx%d, %d frames)",
                       path, header.version, header.width, header.height, header.frameCount));
    } else {
        LogLine(
            Format("TFlashHost: no movie player is available to play %s (version %d)", path, header.version));
    }
}

} // namespace QL50

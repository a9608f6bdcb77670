#pragma once

#include "screensaver/ui/movie_player.h"

#include <cstdint>
#include <random>
#include <string>

// The windows shown without a usable player, and the check of the player's
// version by the detector movie.
namespace saver {

// The message panel of the black fallback run form.
constexpr int kFallbackPanelWidth = 313;
constexpr int kFallbackPanelHeight = 97;
// How often it jumps, in milliseconds.
constexpr int kFallbackJumpMilliseconds = 3000;

// Picks the panel's next place inside the form: top in [0, form height -
// panel height), left in [0, form width - panel width); 0 where the form is
// not larger than the panel.
class JumpingPanel
{
public:
    explicit JumpingPanel(uint32_t seed) : m_random(seed) {}
    MovieRect Jump(int formWidth, int formHeight);

private:
    std::mt19937 m_random;
};

// Whether input ends the fallback run form: a key, a left, right or middle
// button, or the pointer more than 5 pixels from where it started.
bool FallbackMotionEnds(int startX, int startY, int x, int y);
bool FallbackButtonEnds(int button);

// The major version in the detector movie's report, "WIN " followed by the
// version numbers separated by commas; a report that does not begin with a
// digit there gives 0.
int ReportedMajorVersion(const std::string& command);

// How long the detector waits for the movie's report, in milliseconds.
constexpr int kDetectorFailsafeMilliseconds = 5000;

// Waits for the detector movie's report, on a clock given in milliseconds.
class DetectorModel
{
public:
    explicit DetectorModel(int requiredVersion) : m_required(requiredVersion) {}

    void Start(int64_t now) { m_start = now; }
    // A command of the movie; true once the check is done.
    bool Command(const std::string& command);
    // True once the check is done: a silent movie counts as version 0.
    bool Tick(int64_t now);

    bool Done() const { return m_done; }
    int InstalledVersion() const { return m_installed; }
    // Whether the user is to be offered the download page.
    bool TooOld() const { return m_done && m_installed < m_required; }

private:
    int m_required;
    int64_t m_start = 0;
    bool m_done = false;
    int m_installed = 0;
};

} // namespace saver

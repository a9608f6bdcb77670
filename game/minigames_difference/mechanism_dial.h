#pragma once

#include <cstdint>

namespace zandor_interactive {

class MechanismScene;

// The castle's turning dial: the sum of the turns kept as a remainder of
// 360 that follows the sign of the sum, and the same angle from 0 to 359.
// A turn's end opens the secret waiting at its angle for the story stage.
class MechanismDial
{
public:
    void Reset() { m_angle = 0; }
    // Adds the step; the sum is taken in 64 bits before the remainder.
    void Turn(int32_t step);
    // -359 to 359.
    int32_t GetAngle() const { return m_angle; }
    // 0 to 359.
    int32_t GetNormalizedAngle() const { return m_angle < 0 ? m_angle + 360 : m_angle; }

    // The secrets found at the dial's resting angle: at stage 4001 only the
    // jewel board at 150; else the mini-game at 240 and the jewel board with
    // its switch at 150. Only waiting secrets (state 1) are found.
    void OpenSecrets(MechanismScene& scene) const;
    // At stage 4001 the jewel board alone, else both secrets found.
    static bool IsFinished(const MechanismScene& scene);

private:
    int32_t m_angle = 0;
};

} // namespace zandor_interactive

#pragma once

#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/zoomin_surface.h"

#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace zandor_interactive {

class ItemButton;
class VisualItemSet;

// The code lock: a close-up with ten digit buttons and five star lamps. Each
// press appends its digit and lights one more star; a full entry that is not
// the code stays lit until the next press starts a new one. The code opens
// the lock: "SecretContent" plays, the buttons go dead and the lock's item
// comes into the inventory.
//
// The result lives in the item's state only, so a lock made anew (a reload,
// or a surface dropped from the cache) reads it back each time it is shown:
// an item already given out shows the lock open and takes no input, and the
// code is never entered a second time to give the item out again.
class CodeSurface : public ButtonSurfaceTemplate<ZoominSurface>
{
public:
    // The code, as text, and the item it gives out.
    static constexpr const char* kAnswer = "64127";
    static constexpr const char* kRewardItem = "finamecardvic1";
    static constexpr const char* kOpenAnimation = "SecretContent";
    // A wrong code: its sound, and the guide that says where the code is.
    static constexpr const char* kWrongSound = "codelock_wrong";
    static constexpr const char* kWrongGuide = "CodeLockWrong";

    explicit CodeSurface(const QL50::str& root);
    ~CodeSurface() override;

    // Then the buttons and the stars, all off.
    void LoadConfig() override;
    // Then, with the item already given out, the lock shows open.
    void ResetStart() override;

    const QL50::str& GetEntered() const { return m_entered; }
    bool IsOpen() const { return m_open; }

private:
    void OnDigitButton(const std::shared_ptr<ItemButton>& button);
    void EnterDigit(const QL50::str& digit);
    void ShowEnteredStars();
    void OnCodeAccepted();
    void OnCodeRefused();
    void ShowOpen();
    void DisableButtons();

    const QL50::str m_answer;
    QL50::str m_entered;
    // Not owned: the item manager's.
    std::vector<VisualItemSet*> m_stars;
    bool m_open = false;
};

} // namespace zandor_interactive

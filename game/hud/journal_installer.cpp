#include "game/hud/journal_installer.h"

#include "game/core/journal_interface.h"
#include "game/core/session_hooks.h"
#include "game/hud/journal_manager.h"
#include "game/hud/journal_surface.h"
#include "game/surfaces/surface_factory.h"

namespace zandor_interactive {

namespace {

// The core reaches whichever journal manager the session has now: a debug
// reload makes a new one.
class JournalLink : public JournalInterface
{
public:
    void SetBackButtonScene(const QL50::str& scene) override
    {
        if (JournalManager* journal = GetJournalManager())
            journal->SetBackButtonScene(scene);
    }
    void SetBackButtonToActHub() override
    {
        if (JournalManager* journal = GetJournalManager())
            journal->SetBackButtonToActHub();
    }
    void SetPagesCharacter(int character) override
    {
        if (JournalManager* journal = GetJournalManager())
            journal->SetPagesCharacter(character);
    }
};

} // namespace

void InstallGameJournal()
{
    if (!IsSurfaceTypeRegistered("journal_surface"))
        RegisterSurfaceType("journal_surface",
                            [](const QL50::str& root) { return std::make_shared<JournalSurface>(root); });
    static JournalLink link;
    SetJournalInterface(&link);
    // Once per registry, so that a registry emptied for a test is filled
    // again.
    if (!IsSessionStepRegistered(kStepJournal))
        RegisterSessionHook(kStepJournal, {"journal", &JournalManager::Create, &DestroyJournalManager});
}

} // namespace zandor_interactive

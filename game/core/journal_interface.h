#pragma once

#include "core/platform/str.h"

#include <memory>

// What the game's core needs of the journal, which lives in a library above
// it. The HUD library installs the real one; until then nothing happens.
namespace zandor_interactive {

class JournalInterface
{
public:
    virtual ~JournalInterface() = default;

    // Opens the journal next at the scene's article, with the back button
    // entering that scene (when the name is not empty).
    virtual void SetBackButtonScene(const QL50::str&) {}
    // The back button leads to the current act's hub.
    virtual void SetBackButtonToActHub() {}
    // The character whose pages the journal opens at next.
    virtual void SetPagesCharacter(int) {}
    // Builds the journal afresh and shows again the article the journal
    // surface shows. Without a journal nothing happens, after a log line.
    virtual void ReloadJournal();
};

JournalInterface& GetJournalInterface();
// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the default back.
void SetJournalInterface(JournalInterface* journal);

} // namespace zandor_interactive

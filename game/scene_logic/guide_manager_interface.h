#pragma once

#include "core/platform/str.h"

#include <functional>
#include <memory>

namespace zandor_interactive {

class Balloon;
class LogicalItem;
class SurfaceContainer;

// What the game window and the scene logic need of the guide manager (the
// tutorials and hints), which lives in the HUD library above. The HUD's
// installer registers a creator; until then the game window gets this null
// manager, which shows no guide.
class GuideManagerInterface
{
public:
    // The trigger kinds the game window fires by name.
    static constexpr int kRelativeTimeTrigger = 7;
    static constexpr int kNameTrigger = 9;

    virtual ~GuideManagerInterface() = default;

    // The 10 ms step.
    virtual void Update() {}
    // Reads the guides of the folder's "tooltips.lua".
    virtual void LoadGuides(const QL50::str& folder) { (void)folder; }
    // The parameter the next triggers compare against.
    virtual void SetTriggerParameter(const QL50::str& parameter) { (void)parameter; }
    virtual void FireTrigger(int kind) { (void)kind; }
    // Finishes the active entries of the type; 0 finishes all.
    virtual void FinishEntries(int type) { (void)type; }
    // The player clicked the balloon away.
    virtual void OnBalloonClosed(std::shared_ptr<Balloon> balloon) { (void)balloon; }

    // The scene sequence's events.
    virtual void OnMisplaced(LogicalItem* item, LogicalItem* target)
    {
        (void)item;
        (void)target;
    }
    virtual void OnLogicalItem(LogicalItem* item) { (void)item; }
    virtual void OnPlacementClicked(LogicalItem* item) { (void)item; }
    virtual void OnClickableClicked(QL50::str name) { (void)name; }
};

using GuideManagerCreator = std::function<std::unique_ptr<GuideManagerInterface>(SurfaceContainer&)>;

// Registers the maker of the real manager; an empty one puts the null one
// back.
void SetGuideManagerCreator(GuideManagerCreator creator);
// A guide manager for the container; the null one without a creator.
std::unique_ptr<GuideManagerInterface> CreateGuideManager(SurfaceContainer& container);

} // namespace zandor_interactive

#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace zandor_interactive {

class BasicSurface;
class LogicalItem;
class LogicalItemComponent;
class DialogueSurface;
class DialogueSurfaceContent;
class MotionManager;
class ParticlesEffect;
class PuzzleLogicalSequence;
class SceneHud;
class VisualItemSet;
class VisualItemSurface;
struct DelayedCallPlace;
class GeneralSubscriber;
using Event = std::list<std::shared_ptr<GeneralSubscriber>>;

// The scene Lua functions. Every function of the table is published as a
// Lua global whose closure names its table entry; the entry reaches the
// live sequence through one handle that teardown clears, so a copy of a
// function kept by a script after the game window went does nothing.
//
// Functions whose behaviour is not part of the game yet answer their
// neutral value (nothing, false, 0 or "") and say once that they are not
// available.
class ScriptHelper
{
public:
    // Publishes "SpawnParticles", for the global scene script's top level.
    explicit ScriptHelper(PuzzleLogicalSequence* sequence);
    ~ScriptHelper();

    ScriptHelper(const ScriptHelper&) = delete;
    ScriptHelper& operator=(const ScriptHelper&) = delete;

    // Every other function of the table.
    void RegisterSceneFunctions();
    // Every function this helper published becomes nil.
    void ClearSceneFunctions();

    // The item of that name in the current block; unless silent, a warning
    // when there is none.
    LogicalItem* FindLogicalItem(const QL50::str& name, bool silent) const;

    // "GetLOState": 0 when there is no such item.
    unsigned GetLOState(QL50::str name);
    // "SetLOState": the item's SetState with notification; nothing when
    // there is no such item.
    void SetLOState(QL50::str name, unsigned state);
    // Item script slots: three of each; another index warns, writes
    // nothing and reads 0.
    void SetItemInt(QL50::str name, unsigned index, unsigned value);
    void SetItemFloat(QL50::str name, unsigned index, double value);
    unsigned GetItemInt(QL50::str name, unsigned index);

    // The input flags of the item's current state record.
    void RegisterForClicks(QL50::str name);
    void UnRegisterForClicks(QL50::str name);
    void RegisterForMO(QL50::str name);
    void UnRegisterForMO(QL50::str name);

    // Scenes and zoom-ins. Entering an unknown area is fatal "Trying to
    // enter nonexistent Scene LO %s".
    void EnterZoomin(QL50::str name);
    void EnterArea(QL50::str name);
    void CloseZoomin();
    void DelayCloseZoomin(unsigned delay);
    void DeactivateZoominWhenOnTop();
    void Precache(QL50::str name);
    void PrecacheAndSwitchTo(QL50::str name);
    void LeaveBackFrom(QL50::str name);
    void DelayedLeaveBackFrom(QL50::str name);
    void LeaveBackFromHo(QL50::str name);
    bool InScene(QL50::str name);
    bool ZoominActive(QL50::str name);
    void WriteRequest(QL50::str text);

    // Lua to run later on a screen's motions: the named surface, else the
    // zoom-in on top, else the current scene. The code must be one call.
    void QueueDelayedLuaCall(QL50::str code, unsigned delay, QL50::str surface, unsigned priority,
                             QL50::str name);
    void DelayedLuaCall(QL50::str code, unsigned delay);
    void PriorityDelayedLuaCall(QL50::str code, unsigned delay, unsigned priority);
    void DelayedSurfaceLuaCall(QL50::str code, unsigned delay, QL50::str surface);
    void DelayedParametricLuaCall(QL50::str function, QL50::str parameter, unsigned delay, QL50::str surface);
    void DelayedImportantParametricLuaCall(QL50::str function, QL50::str parameter, unsigned delay,
                                           QL50::str surface);
    void DelayedNotify(QL50::str name);
    void DelayShowGuide(QL50::str name, unsigned delay, QL50::str surface);
    // Guides and tooltips: only once the screen the player is on has been
    // switched in.
    void ShowGuide(QL50::str name);
    void ShowTooltipAt(float x, float y, QL50::str guide);
    // The named hidden object takes clicks or not.
    void SetPickable(QL50::str name, bool pickable);
    // While set, every click on a hidden object is refused.
    void SetMisplacedBlocking(bool blocking);
    // The inventory items the open scene's spots wait for, at once.
    void GimmeInventory();
    // The area's next visit deals a new object list.
    void RoundEnded(QL50::str area);
    // The "cannot continue" page on the dialogue surface.
    void ControllerBlockedDialog();
    void DelayHandleAnimation(QL50::str name, QL50::str command, unsigned delay);
    void DelaySetLOState(QL50::str name, unsigned state, unsigned delay);

    // Items notified, clicked and flagged by name; unknown names do nothing.
    void Notify(QL50::str name);
    void ClickOnLo(QL50::str name);
    void SetInteresting(QL50::str name, bool interesting);
    void SetTutorial(QL50::str name, bool tutorial);
    void SetPlacable(QL50::str name, bool placable);
    // A dummy item steps through its ten states.
    void RotateState(QL50::str name);
    // Debugging: the findable objects tinted green, or plain again.
    void ToggleActiveItems();

    // The HUD; without one, nothing happens and the answers are false.
    void ShowHudEntry(QL50::str name);
    bool GetHudVisibility();
    void SetHudVisibility(bool visible);
    void SetAdvHudStayDuration(int duration);
    void PauseCounter(bool paused);

    // Sets looked up by surface slot (1 scene, 2 HUD, 3 zoom-in), by surface
    // name, or on the top surface; null, after a warning, when missing.
    VisualItemSet* FindSet(unsigned surfaceType, const QL50::str& name) const;
    VisualItemSet* FindTopSurfaceSet(const QL50::str& name) const;
    VisualItemSet* FindSetOnSurface(const QL50::str& name, const QL50::str& surface) const;
    // Where the set's picture or text shows; the screen's centre otherwise.
    QL50::TVec2 GetSetCenter(unsigned surfaceType, const QL50::str& name) const;
    // The top surface's set stops moving where it is; null when it has no
    // first item with a picture or text.
    VisualItemSet* FreezeSetMovement(const QL50::str& name);

    void SetVSEnabled(QL50::str set, unsigned surfaceType, unsigned enabled);
    unsigned GetVSState(QL50::str set, unsigned surfaceType);
    void SetVisualItemSetEnabled(QL50::str set, QL50::str surface, unsigned enabled);
    bool IsVisualItemSetEnabled(QL50::str set, QL50::str surface);
    void DelaySetVisualItemSetEnabled(QL50::str set, QL50::str surface, unsigned enabled, unsigned delay);
    void DelayedEnableIfNotEnabled(QL50::str set, QL50::str surface, unsigned enabled, unsigned delay);
    void ShiftVS(QL50::str set, unsigned surfaceType, int dx, int dy);
    void ChangeXYPosition(QL50::str set, int x, int y, unsigned surfaceType);
    void SetVSScale(QL50::str set, unsigned surfaceType, float sx, float sy);
    void SetClippingRectangle(QL50::str set, unsigned surfaceType, unsigned left, unsigned top,
                              unsigned right, unsigned bottom);
    bool IsPointOnItem(QL50::str set, unsigned surfaceType, unsigned x, unsigned y);
    bool IsItemOverItem(QL50::str set, QL50::str other);
    unsigned GetCenterX(QL50::str set, unsigned surfaceType);
    unsigned GetCenterY(QL50::str set, unsigned surfaceType);
    bool OnActiveSurface(QL50::str set);
    void SyncVS(QL50::str set, QL50::str target, unsigned surfaceType);
    void CreateUniqueMovementTo(QL50::str set, unsigned x, unsigned y, unsigned duration);
    void SetVSTintColor(QL50::str set, unsigned surfaceType, float r, float g, float b, float a);
    void SetVSText(QL50::str set, unsigned surfaceType, QL50::str text);
    void StartParticleGeneration(QL50::str set, unsigned surfaceType);
    void StopParticleGeneration(QL50::str set, unsigned surfaceType);

    // The mouse.
    bool IsMouseHeld();
    unsigned GetMousePositionX();
    unsigned GetMousePositionY();
    unsigned GetMouseHoldingTime();
    void ChangeCursor(QL50::str name);
    QL50::str CurrentCursor();

    // Particles on a surface slot's effect list, made only while the screen
    // is ready; empty when none was made.
    std::shared_ptr<ParticlesEffect> SpawnParticlesEffect(float x, float y, unsigned surfaceType,
                                                          const QL50::str& script, unsigned duration,
                                                          unsigned stay, bool front);
    void SpawnParticles(float x, float y, unsigned surfaceType, QL50::str script, unsigned duration,
                        unsigned stay);
    // The effect at (512, 307) of the scene slot after the delay.
    void DelaySpawnParticles(const QL50::str& script, unsigned duration, unsigned stay, unsigned delay,
                             const QL50::str& surface);
    void SpawnParticlesOn(QL50::str set, unsigned surfaceType, QL50::str script, unsigned duration,
                          unsigned stay);
    void TransferParticles(QL50::str set, unsigned duration, unsigned flightTime, unsigned surfaceType,
                           QL50::str target, unsigned targetSurfaceType);
    void FlashBang(unsigned duration);
    void DebrisShake();

    // Named animations of the animation manager.
    void HandleAnimation(QL50::str name, QL50::str command);
    void HandleAnimationSeek(QL50::str name, QL50::str key);
    // 3 paused, 1 running, 2 finished, else 0.
    unsigned GetAnimState(QL50::str name);
    void SetAnimationSpeed(QL50::str name, float speed);
    void PatternHalfAnimShow(QL50::str name);
    void PatternHalfAnimHide(QL50::str name);

    // Sound and music.
    void StopAmbientMusic();
    void MuteLoopedSound(QL50::str name);
    void SetMusicPackage(QL50::str name);

    // Counters of the game state; the HUD shows them when there is one.
    void CoinAdded();
    void JewelAdded();
    void SpecialAdded();
    void AddToJewels(unsigned count);

    // Utilities.
    QL50::str Localize(QL50::str key, QL50::str a, QL50::str b, QL50::str c);
    bool IsCheating();
    int GetRandomIntFromRange(int low, int high);
    void ShowMinigameDescribtion(QL50::str name);
    unsigned GetActualTime();
    void SwitchToAdvZoomin(QL50::str name);
    void StartScrollingPuzzle();
    void ResetParalax();
    void ShowGoParticle();
    void ToogleDebugDraw();
    void ToogleIgnorePauseWindow();

    // A click on a row of the museum box's index cards.
    void IndexCardClicked(QL50::str row);

    // Area queries; unknown names and items that are no areas answer false
    // or are left alone.
    bool IsHOScreenCompleted(QL50::str name);
    bool HoSceneEmpty(QL50::str name);
    void SetSceneParameter(QL50::str name, QL50::str value);
    // The item takes its next recorded state.
    void LevelItem(QL50::str name);
    bool IsAnythingAttachedOnMouse();
    void DoClearMovements(QL50::str set);
    void SpawnPlacementsParticles();
    // The top surface's motions, when it is a visual-item surface.
    void SaveMotionsOnActivatedSurface();
    void LoadMotionsIntoActivatedSurface();
    // a mod b; 0, with a warning, for b = 0.
    unsigned Modulo(unsigned a, unsigned b);
    int Condition(bool flag);
    // Debugging hooks.
    void RaiseTextureRegenerate();
    void SetTestingWallpaper();
    void SetTestingScreensaver();
    void PreviewTestingScreensaver();
    void ExitNoSwitchToRunningState();
    void DumpJournalCurrentArticleName();
    // Characters 0 to 2; others are refused with a warning.
    void DebugSwitchToCharacterJournal(unsigned character);
    void DebugReloadJournal();
    void DebugGameFinishedReset();
    // Info dialogues on the window's dialogue surface; nothing while the
    // block sets itself up.
    void ShowMessageBox(QL50::str caption, QL50::str text, QL50::str icon, QL50::str voiceOver);
    // The texts of the labels "<name>_title" and "<name>_content", with the
    // name as the voice-over.
    void ShowDialogue(QL50::str name, QL50::str icon);
    // As ShowDialogue; the code runs once the dialogue has gone. Calls
    // before the close replace the code and keep one subscription.
    void ShowDialogueWithCallback(QL50::str name, QL50::str icon, QL50::str code);
    void OnDialogueClosed();
    void ShowChapterTallyDialogue();
    void ShowPremiumMenu();
    // (completed pieces, all pieces) of the current episode's jewel-board
    // shard; (0, 0) without a controller or shard.
    std::pair<unsigned, unsigned> GetJBShardCounts() const;
    // Cheat: the shard enters the inventory as if all its pieces were found.
    void MakeCurrentJBShardControllerEnabled();

    // The periodic highlight of interesting places on the shown gameplay
    // surface.
    void ShowInterestingPlaces(uint32_t mode);
    // The item's highlight sparkles vanish at once, those in flight too,
    // wherever they are drawn.
    void StopInterestingPlace(const QL50::str& item);

    PuzzleLogicalSequence* GetSequence() const { return m_sequence; }

    bool mouseHeld = false;
    unsigned mouseHoldStart = 0;
    QL50::str dialogueCallback;

private:
    DelayedCallPlace GetDelayedCallPlace() const;
    // The window's dialogue surface; null without one.
    std::shared_ptr<DialogueSurface> FindDialogueSurface() const;
    // The content on the dialogue surface, which becomes active; false when
    // there is no content or no surface.
    bool ShowOnDialogueSurface(std::shared_ptr<DialogueSurfaceContent> content);
    // The finish event of the dialogue surface's current disappear
    // transition; null without one.
    Event* FindDialogueClosedEvent() const;
    // The top surface's motion manager; null, after a warning naming the
    // function, when the top surface is missing or no visual-item surface.
    MotionManager* FindTopSurfaceMotions(const char* function) const;
    LogicalItemComponent* FindRegistrationRecord(const QL50::str& name) const;
    LogicalItem* FindAreaToEnter(const QL50::str& name) const;
    // The surface of the container slot as visual-item surface; a container
    // without the slot is fatal.
    VisualItemSurface* GetSlotSurface(unsigned surfaceType) const;
    // The HUD of the window; null without one.
    SceneHud* FindHud() const;
    // The scene slot's surface when it is the scrolling puzzle.
    std::shared_ptr<BasicSurface> FindScrollingPuzzle() const;

    PuzzleLogicalSequence* m_sequence;
    bool m_sceneFunctionsPublished = false;
    // The highlight sparkles still running, each tagged with its item's
    // name; their surfaces own them.
    std::vector<std::weak_ptr<ParticlesEffect>> m_sparkles;
    // Lives as long as the helper; subscriptions that outlive it see it gone.
    std::shared_ptr<const void> m_alive = std::make_shared<int>(0);
};

// Which scene functions exist, in table order.
enum class SceneFunctionStage
{
    Sequence, // "DuringInit", with the sequence
    Helper,   // "SpawnParticles", with the helper
    Scene,    // the rest, when the sequence starts
};

// The names of the table at the stage; all names when stage is not given.
std::vector<const char*> GetSceneFunctionNames();
std::vector<const char*> GetSceneFunctionNames(SceneFunctionStage stage);
// The names of the table whose behaviour is missing, which answer neutrally.
std::vector<const char*> GetUnavailableSceneFunctionNames();

// Publishing and withdrawal of one stage's functions; the handle names the
// sequence they act on (null: they do nothing).
void PublishSceneFunctions(SceneFunctionStage stage);
void WithdrawSceneFunctions(SceneFunctionStage stage);
void SetSceneFunctionTarget(PuzzleLogicalSequence* sequence);
PuzzleLogicalSequence* GetSceneFunctionTarget();

} // namespace zandor_interactive

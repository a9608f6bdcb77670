// The scene functions of particles, flashes and shakes, named animations,
// sound and music, the cursor, the game's counters and a few utilities.
#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/delayed_lua_calls.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_scene_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_cursor.h"
#include "game/scene_logic/scene_hud.h"
#include "game/scene_logic/sound_area_table.h"

#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/particles_effect.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/statistics_manager.h"
#include "game/effects/black_out.h"
#include "game/effects/item_picks.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/platform.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Puts particles, flashes and shakes on visual item surfaces, drives named animations and sounds,
// and raises the game's counters. A particle function finds its surface by slot or takes the
// container's top one, builds the effect with MakeParticles and hands it over through AddEffect.
// ShowInterestingPlaces also tags its effects and lists them in m_sparkles, where
// StopInterestingPlace finds them again. Many functions return at once while the sequence is in
// its init phase, so scripts run then leave no effects behind. The counter functions change the
// store first and refresh the HUD last. The code relies on m_sequence being set.
constexpr int kTutorialMode = 4002;
constexpr int kGateMode = 3501;
constexpr unsigned kMaxJewels = 999;
constexpr int kStatisticsJewel = 2;
constexpr int kStatisticsCoin = 4;
constexpr uint32_t kInterestingDuration = 2000;
constexpr uint32_t kInterestingStay = 3000;
// Where "TransferParticles" flies when the target set is not there.
constexpr int kTransferFallbackX = 896;
constexpr int kTransferFallbackY = 142;
const TVec2 kShake(1.0f, 1.0f);

// The fixed look of every particle effect a scene function makes.
std::shared_ptr<ParticlesEffect> MakeParticles(const str& script, const TVec2& at, uint32_t duration,
                                               uint32_t stay)
{
    // Both position arguments get this same point, with a depth of 0.
    const TVec3 point(at.x, at.y, 0.0f);
    return CreateParticlesEffect(script, point, point, duration, stay, false, str(), 1.0f, 25,
                                 TColor(1.0f, 1.0f, 1.0f, 1.0f));
}

// Drops the effect quietly when the surface has no effect list or the effect is null, so callers
// need not test for either.
void AddEffect(VisualItemSurface& surface, const std::shared_ptr<ZdEffect>& effect, bool front = false)
{
    EffectList* effects = surface.GetEffectList();
    if (effects == nullptr || !effect)
        return;
    if (front)
        effects->AddEffectFront(effect);
    else
        effects->AddEffect(effect);
}

// The mode decides first, and within the gate mode one set, matched by its exact name, has a
// script of its own. Mode 4002 gives the tutorial particles; a mode that matches neither constant,
// such as 5, falls through to the general script.
const char* InterestingScript(int mode, const VisualItemSet& set)
{
    if (mode == kGateMode)
        return set.GetName() == "treasury_room_rg_controller3" ? "particles/interesting_zoomin2.lua"
                                                               : "particles/interesting_zoomin.lua";
    if (mode == kTutorialMode)
        return "particles/tutorial_particle.lua";
    return "particles/interesting_place.lua";
}

void PlayAward()
{
    PlaySoundFromDatabase("jb_gold_awarded", 1.0f, false, 0, 0);
}

// Counts go to the statistics of the current act, apart from the totals in the game state store.
void CountInStatistics(int kind)
{
    if (StatisticsManager* statistics = GetStatisticsManager())
        statistics->GetCurrentActStatistics().AddItemCount(kind);
}

} // namespace

SceneHud* ScriptHelper::FindHud() const
{
    SurfaceContainer* container = m_sequence->GetContainer();
    return container != nullptr ? FindSceneHud(*container, true) : nullptr;
}

// Null covers three cases: no container, nothing in the slot, or a surface of another class. The
// shared pointer is a temporary, so the raw pointer is meant for use within the calling function
// only.
VisualItemSurface* ScriptHelper::GetSlotSurface(unsigned surfaceType) const
{
    SurfaceContainer* container = m_sequence->GetContainer();
    if (container == nullptr)
        return nullptr;
    return dynamic_cast<VisualItemSurface*>(container->GetSurfaceByType(int32_t(surfaceType), false).get());
}

// Hands the effect back so that a caller can keep hold of it. Null means that the scene was not
// ready, the script name was empty or the slot had no fitting surface. A result that is not null
// says the effect was made, not that the surface had a list to take it.
std::shared_ptr<ParticlesEffect> ScriptHelper::SpawnParticlesEffect(float x, float y, unsigned surfaceType,
                                                                    const str& script, unsigned duration,
                                                                    unsigned stay, bool front)
{
    if (m_sequence->DuringInit() || !m_sequence->IsSceneReady())
        return nullptr;
    if (script.IsEmpty()) {
        LogWarning("SCRIPT", Format("Empty particle name %s", script));
        return nullptr;
    }
    VisualItemSurface* surface = GetSlotSurface(surfaceType);
    if (surface == nullptr)
        return nullptr;
    std::shared_ptr<ParticlesEffect> effect = MakeParticles(script, TVec2(x, y), duration, stay);
    AddEffect(*surface, effect, front);
    return effect;
}

void ScriptHelper::SpawnParticles(float x, float y, unsigned surfaceType, str script, unsigned duration,
                                  unsigned stay)
{
    SpawnParticlesEffect(x, y, surfaceType, script, duration, stay, false);
}

// Nothing is spawned here. The request is written out as the text of a Lua call and queued with
// its delay, so the effect is not there yet when this returns.
void ScriptHelper::DelaySpawnParticles(const str& script, unsigned duration, unsigned stay, unsigned delay,
                                       const str& surface)
{
    QueueDelayedLuaCall(FormatSpawnMessageParticlesCall(script, duration, stay), delay, surface,
                        kDelayedCallPriority, str());
}

// Takes its position from the centre of a set instead of from coordinates, so the set must exist
// on the chosen surface.
void ScriptHelper::SpawnParticlesOn(str set, unsigned surfaceType, str script, unsigned duration,
                                    unsigned stay)
{
    if (m_sequence->DuringInit() || !m_sequence->IsSceneReady())
        return;
    if (script.IsEmpty()) {
        LogWarning("SCRIPT", Format("Empty particle name %s", script));
        return;
    }
    VisualItemSurface* surface = nullptr;
    // Slot number 0 stands for whichever surface is on top at the moment; other numbers name a
    // slot.
    if (surfaceType == 0) {
        SurfaceContainer* container = m_sequence->GetContainer();
        if (container != nullptr)
            surface = dynamic_cast<VisualItemSurface*>(container->GetTopSurface().get());
    } else {
        surface = GetSlotSurface(surfaceType);
    }
    if (surface == nullptr || surface->GetItemManager() == nullptr)
        return;
    const VisualItemSet* found = surface->GetItemManager()->GetSet(set, true);
    if (found == nullptr) {
        LogWarning("SCRIPT", Format("Set NOT found %s", set));
        return;
    }
    AddEffect(*surface, MakeParticles(script, found->GetCenter(), duration, stay));
}

// The two ends are treated differently: without the source set nothing flies, while a missing
// target surface, item manager or set only sends the flight to the fallback point.
void ScriptHelper::TransferParticles(str set, unsigned duration, unsigned flightTime, unsigned surfaceType,
                                     str target, unsigned targetSurfaceType)
{
    if (m_sequence->DuringInit() || !m_sequence->IsSceneReady())
        return;
    VisualItemSurface* source = GetSlotSurface(surfaceType);
    if (source == nullptr || source->GetItemManager() == nullptr)
        return;
    const VisualItemSet* found = source->GetItemManager()->GetSet(set, true);
    if (found == nullptr)
        return;
    int x = kTransferFallbackX;
    int y = kTransferFallbackY;
    VisualItemSurface* destination = GetSlotSurface(targetSurfaceType);
    const VisualItemSet* aim = destination != nullptr && destination->GetItemManager() != nullptr
                                   ? destination->GetItemManager()->GetSet(target, true)
                                   : nullptr;
    if (aim != nullptr) {
        const TVec2 centre = aim->GetCenter();
        // Truncation goes towards zero, so a centre at 412.9 becomes 412 and one at -3.7 becomes
        // -3.
        x = int(std::trunc(centre.x));
        y = int(std::trunc(centre.y));
    }
    // The effect belongs to the source surface, even when the aim was found on another one.
    AddEffect(*source, std::make_shared<SimplePick>(*found, duration, flightTime, str(), false, x, y));
}

// Flash, shake and thunder go together: if the top surface is not a visual item surface, the sound
// is not played either.
void ScriptHelper::FlashBang(unsigned duration)
{
    SurfaceContainer* container = m_sequence->GetContainer();
    const std::shared_ptr<BasicSurface> top = container != nullptr ? container->GetTopSurface() : nullptr;
    auto* surface = top && top->IsOfKind(SurfaceKind::kVisualItem)
                        ? dynamic_cast<VisualItemSurface*>(top.get())
                        : nullptr;
    if (surface == nullptr)
        return;
    AddEffect(*surface, std::make_shared<FlashEffect>(duration, str()));
    surface->AddShake(kShake);
    PlaySoundFromDatabase("thunder", 1.0f, false, 0, 0);
}

void ScriptHelper::DebrisShake()
{
    SurfaceContainer* container = m_sequence->GetContainer();
    const std::shared_ptr<BasicSurface> top = container != nullptr ? container->GetTopSurface() : nullptr;
    if (top && top->IsOfKind(SurfaceKind::kVisualItem))
        if (auto* surface = dynamic_cast<VisualItemSurface*>(top.get()))
            surface->AddShake(kShake);
}

// Marks what the open area reports as interesting for the given mode. The mode is used twice,
// first to choose the targets and then to choose the particle script.
void ScriptHelper::ShowInterestingPlaces(uint32_t mode)
{
    if (m_sequence->DuringInit())
        return;
    SurfaceContainer* container = m_sequence->GetContainer();
    const std::shared_ptr<BasicSurface> top = container != nullptr ? container->GetTopSurface() : nullptr;
    if (!top) {
        LogWarning("SCRIPT", "Could not get activated surface");
        return;
    }
    // The main menu is ruled out separately because a surface may answer to both kinds. This exit
    // is silent, unlike a missing top surface.
    if (!top->IsOfKind(SurfaceKind::kGameplay) || top->IsOfKind(SurfaceKind::kMainMenu))
        return;
    auto* surface = dynamic_cast<VisualItemSurface*>(top.get());
    if (surface == nullptr) {
        LogWarning("SCRIPT", "Could the surface is not visual item surface");
        return;
    }
    PuzzleLogicalBlock* block = m_sequence->GetCurrentBlock();
    if (block == nullptr)
        return;
    // An open zoom-in comes before the scene, so the scene's own targets get no sparkles while it
    // is open.
    LogicalAreaItem* area =
        block->GetOpenZoomin() != nullptr ? block->GetOpenZoomin() : block->GetOpenScene();
    if (area == nullptr)
        return;
    std::vector<std::pair<const LogicalItem*, VisualItemSet*>> targets;
    area->FindInterestingTargets(int(mode), targets);
    if (targets.empty())
        return;
    // Entries whose effect has gone are cleared before new ones are added; otherwise the list
    // would grow with each call. A call that finds no targets returns earlier and leaves the list
    // as it was.
    m_sparkles.erase(std::remove_if(m_sparkles.begin(), m_sparkles.end(),
                                    [](const std::weak_ptr<ParticlesEffect>& e) { return e.expired(); }),
                     m_sparkles.end());
    for (const auto& [item, set] : targets) {
        std::shared_ptr<ParticlesEffect> sparkles = MakeParticles(
            InterestingScript(int(mode), *set), set->GetCenter(), kInterestingDuration, kInterestingStay);
        // The tag is the item's name, not the set's, and must match what StopInterestingPlace is
        // given.
        sparkles->SetTag(item->GetName());
        AddEffect(*surface, sparkles);
        // The list holds weak pointers and does not keep an effect alive. If the surface had no
        // effect list to take it, this entry expires as soon as the loop moves on.
        m_sparkles.push_back(sparkles);
    }
}

// Finishes every live effect with this item's tag, since repeated calls to ShowInterestingPlaces
// can leave several. Entries stay in the list until a later call there clears the expired ones.
void ScriptHelper::StopInterestingPlace(const str& item)
{
    // Sparkles left to play out would still invite the player for seconds
    // to a place that has nothing more to offer, even after a puzzle in
    // between: the surface under a puzzle keeps its effects until it shows.
    for (const std::weak_ptr<ParticlesEffect>& listed : m_sparkles)
        if (std::shared_ptr<ParticlesEffect> sparkles = listed.lock())
            if (sparkles->GetTag() == item)
                sparkles->Finish();
}

// A name that belongs to a keyed animation is handled through its sequencer here. For other names
// the command goes unchanged to the animation manager, without the cheating test below.
void ScriptHelper::HandleAnimation(str name, str command)
{
    if (name.IsEmpty() || m_sequence->DuringInit())
        return;
    AnimationManager* animations = GetAnimationManager();
    if (animations == nullptr)
        return;
    const std::shared_ptr<KeyedAnimation> animation = animations->GetAnimation(name, true);
    if (!animation) {
        animations->ApplyCommand(name, command);
        return;
    }
    // While cheating, an animation whose keys have side effects is left alone whatever the
    // command, even a pause.
    if (m_sequence->cheating && animation->HasSideEffectKeys())
        return;
    const std::shared_ptr<Sequencer> sequencer = animation->GetSequencer();
    if (!sequencer)
        return;
    if (command == "resume") {
        sequencer->Resume();
    } else if (command == "pause") {
        sequencer->Pause();
    } else if (command == "rewind") {
        // Positions are fractions, with 0 as the start and 1 as the end. This command asks only
        // for the move; "rewindandpause" also pauses.
        sequencer->Seek(0.0f);
    } else if (command == "rewindandpause") {
        sequencer->Seek(0.0f);
        sequencer->Pause();
    } else if (command == "forwardandpause") {
        sequencer->Seek(1.0f);
        sequencer->Pause();
    } else if (command == "restart") {
        sequencer->Restart();
    }
    // Reached after an unknown command too, which then changes nothing on the sequencer but still
    // updates the animation.
    animation->Update(true);
}

void ScriptHelper::HandleAnimationSeek(str name, str key)
{
    if (name.IsEmpty() || m_sequence->DuringInit())
        return;
    AnimationManager* animations = GetAnimationManager();
    const std::shared_ptr<KeyedAnimation> animation =
        animations != nullptr ? animations->GetAnimation(name, true) : nullptr;
    if (!animation)
        return;
    animation->SeekToKey(key);
    animation->Update(true);
}

// Answers 1 for running, 2 for at the end and 3 for paused. A 0 covers the rest: an empty or
// unknown name, no sequencer, or one in none of these states.
unsigned ScriptHelper::GetAnimState(str name)
{
    AnimationManager* animations = GetAnimationManager();
    if (name.IsEmpty() || animations == nullptr)
        return 0;
    const std::shared_ptr<KeyedAnimation> animation = animations->GetAnimation(name, true);
    const std::shared_ptr<Sequencer> sequencer = animation ? animation->GetSequencer() : nullptr;
    if (!sequencer)
        return 0;
    // Paused is tested before the end, so the order decides when both hold: an animation that was
    // sent "forwardandpause" answers 3, not 2.
    if (sequencer->IsPaused())
        return 3;
    if (sequencer->IsRunning())
        return 1;
    if (sequencer->IsAtEnd())
        return 2;
    return 0;
}

// There is no test for the init phase here, so a speed can be set while HandleAnimation still
// ignores its commands.
void ScriptHelper::SetAnimationSpeed(str name, float speed)
{
    AnimationManager* animations = GetAnimationManager();
    const std::shared_ptr<KeyedAnimation> animation =
        animations != nullptr && !name.IsEmpty() ? animations->GetAnimation(name, true) : nullptr;
    if (animation && animation->GetSequencer())
        animation->GetSequencer()->SetSpeed(speed);
}

void ScriptHelper::PatternHalfAnimShow(str name)
{
    if (m_sequence->DuringInit())
        return;
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimShow(name);
}

void ScriptHelper::PatternHalfAnimHide(str name)
{
    if (m_sequence->DuringInit())
        return;
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimHide(name);
}

void ScriptHelper::ChangeCursor(str name)
{
    if (m_sequence->DuringInit())
        return;
    SwitchCursor(name, str());
}

// Reports the secondary cursor's name, which may be of use to a script that wants to compare
// before calling ChangeCursor.
str ScriptHelper::CurrentCursor()
{
    return GetSecondaryCursorName();
}

void ScriptHelper::StopAmbientMusic()
{
    if (m_sequence->DuringInit())
        return;
    if (ExtendedSoundManager* sounds = GetExtendedSoundManager())
        sounds->StopMusic();
}

// Silences the loop by setting its volume to 0 and does not stop it. An item that is not a scene
// item, or has no loop, is passed over without a warning.
void ScriptHelper::MuteLoopedSound(str name)
{
    if (m_sequence->DuringInit())
        return;
    LogicalItem* item = FindLogicalItem(name, true);
    if (item == nullptr) {
        LogWarning("LO", Format("ITEM %s Not found, not killing .", name));
        return;
    }
    auto* sceneItem = dynamic_cast<LogicalSceneItem*>(item);
    const std::shared_ptr<ExtendedSoundInstance> loop =
        sceneItem != nullptr ? sceneItem->GetLoopedSound() : nullptr;
    if (!loop)
        return;
    if (loop->volume != 0.0f) {
        loop->volume = 0.0f;
        loop->Update();
    }
    // Runs even when the volume was 0 already, so the table lets go of the loop in either case.
    if (SoundAreaTable* areas = SoundAreaTable::Find())
        areas->ForgetSound(loop);
}

// Unlike StopAmbientMusic, this also works during the init phase, so a scene can choose its music
// while it is being set up.
void ScriptHelper::SetMusicPackage(str name)
{
    if (ExtendedSoundManager* sounds = GetExtendedSoundManager())
        sounds->SetMusicPackage(name);
}

// Store, statistics, sound and HUD are handled one by one, and a missing one does not hold up the
// others. The store comes first so that the counters are refreshed after the new coin is in.
void ScriptHelper::CoinAdded()
{
    if (GameStateStore* store = GetGameStateStore())
        ++store->Coins->Get();
    CountInStatistics(kStatisticsCoin);
    PlayAward();
    if (SceneHud* hud = FindHud()) {
        hud->UpdateCoinsCounter();
        hud->RefreshScore();
    }
}

void ScriptHelper::JewelAdded()
{
    // The total stops at 999: from 998 it goes to 999, and from 999 the sum of 1000 is cut back to
    // 999. The statistics below count the jewel even then.
    if (GameStateStore* store = GetGameStateStore())
        store->Jewels->Get() = std::min(store->Jewels->Peek() + 1, kMaxJewels);
    CountInStatistics(kStatisticsJewel);
    if (SceneHud* hud = FindHud()) {
        hud->UpdateJewelCounter();
        hud->RefreshScore();
    }
}

// Adds no entry to the statistics, unlike the coin and jewel functions. The bonus is stored and
// the award sound played before the HUD is looked for, so both happen without one.
void ScriptHelper::SpecialAdded()
{
    if (GameStateStore* store = GetGameStateStore())
        store->ChangeBonusCount(0, 1);
    PlayAward();
    SceneHud* hud = FindHud();
    if (hud == nullptr)
        return;
    hud->UpdateJbBonusButtons(true);
    // The tooltip dot has a fixed place that is used in this one scene only.
    if (m_sequence->GetCurrentScene() == "jb_underground_river")
        hud->ShowTooltipDot(TPoint(55, 664), "JbUndergroundRiverSpecial");
}

// Changes the stored total only; the statistics and the HUD counter are left alone, so a caller
// that needs them must see to that itself.
void ScriptHelper::AddToJewels(unsigned count)
{
    if (GameStateStore* store = GetGameStateStore()) {
        // The sum is made in 64 bits so that a huge count cannot wrap round. With 10 jewels and a
        // count of 4294967295, a 32-bit sum would come out as 9, while this one stays large and is
        // cut to 999.
        const uint64_t sum = uint64_t(store->Jewels->Peek()) + count;
        store->Jewels->Get() = unsigned(std::min<uint64_t>(sum, kMaxJewels));
    }
}

str ScriptHelper::Localize(str key, str a, str b, str c)
{
    return GetLocalizedText(key, a, b, c);
}

bool ScriptHelper::IsCheating()
{
    return m_sequence->cheating;
}

// Both ends can be drawn: for 3 to 7 the span is 5, so a fraction of 0.99 gives 4.95, cut to 4,
// and the answer is 7.
int ScriptHelper::GetRandomIntFromRange(int low, int high)
{
    // Bounds given the wrong way round still draw from the range between
    // them, with both ends as likely as the rest.
    if (high < low)
        std::swap(low, high);
    // Each call makes and seeds its own generator, so no state is carried from one draw to the
    // next. Without a platform object the seed is 0, and equal bounds then give equal answers.
    MersenneTwister generator;
    generator.Seed(TPlatform::Instance() != nullptr ? TPlatform::Instance()->Rand() : 0);
    // Widened to 64 bits because the distance may not fit an int: the full int range has a span of
    // 4294967296.
    const double span = double(int64_t(high) - int64_t(low) + 1);
    // The fraction stays below 1, so the offset never reaches the span. The lower bound is added
    // after the cut, which keeps negative ranges even: for -3 to 3, a fraction of 0.5 gives 3.5,
    // cut to 3, and the answer is 0.
    return int(int64_t(low) + int64_t(std::trunc(generator.NextDouble53() * span)));
}

void ScriptHelper::ShowMinigameDescribtion(str)
{
}

} // namespace zandor_interactive

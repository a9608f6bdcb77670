/*
 * Runs a spot-the-difference puzzle. Loading sorts the named item sets into one record per
 * difference; a press is then tested against the records not yet found, and a hit shows a marker,
 * may clear earlier finds and ends with the check for the solution. The found count only grows
 * between restarts and triggers the clear effect, while the shown count drops with each cleared
 * difference and decides whether the puzzle is solved. Records must be sized and bound before
 * anything resets them, because a reset uses both markers of each record unchecked.
 */
#include "game/minigames_difference/differences_surface.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/particles_effect.h"
#include "game/core/fatal_error.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kDifferenceTag = "_pr_difference";
const char* const kStatusSet = "txtStatus";
const char* const kExplosion = "particles/explosion.lua";
const char* const kCompletedMessage = "particles/message_puzzlecompleted.lua";
constexpr uint32_t kExplosionMs = 1500;
constexpr int kCompletedMessageMs = 4500;
constexpr int kCompletedMessageDelayMs = 1000;
// Where the completion message plays: the middle of the screen.
constexpr float kMessageX = 512.0f;
constexpr float kMessageY = 307.0f;
constexpr int kDelayedCallMode = 4;
// Bounds only, also while disabled or unselectable: the hidden regions
// catch clicks.
constexpr uint8_t kFindHitFlags = 7;
constexpr uint32_t kExplosionParticles = 25;

// The order must match the words in RoleOf, which casts a word's index straight to a Role.
enum class Role
{
    ATarget,
    BTarget,
    ARegion,
    BRegion,
    AObject,
    BObject,
    None,
};

// The first role word the name holds, in this order.
Role RoleOf(const std::string& name)
{
    // The order of this list decides, not the position in the name: a name with "aobject" ahead of
    // "bregion" is still a B region.
    static const char* const kWords[] = {"atarget", "btarget", "aregion", "bregion", "aobject", "bobject"};
    for (int i = 0; i < 6; ++i)
        if (name.find(kWords[i]) != std::string::npos)
            return Role(i);
    return Role::None;
}

// Regions and objects are optional, so their pointers may be null. Markers are called directly,
// since binding ends in a fatal error when one is missing.
void SetEnabledIfAny(VisualItemSet* set, bool enabled)
{
    if (set != nullptr)
        set->SetEnabled(enabled);
}

} // namespace

DifferencesSurface::DifferencesSurface(const str& root) : SurfaceOfKind(root)
{
    SetTypeName("differences_surface");
}

DifferencesSurface::~DifferencesSurface() = default;

void DifferencesSurface::LoadConfig()
{
    MiniGameSurface::LoadConfig();
    m_statusSet = GetItemManager()->GetSet(kStatusSet, false);
    UpdateStatusText();
    LoadConfigurationTable();
    // Takes its size from the configured count, so the configuration has to be read by now.
    // Binding indexes into these records, and the restart after it needs their markers.
    m_records.assign(m_differencesCount, DifferenceRecord());
    BindDifferenceSets();
    Restart();
    BuildVisuals();
}

void DifferencesSurface::ReadConfiguration()
{
    TLuaTable* script = GetTypeScriptTable();
    std::unique_ptr<TLuaTable> configuration =
        script != nullptr ? script->GetTable("configuration_table") : nullptr;
    // The code below dereferences the table, so it relies on FatalError not returning. The same
    // holds for the clear effect, which may be empty but must be present.
    if (!configuration)
        FatalError(Format("Differences puzzle %s has no configuration_table", GetName()));
    std::unique_ptr<TLuaTable> clearEffect = configuration->GetTable("clear_effect");
    if (!clearEffect)
        FatalError(Format("Differences puzzle %s has no clear_effect", GetName()));
    const unsigned length = clearEffect->GetLength();
    m_clearEffect.assign(length, 0);
    // Lua lists start at 1, hence i + 1. An entry of 0 never fires, because the effect is applied
    // only after the found count has reached at least 1.
    for (unsigned i = 0; i < length; ++i)
        m_clearEffect[i] = ContentInt(clearEffect->GetNumberAt(int(i + 1), 0.0), 0, INT32_MIN, INT32_MAX);
    m_differencesCount = ReadUnsigned(*configuration, "differences_count", 0);
    m_finalDiffCount = ReadUnsigned(*configuration, "final_diff_count", 0);
}

void DifferencesSurface::BuildVisuals()
{
    TPlatform* platform = TPlatform::Instance();
    // Without a platform the seed is 0, which makes the clear effect's choices the same on each
    // load.
    m_random.Seed(platform != nullptr ? platform->Rand() : 0u);
}

int32_t DifferencesSurface::ParseSetNumber(const str& name)
{
    std::string digits;
    for (const char* c = name.c_str(); *c != '\0'; ++c)
        if (*c >= '0' && *c <= '9')
            digits += *c;
    // A run of digits too long for the number is no difference number.
    if (digits.empty() || digits.size() > 9)
        return digits.empty() ? 0 : -1;
    // Nine digits give at most 999999999, which fits an int32_t; ten might not. Both the -1 for a
    // longer run and the 0 for a name without digits are refused by BindDifferenceSets.
    return int32_t(std::stol(digits));
}

void DifferencesSurface::BindDifferenceSets()
{
    // A copy: the walk must not depend on the manager's map staying as it is.
    const VisualItemManager::SetMap sets = GetItemManager()->GetSets();
    for (const auto& [name, set] : sets) {
        const std::string text = name.c_str();
        if (text.find(kDifferenceTag) == std::string::npos)
            continue;
        const int32_t number = ParseSetNumber(name);
        if (number < 1 || unsigned(number) > m_differencesCount)
            FatalError(Format("Set %s of %s names no difference between 1 and %u", name, GetName(),
                              m_differencesCount));
        // Numbers start at 1 and records at 0. A later set with the same number and role replaces
        // the earlier one.
        DifferenceRecord& record = m_records[size_t(number - 1)];
        switch (RoleOf(text)) {
        case Role::ATarget:
            record.aTarget = set;
            break;
        case Role::BTarget:
            record.bTarget = set;
            break;
        case Role::ARegion:
            record.aRegion = set;
            break;
        case Role::BRegion:
            record.bRegion = set;
            break;
        case Role::AObject:
            record.aObject = set;
            break;
        case Role::BObject:
            record.bObject = set;
            break;
        // A tagged set without a role word must still carry a valid number, but is otherwise
        // ignored.
        case Role::None:
            break;
        }
        record.number = unsigned(number);
    }
    // This also catches a number that no set mentions: with a count of 3 and sets for 1 and 2
    // only, record 3 has no markers and loading stops.
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].aTarget == nullptr || m_records[i].bTarget == nullptr)
            FatalError(Format("Difference %u of %s needs both of its markers", unsigned(i + 1), GetName()));
        m_records[i].number = unsigned(i + 1);
    }
}

void DifferencesSurface::ResetRecords(bool showSideB)
{
    for (DifferenceRecord& record : m_records) {
        record.aTarget->SetEnabled(false);
        record.bTarget->SetEnabled(showSideB);
        SetEnabledIfAny(record.aRegion, false);
        SetEnabledIfAny(record.bRegion, false);
        // Brings back objects that the clear effect had hidden.
        SetEnabledIfAny(record.aObject, true);
        SetEnabledIfAny(record.bObject, true);
        record.found = false;
        record.cleared = false;
    }
}

void DifferencesSurface::Restart()
{
    ResetRecords(false);
    m_foundCount = 0;
    m_shownCount = 0;
    // m_completed is left alone, so a restarted puzzle can be solved again without completing a
    // second time.
    m_solved = false;
    // The markers are gone: so are the counts they stood for.
    UpdateStatusText();
}

void DifferencesSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (m_solved)
        return;
    // The base marks every press inside the surface handled: what counts is
    // whether a layer above took it first.
    const bool takenAbove = handled;
    MiniGameSurface::OnMouseDown(point, handled);
    if (takenAbove)
        return;
    for (DifferenceRecord& record : m_records) {
        // A found difference is passed over rather than ending the search, so the press can still
        // reach a later one that overlaps it.
        if (record.found)
            continue;
        const VisualItemSet* sideA[] = {record.aRegion, record.aObject};
        const VisualItemSet* sideB[] = {record.bRegion, record.bObject};
        bool onA = false;
        bool hit = false;
        for (const VisualItemSet* set : sideA)
            if (!hit && set != nullptr && set->HitTest(point, kFindHitFlags))
                hit = onA = true;
        for (const VisualItemSet* set : sideB)
            if (!hit && set != nullptr && set->HitTest(point, kFindHitFlags))
                hit = true;
        if (!hit)
            continue;
        OnDifferenceFound(record, onA);
        // The counts rise before the clear effect, which compares the found count, and the
        // solution is checked last, on what is still shown. With a target of 2 and a clear list of
        // {2}, the second find takes the shown count from 1 to 2 and back to 1, so the puzzle
        // stays open.
        ++m_foundCount;
        ++m_shownCount;
        ApplyClearEffect();
        UpdateStatusText();
        OnSolved(false);
        return;
    }
}

void DifferencesSurface::OnDifferenceFound(DifferenceRecord& record, bool foundOnA)
{
    record.found = true;
    record.foundOnA = foundOnA;
    SetEnabledIfAny(record.aObject, true);
    SetEnabledIfAny(record.bObject, true);
    VisualItemSet* marker = foundOnA ? record.aTarget : record.bTarget;
    marker->SetEnabled(true);
    // A marker may come with an animation of its own, which then plays.
    if (AnimationManager* animations = GetAnimationManager()) {
        // Difference 1 found on side A looks for "TargetAnim1a".
        const str name = Format("TargetAnim%u%s", record.number, str(foundOnA ? "a" : "b"));
        if (animations->GetAnimation(name, true))
            animations->RestartAnimation(name);
    }
}

void DifferencesSurface::ApplyClearEffect()
{
    for (const int32_t at : m_clearEffect) {
        // The sign is tested first because -1 cast to unsigned would become a huge count. Equal
        // entries each clear one difference, so {2, 2} clears two at the second find.
        if (at < 0 || unsigned(at) != m_foundCount)
            continue;
        // Rebuilt for each entry, so a difference cleared a moment ago is not drawn again. The one
        // just found is a candidate too.
        std::vector<unsigned> candidates;
        for (const DifferenceRecord& record : m_records)
            if (record.found && !record.cleared)
                candidates.push_back(record.number);
        if (candidates.empty())
            continue;
        const double r = m_random.NextDouble53();
        // Needs r in [0, 1): with 3 candidates, r = 0.7 gives 2.1 and picks index 2, while an r of
        // 1 would index past the end.
        const size_t index = size_t(r * double(candidates.size()));
        ClearDifference(candidates[index] - 1);
        --m_shownCount;
    }
}

void DifferencesSurface::ClearDifference(size_t index)
{
    DifferenceRecord& record = m_records[index];
    VisualItemSet* marker = record.foundOnA ? record.aTarget : record.bTarget;
    if (EffectList* effects = GetEffectList()) {
        const TVec2 centre = marker->GetCenter();
        const TVec3 at(centre.x, centre.y, 0.0f);
        effects->AddEffectFront(CreateParticlesEffect(kExplosion, at, at, kExplosionMs, kExplosionMs, false,
                                                      str(), 1.0f, kExplosionParticles,
                                                      TColor(1.0f, 1.0f, 1.0f, 1.0f)));
    }
    SetEnabledIfAny(record.aObject, false);
    SetEnabledIfAny(record.bObject, false);
    record.aTarget->SetEnabled(false);
    record.bTarget->SetEnabled(false);
    // found stays true, so the cleared difference takes no more presses and its marker cannot
    // return before a reset.
    record.cleared = true;
}

void DifferencesSurface::UpdateStatusText()
{
    if (VisualItem* item = m_statusSet != nullptr ? m_statusSet->GetItem(0) : nullptr)
        item->SetText(Format("%u/%u", m_shownCount, m_finalDiffCount));
}

bool DifferencesSurface::OnSolved(bool skipped)
{
    // The test is for equality, so a target above the number of differences cannot be met by
    // finding them. A target of 0 is met once the clear effect has removed all that was shown.
    if (m_shownCount == m_finalDiffCount)
        m_solved = true;
    if (!m_solved && !skipped)
        return false;
    if (m_completed)
        return true;
    // Set before Complete runs, so a call back into OnSolved from there would return at the check
    // above.
    m_completed = true;
    m_solved = true;
    GetSceneLogicInterface().QueueDelayedLuaCall(
        StrPrintf("SpawnParticles(%f,%f,%i,'%s',%i,%i)", double(kMessageX), double(kMessageY), 1,
                  kCompletedMessage, kCompletedMessageMs, kCompletedMessageMs),
        kCompletedMessageDelayMs, str(), kDelayedCallMode, str());
    // Complete plays the done sound.
    Complete(skipped);
    return true;
}

void DifferencesSurface::Skip()
{
    if (m_completed)
        return;
    MiniGameSurface::Skip();
    // Every difference shows by its side-B marker.
    ResetRecords(true);
    // Sets the shown count to the target whatever was found, so the counter reads as full, "7/7"
    // for a target of 7, and OnSolved's comparison holds.
    m_shownCount = m_finalDiffCount;
    m_foundCount = m_differencesCount;
    UpdateStatusText();
    OnSolved(true);
}

} // namespace zandor_interactive

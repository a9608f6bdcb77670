/*
 * Turns Lua tables into tutorial entries and puts them on screen as a status line, a dialogue or a
 * balloon. Load reads the trigger groups and derives from them bit masks of trigger kinds, by
 * which the manager picks the entries to test. The base Show clears other status and balloon
 * entries, marks this one active and starts its voice-over; Finish clears the mark, stops the
 * sound and runs the Lua callback. The manager and the end of the voice-over both lead into
 * Finish.
 */
#include "game/hud/guide_entries.h"

#include "game/core/episode.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/hud/balloon_surface.h"
#include "game/hud/guide_manager.h"
#include "game/scene_logic/dialogue_content_interface.h"
#include "game/surfaces/balloon.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

namespace zandor_interactive {

using QL50::Format;
using QL50::str;
using QL50::TLuaTable;

namespace {

// Groups of trigger tables; elements that are no tables are skipped, and
// groups without triggers dropped.
void ReadTriggerGroups(TLuaTable& table, const char* key, GuideTriggerGroups& groups)
{
    std::unique_ptr<TLuaTable> list = table.GetTable(key);
    if (!list)
        return;
    const unsigned groupCount = list->GetLength();
    // Lua arrays count from 1, so the loop includes groupCount itself.
    for (unsigned i = 1; i <= groupCount; ++i) {
        std::unique_ptr<TLuaTable> groupTable = list->GetTableAt(i);
        if (!groupTable)
            continue;
        GuideTriggerGroup group;
        const unsigned count = groupTable->GetLength();
        for (unsigned j = 1; j <= count; ++j)
            if (std::unique_ptr<TLuaTable> trigger = groupTable->GetTableAt(j))
                group.push_back(CreateGuideTrigger(*trigger));
        // AllSatisfied holds for a group without triggers, so an empty one must not get into the
        // list.
        if (!group.empty())
            groups.push_back(std::move(group));
    }
}

std::shared_ptr<BasicSurface> RequiredSurface(SurfaceContainer& container, int32_t type)
{
    // Fatal "Can not locate surface by type" when the slot is empty.
    return container.GetSurfaceByType(type, false);
}

} // namespace

// DropVoiceOver also clears the Ended event, so a sound that outlives the entry cannot call back
// into a destroyed object.
BaseGuideEntry::~BaseGuideEntry()
{
    DropVoiceOver(true);
}

// Meant for one call on a fresh entry: groups and masks are appended, and the mask at position g
// must describe group g. The manager is not set yet at this point.
void BaseGuideEntry::Load(TLuaTable& table)
{
    m_textKey = table.GetString("TextualValue", str());
    m_customizeCharacter = table.GetBool("CustomizeCharacter", false);
    m_finishCallback = table.GetString("LuaFinishCallback", str());
    ReadTriggerGroups(table, "StartTrigger", m_startGroups);
    ReadTriggerGroups(table, "FinishTrigger", m_finishGroups);
    // The kinds each group answers to, read once: the per-frame passes ask
    // for them 600 times a frame in a long tutorial.
    const auto kindsOf = [this](const GuideTriggerGroups& groups, std::vector<uint32_t>& kinds) {
        for (const GuideTriggerGroup& group : groups) {
            // A group with triggers of kinds 2 and 3 gets 4 | 8 = 12. A kind outside 0 to 31 adds
            // no bit, so no pass would select the group by it.
            uint32_t bits = 0;
            for (const std::unique_ptr<GuideTrigger>& trigger : group)
                bits |= KindBit(trigger->GetKind());
            kinds.push_back(bits);
            m_kinds |= bits;
        }
    };
    kindsOf(m_startGroups, m_startKinds);
    kindsOf(m_finishGroups, m_finishKinds);
}

// Keeps the pointer and m_voiceOverPlaying as they are; the next Show replaces both.
void BaseGuideEntry::DropVoiceOver(bool stop)
{
    if (!m_voiceOver)
        return;
    // Cleared before Stop, so that stopping the sound cannot come back through OnVoiceOverEnded
    // and finish the entry a second time.
    m_voiceOver->Ended.clear();
    if (stop)
        m_voiceOver->Stop();
}

void BaseGuideEntry::Show()
{
    if (m_manager != nullptr) {
        // Must come before m_active is set, or the entry would finish itself here. An entry shown
        // again while still active is finished first, callback included.
        m_manager->FinishEntries(kGuideStatus);
        m_manager->FinishEntries(kGuideBalloon);
    }
    m_active = true;
    // A voice-over still held belongs to an earlier showing that was
    // finished (and stopped) already; this entry keeps only the new one.
    if (m_voiceOver)
        m_voiceOver->Ended.clear();
    m_voiceOver = PlayVoiceover(GetVoiceKey());
    // Without a sound the flag stays false, and finish groups with a relative timer are not held
    // back.
    m_voiceOverPlaying = m_voiceOver != nullptr;
    if (m_voiceOver)
        Subscribe(new ParametricHandler<BaseGuideEntry, const std::shared_ptr<ExtendedSoundInstance>&>(
                      this, &BaseGuideEntry::OnVoiceOverEnded),
                  m_voiceOver->Ended);
}

void BaseGuideEntry::Finish()
{
    // Cleared first: if the Lua callback below leads back to FinishEntries, this entry is passed
    // over instead of being finished again.
    m_active = false;
    DropVoiceOver(true);
    if (!m_finishCallback.IsEmpty())
        if (QL50::TScript* script = GetGameScript())
            script->DoLuaString(m_finishCallback);
}

// The end of the sound finishes the entry without any finish group. Finish is virtual, so a
// balloon entry hides its balloon as well.
void BaseGuideEntry::OnVoiceOverEnded(const std::shared_ptr<ExtendedSoundInstance>& instance)
{
    if (instance)
        instance->Ended.clear();
    m_voiceOverPlaying = false;
    Finish();
}

// With m_customizeCharacter each call draws a new key and stores it for GetVoiceKey, so text and
// voice match only if the voice is asked for after the last call.
str BaseGuideEntry::GetText()
{
    if (!m_customizeCharacter)
        return GetLocalizedText(m_textKey);
    str name;
    if (GameFlowManager* flow = GetGameFlowManager())
        name = flow->GetCurrentEpisode().GetCharacterName();
    QL50::TPlatform* platform = QL50::TPlatform::Instance();
    // Without a game flow the name is empty, and without a platform the seed is 0; a key is still
    // built.
    m_generatedKey = MakeWrongItemKey(name, platform != nullptr ? platform->Rand() : 0u);
    return GetLocalizedText(m_generatedKey);
}

str BaseGuideEntry::GetVoiceKey() const
{
    return m_generatedKey.IsEmpty() ? m_textKey : m_generatedKey;
}

str MakeWrongItemKey(const str& character, uint32_t seed)
{
    QL50::MersenneTwister random;
    random.Seed(seed);
    const double r = random.NextDouble53();
    str name = character;
    // Any name that contains "silas" has seven lines to choose from.
    const int count = name.Find("silas") >= 0 ? 7 : 4;
    // r is at least 0 and below 1, so the result runs from 1 to count. For r = 0.5 and 7 lines,
    // 3.5 is cut to 3 and gives 4; with 4 lines it gives 3.
    const int number = int(r * count) + 1;
    return str("vo_general_") + character + Format("_wrong_item%i", number);
}

void StatusGuideEntry::Show()
{
    // Fetched before the base Show, which starts the voice-over with the key that GetText may draw
    // here.
    const str text = GetText();
    // A window without a HUD shows no line; the entry still plays.
    if (m_manager != nullptr)
        if (std::shared_ptr<HudInterface> hud = GetHudSurface(m_manager->GetContainer(), true))
            hud->ShowStatusMessage(text, false);
    BaseGuideEntry::Show();
}

void DialogueGuideEntry::Load(TLuaTable& table)
{
    BaseGuideEntry::Load(table);
    m_title = table.GetString("Title", str());
    m_iconName = table.GetString("IconName", str());
}

// Leaves out the base Show on purpose of the type: no voice-over starts, other entries stay up,
// and since m_active remains false neither finish groups nor FinishEntries touch this entry.
void DialogueGuideEntry::Show()
{
    const str text = GetText();
    std::shared_ptr<DialogueSurfaceContent> content =
        GetDialogueContentInterface().CreateTextualContent(m_title, text);
    const std::shared_ptr<DialogueSurface> dialogue =
        m_manager != nullptr ? std::dynamic_pointer_cast<DialogueSurface>(
                                   m_manager->GetContainer().GetSurfaceByType(ContainerSlot::kDialogue, true))
                             : nullptr;
    if (!content || !dialogue) {
        LogWarning("Guide", Format("Guide dialogue not shown: [%s] %s", m_title, text));
        return;
    }
    dialogue->SetContent(std::move(content));
    // m_manager needs no test here: without it dialogue is null and the method has returned.
    m_manager->GetContainer().ActivateSurface(dialogue);
}

void BalloonGuideEntry::Load(TLuaTable& table)
{
    BaseGuideEntry::Load(table);
    std::unique_ptr<TLuaTable> position = table.GetTable("Position");
    // Position is required, and the reads below rely on FatalError not returning. PositionOffset
    // is optional.
    if (!position)
        FatalError("Can not parse position for givent balloon entry");
    m_assetName = position->GetString("AssetName", str());
    m_surfaceType = position->GetInteger("Surface", 0);
    if (std::unique_ptr<TLuaTable> offset = position->GetTable("PositionOffset"))
        m_offset = QL50::TVec2(float(offset->GetNumber("x", 0)), float(offset->GetNumber("y", 0)));
    m_misplacedItem = table.GetString("MisplacedItem", str());
    m_closeButton = table.GetBool("CloseButton", false);
    m_imperishable = table.GetBool("Imperishable", false);
}

void BalloonGuideEntry::Show()
{
    // Comes first, so a balloon left from an earlier showing of this entry is closed before
    // m_balloon is overwritten below.
    BaseGuideEntry::Show();
    if (m_manager == nullptr)
        return;
    SurfaceContainer& container = m_manager->GetContainer();
    const std::shared_ptr<BasicSurface> target = RequiredSurface(container, m_surfaceType);
    // The kind is tested before the cast; any other surface gives null and ends in the fatal
    // error.
    auto* items = target->IsOfKind(SurfaceKind::kVisualItem)
                      ? static_cast<VisualItemSurface*>(target.get())->GetItemManager()
                      : nullptr;
    if (items == nullptr)
        FatalError("Surface used in tooltip entry does not support visual items");
    VisualItemSet* set = items->GetSet(m_assetName, false);
    // The balloon points at the first item of the set; a missing set, item or image ends in the
    // same error.
    VisualItem* item = set != nullptr ? set->GetItem(0) : nullptr;
    Image* image = item != nullptr ? item->GetImage() : nullptr;
    if (image == nullptr)
        FatalError(Format("Set with name '%s' has no picture to point a balloon at", m_assetName));
    // Image position, image offset and script offset add up: 100, -20 and 5.5 give 85.5, which the
    // cast to int below cuts to 85.
    const QL50::TVec2 anchor(image->GetPosition().x + image->GetOffset().x + m_offset.x,
                             image->GetPosition().y + image->GetOffset().y + m_offset.y);

    auto balloons =
        std::dynamic_pointer_cast<BalloonSurface>(RequiredSurface(container, ContainerSlot::kBalloon));
    if (!balloons)
        FatalError("Can not locate surface by type");
    m_balloon = balloons->AddBalloon(QL50::TPoint(int(anchor.x), int(anchor.y)), GetVoiceKey(),
                                     m_misplacedItem, m_imperishable);
    m_balloon->SetShowsCloseButton(m_closeButton);
    // The arrow shows only while the misplaced item's logical state is 1. Without such an item the
    // balloon keeps its own setting.
    if (!m_misplacedItem.IsEmpty())
        m_balloon->SetShowsArrow(GetSceneLogicInterface().GetLOState(m_misplacedItem) == 1);
    // Raised last, so listeners get a balloon whose close button and arrow are already set.
    FireParametric<std::shared_ptr<Balloon>>(m_manager->BalloonShown, m_balloon);
}

void BalloonGuideEntry::Finish()
{
    // Makes the entry inactive first, so OnBalloonClosed skips it if hiding the balloon leads
    // there.
    BaseGuideEntry::Finish();
    if (!m_balloon)
        return;
    // The local pointer keeps the balloon alive through the event and Hide, while the entry has
    // already let go of it.
    std::shared_ptr<Balloon> balloon = std::move(m_balloon);
    m_balloon.reset();
    if (m_manager != nullptr)
        FireParametric<std::shared_ptr<Balloon>>(m_manager->BalloonClosing, balloon);
    balloon->Hide();
}

} // namespace zandor_interactive

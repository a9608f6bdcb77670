#pragma once

#include "game/hud/guide_triggers.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class Balloon;
class ExtendedSoundInstance;
class GuideManager;

// The kind of a guide entry; 0 stands for every kind where entries are
// finished.
enum GuidePublisher : int32_t
{
    kGuideAnyPublisher = 0,
    kGuideStatus = 1,
    kGuideDialogue = 2,
    kGuideBalloon = 3,
};

using GuideTriggerGroup = std::vector<std::unique_ptr<GuideTrigger>>;
using GuideTriggerGroups = std::vector<GuideTriggerGroup>;

// One tutorial step, tooltip or hint of a surface's "tooltips.lua": a text
// shown while one of its start groups acts, taken away by a finish group,
// the end of its voice-over or the manager.
class BaseGuideEntry
{
public:
    BaseGuideEntry() = default;
    virtual ~BaseGuideEntry();
    BaseGuideEntry(const BaseGuideEntry&) = delete;
    BaseGuideEntry& operator=(const BaseGuideEntry&) = delete;

    virtual void Load(QL50::TLuaTable& table);
    virtual GuidePublisher GetType() const = 0;
    virtual GuideTriggerGroups& GetStartTriggers() { return m_startGroups; }
    virtual GuideTriggerGroups& GetFinishTriggers() { return m_finishGroups; }
    virtual void Show();
    virtual void Finish();

    // The manager that owns the entry; set when it files the entry.
    void SetManager(GuideManager* manager) { m_manager = manager; }
    bool IsActive() const { return m_active; }
    // Whether a start or finish group holds a trigger of the kind: a pass
    // of another kind leaves the entry as it is.
    bool HasTriggerKind(int kind) const { return (m_kinds & KindBit(kind)) != 0; }
    // The same for one group, by its position.
    bool StartGroupHasKind(size_t group, int kind) const
    {
        return (m_startKinds[group] & KindBit(kind)) != 0;
    }
    bool FinishGroupHasKind(size_t group, int kind) const
    {
        return (m_finishKinds[group] & KindBit(kind)) != 0;
    }
    static uint32_t KindBit(int kind) { return kind >= 0 && kind < 32 ? 1u << kind : 0u; }
    bool IsVoiceOverPlaying() const { return m_voiceOverPlaying; }
    const QL50::str& GetTextKey() const { return m_textKey; }
    QL50::str GetText();
    QL50::str GetVoiceKey() const;
    void OnVoiceOverEnded(const std::shared_ptr<ExtendedSoundInstance>& instance);

protected:
    GuideManager* m_manager = nullptr;

private:
    void DropVoiceOver(bool stop);

    bool m_active = false;
    QL50::str m_textKey;
    bool m_voiceOverPlaying = false;
    bool m_customizeCharacter = false;
    QL50::str m_generatedKey;
    QL50::str m_finishCallback;
    std::shared_ptr<ExtendedSoundInstance> m_voiceOver;
    uint32_t m_kinds = 0;
    std::vector<uint32_t> m_startKinds;
    std::vector<uint32_t> m_finishKinds;
    GuideTriggerGroups m_startGroups;
    GuideTriggerGroups m_finishGroups;
};

// The text as the HUD's status message.
class StatusGuideEntry : public BaseGuideEntry
{
public:
    GuidePublisher GetType() const override { return kGuideStatus; }
    void Show() override;
};

// The text in an information dialogue; never becomes active.
class DialogueGuideEntry : public BaseGuideEntry
{
public:
    void Load(QL50::TLuaTable& table) override;
    GuidePublisher GetType() const override { return kGuideDialogue; }
    void Show() override;

private:
    QL50::str m_title;
    QL50::str m_iconName;
};

// The text in a balloon on the balloon surface, pointing at a set.
class BalloonGuideEntry : public BaseGuideEntry
{
public:
    void Load(QL50::TLuaTable& table) override;
    GuidePublisher GetType() const override { return kGuideBalloon; }
    void Show() override;
    void Finish() override;

    const std::shared_ptr<Balloon>& GetBalloon() const { return m_balloon; }

private:
    std::shared_ptr<Balloon> m_balloon;
    bool m_closeButton = false;
    QL50::str m_assetName;
    int32_t m_surfaceType = 0;
    QL50::TVec2 m_offset;
    QL50::str m_misplacedItem;
    bool m_imperishable = false;
};

// The key of a wrong-item line of the character: "vo_general_<name>
// _wrong_item<N>", N drawn from 1 to 7 for silas and 1 to 4 for the others by
// a generator seeded with the seed.
QL50::str MakeWrongItemKey(const QL50::str& character, uint32_t seed);

} // namespace zandor_interactive

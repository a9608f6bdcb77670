#pragma once

#include "game/scene_logic/logical_scene_item.h"

#include <map>
#include <vector>

namespace zandor_interactive {

// A fact of the story rather than an object on screen: a scene's visit
// counter (its "_timekeeper"), a condition other items wait for. Scripts and
// the game flow set it; it completes in 5000. Per state it names the items
// that are mandatory in that state, which the scene areas read.
class LogicalVirtualItem : public LogicalSceneItem
{
public:
    using LogicalSceneItem::LogicalSceneItem;

    // The "mandatory_items" of each state entry.
    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateVirtual; }
    void OnLoaded() override;
    bool IsCompleted(int) const override { return m_state == kStateVirtualDone; }
    // Always notified: completing a fact is news whatever the caller says.
    void Complete(bool quiet) override;
    void RestoreSavedState() override;
    bool WantsCheckUpdate() const override { return true; }
    bool CheckUpdate() override { return false; }
    void ResetToKindState() override;
    void Lock(bool) override {}
    // Only the shared part: a virtual item never locks.
    void AfterLoad() override;
    // No looped sound and no mouse-over: the item shows nothing of its own.
    bool SetState(int state, bool notify) override;
    bool IsPending() const override { return m_state != kStateVirtualDone; }
    bool TryUnlock() override { return false; }

    const std::map<int, std::vector<QL50::str>>& GetMandatoryItems() const { return m_mandatoryItems; }
    const std::vector<QL50::str>& GetAllMandatoryItems() const { return m_allMandatoryItems; }

protected:
    // The kind state the reset gives and remembers.
    void ResetTo(uint32_t state);

private:
    std::map<int, std::vector<QL50::str>> m_mandatoryItems;
    std::vector<QL50::str> m_allMandatoryItems;
};

// A chapter of the story; locked items that wait for one are not locked
// "outside" a chapter.
class LogicalChapterItem : public LogicalVirtualItem
{
public:
    using LogicalVirtualItem::LogicalVirtualItem;

    bool IsOfKind(int kind) const override { return kind == kStateChapter; }
    void OnLoaded() override;
    void ResetToKindState() override { ResetTo(kStateChapter); }
};

// Completes itself as soon as any of its children reaches the state its
// "custom_state_check" names.
class LogicalOrItem : public LogicalVirtualItem
{
public:
    using LogicalVirtualItem::LogicalVirtualItem;

    // A missing or zero "custom_state_check" is fatal.
    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateOr; }
    void Complete(bool) override { SetState(kStateVirtualDone, true); }
    bool CheckUpdate() override;
    void ResetToKindState() override { ResetTo(kStateOr); }
    bool SetState(int state, bool notify) override;

    uint32_t GetCustomStateCheck() const { return m_customStateCheck; }

private:
    uint32_t m_customStateCheck = 0;
};

} // namespace zandor_interactive

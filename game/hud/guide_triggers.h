#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class GuideManager;
class LogicalItem;

// One condition of a guide entry's start or finish group. Its kind is the
// game event that makes the guide manager examine the groups holding it; its
// test reads what that event left in the manager; its action runs when its
// group acts.
class GuideTrigger
{
public:
    virtual ~GuideTrigger() = default;
    virtual int32_t GetKind() const = 0;
    virtual bool IsSatisfied(const GuideManager& manager) = 0;
    virtual void OnFired(GuideManager& manager) { (void)manager; }
};

// Makes the trigger of the table's "Type"; an unknown type ends the game.
std::unique_ptr<GuideTrigger> CreateGuideTrigger(QL50::TLuaTable& table);

class GuideTimeTrigger : public GuideTrigger
{
public:
    explicit GuideTimeTrigger(QL50::TLuaTable& table);
    int32_t GetKind() const override { return 1; }
    bool IsSatisfied(const GuideManager& manager) override;

private:
    int32_t m_surfaceType;
    int32_t m_startTime;
};

class GuideLogicalTrigger : public GuideTrigger
{
public:
    explicit GuideLogicalTrigger(QL50::TLuaTable& table);
    int32_t GetKind() const override { return 2; }
    bool IsSatisfied(const GuideManager& manager) override;

private:
    QL50::str m_itemName;
    int32_t m_state;
};

class GuideMissplacedTrigger : public GuideTrigger
{
public:
    explicit GuideMissplacedTrigger(QL50::TLuaTable& table);
    int32_t GetKind() const override { return 3; }
    bool IsSatisfied(const GuideManager& manager) override;

private:
    QL50::str m_itemName;
    QL50::str m_placementName;
};

class GuidePlacementClickedTrigger : public GuideTrigger
{
public:
    explicit GuidePlacementClickedTrigger(QL50::TLuaTable& table);
    int32_t GetKind() const override { return 5; }
    bool IsSatisfied(const GuideManager& manager) override;

private:
    QL50::str m_itemName;
};

// Measures from its script's load: the deadline is fixed on construction.
class GuideDurationTrigger : public GuideTrigger
{
public:
    static constexpr int kKind = 6;
    explicit GuideDurationTrigger(QL50::TLuaTable& table);
    int32_t GetKind() const override { return kKind; }
    bool IsSatisfied(const GuideManager& manager) override;
    // Satisfied once the current clock has passed it; it never moves.
    uint32_t GetDeadline() const { return m_deadline; }

private:
    uint32_t m_deadline;
};

// Armed by its name, satisfied from its deadline on until re-armed.
class GuideRelativeTimeTrigger : public GuideTrigger
{
public:
    static constexpr int kKind = 7;
    explicit GuideRelativeTimeTrigger(QL50::TLuaTable& table);
    int32_t GetKind() const override { return kKind; }
    bool IsSatisfied(const GuideManager& manager) override;
    // Armed by its name; only then is the deadline meaningful.
    bool IsArmed() const { return m_deadline != 0; }
    uint32_t GetDeadline() const { return m_deadline; }

private:
    uint32_t m_deadline = 0;
    int32_t m_duration;
    QL50::str m_name;
};

class GuideNameTrigger : public GuideTrigger
{
public:
    explicit GuideNameTrigger(QL50::TLuaTable& table);
    int32_t GetKind() const override { return 9; }
    bool IsSatisfied(const GuideManager& manager) override;

private:
    QL50::str m_name;
};

class GuideClickableClickedTrigger : public GuideTrigger
{
public:
    explicit GuideClickableClickedTrigger(QL50::TLuaTable& table);
    int32_t GetKind() const override { return 10; }
    bool IsSatisfied(const GuideManager& manager) override;

private:
    QL50::str m_clickable;
};

class GuideLoSwitchTrigger : public GuideTrigger
{
public:
    static constexpr int kArmedState = 4001;
    static constexpr int kSwitchedState = 5000;

    explicit GuideLoSwitchTrigger(QL50::TLuaTable& table);
    int32_t GetKind() const override { return 11; }
    bool IsSatisfied(const GuideManager& manager) override;
    void OnFired(GuideManager& manager) override;

private:
    QL50::str m_itemName;
};

class GuideGenerateNameTrigger : public GuideTrigger
{
public:
    explicit GuideGenerateNameTrigger(QL50::TLuaTable& table);
    int32_t GetKind() const override { return 2; }
    bool IsSatisfied(const GuideManager&) override { return true; }
    void OnFired(GuideManager& manager) override;

private:
    QL50::str m_name;
};

class GuideGenerateAdvHudStayDuration : public GuideTrigger
{
public:
    explicit GuideGenerateAdvHudStayDuration(QL50::TLuaTable& table);
    int32_t GetKind() const override { return 13; }
    bool IsSatisfied(const GuideManager&) override { return true; }
    void OnFired(GuideManager& manager) override;

private:
    int32_t m_duration;
};

// The scene's logical item of the name, looked up anew each time: a profile
// load or reset rebuilds the items.
LogicalItem* FindGuideLogicalItem(const QL50::str& name);

} // namespace zandor_interactive

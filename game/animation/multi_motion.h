#pragma once

#include "game/animation/motion.h"

#include <list>

namespace zandor_interactive {

// Runs its children side by side and finishes once none of them is still
// going; with no children it finishes at its first tick.
class MultiMotion : public Motion
{
public:
    MultiMotion() = default;
    MultiMotion(const QL50::str& name, unsigned placement, unsigned priority);
    ~MultiMotion() override;

    bool IsOfKind(MotionKind kind) const override { return kind == kMotionPlain || kind == kMotionGroup; }
    MotionKind GetKind() const override { return kMotionGroup; }
    void Prepare() override;
    void Reset() override;
    void Tick() override;
    void Start() override;
    void Resume() override;
    void SetPlacement(unsigned placement) override;
    void SetManager(MotionManager* manager) override;
    // Writes the children's names, or the saved ones still pending.
    void Transfer(BinaryStream& stream) override;
    void ResolveFollowers() override;
    void TakeHeldMotions(std::list<std::shared_ptr<Motion>>& out) override;

    // Adds a child before the group is given to a manager; it runs in the
    // group's placement.
    void AddChild(const std::shared_ptr<Motion>& child);
    MotionQueue& GetChildren() { return m_children; }
    const std::list<QL50::str>& GetSavedChildNames() const { return m_savedChildNames; }

private:
    MotionQueue m_children;
    std::list<QL50::str> m_savedChildNames;
};

} // namespace zandor_interactive

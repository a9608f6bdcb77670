#pragma once

#include <list>
#include <memory>

namespace zandor_interactive {

class ZdEffect;

// The running effects of one owner, in drawing order: each is started when it
// is added, advanced once per owner update, and dropped in the update in
// which it ends. The owner draws its own content first, then PreDraw, then
// Draw, so the effects cover it.
class EffectList
{
public:
    EffectList() = default;
    // Drops every effect, front to back, whatever its keep flag says.
    virtual ~EffectList();
    EffectList(const EffectList&) = delete;
    EffectList& operator=(const EffectList&) = delete;

    // Appends the effect (drawn last) and starts it. An effect that is listed
    // already is restarted where it stands: a looping animation enters its
    // keys again and again, and must not grow the list each time.
    void AddEffect(const std::shared_ptr<ZdEffect>& effect);
    // The same at the front (drawn first).
    void AddEffectFront(const std::shared_ptr<ZdEffect>& effect);
    // Advances every effect once and drops the ones that ended, after their
    // OnEnd; the number of running blocking effects.
    unsigned Update();
    void Draw();
    void PreDraw();

    size_t GetCount() const { return m_effects.size(); }
    bool IsEmpty() const { return m_effects.empty(); }
    bool Contains(const ZdEffect* effect) const;
    // In drawing order.
    const std::list<std::shared_ptr<ZdEffect>>& GetEffects() const { return m_effects; }

private:
    void Add(const std::shared_ptr<ZdEffect>& effect, bool front);

    std::list<std::shared_ptr<ZdEffect>> m_effects;
};

} // namespace zandor_interactive

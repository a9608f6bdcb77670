#include "game/animation/effect_list.h"

#include "game/animation/zd_effect.h"

#include <algorithm>

namespace zandor_interactive {

namespace {

// The effects and the list's nodes lie wherever they were made. While one
// effect runs, the next one asks for what it will read (its object was asked
// for a step earlier), the one after it for its object and the node after
// that for itself, so that a long list does not wait for memory at every step.
using EffectIterator = std::list<std::shared_ptr<ZdEffect>>::iterator;

void FetchAhead(EffectIterator it, EffectIterator end, bool forDraw)
{
    const EffectIterator next = std::next(it);
    if (next == end)
        return;
    (*next)->FetchAhead(forDraw);
    const EffectIterator after = std::next(next);
    if (after == end)
        return;
    // An effect's own fields rarely fit one cache line: a derived effect's
    // come after its bases', some way into the object.
    const char* object = reinterpret_cast<const char*>(after->get());
    for (int line = 0; line < 4; ++line)
        __builtin_prefetch(object + 64 * line);
    const EffectIterator last = std::next(after);
    if (last != end)
        __builtin_prefetch(&*last);
}

} // namespace

EffectList::~EffectList()
{
    while (!m_effects.empty())
        m_effects.pop_front();
}

void EffectList::AddEffect(const std::shared_ptr<ZdEffect>& effect)
{
    Add(effect, false);
}

void EffectList::AddEffectFront(const std::shared_ptr<ZdEffect>& effect)
{
    Add(effect, true);
}

void EffectList::Add(const std::shared_ptr<ZdEffect>& effect, bool front)
{
    if (!effect)
        return;
    if (!Contains(effect.get())) {
        if (front)
            m_effects.push_front(effect);
        else
            m_effects.push_back(effect);
    }
    effect->Start();
}

unsigned EffectList::Update()
{
    unsigned blocking = 0;
    // List iterators survive insertions, so effects added by an update or an
    // OnEnd are safe; one appended behind the walk is advanced in it. Nothing
    // but this walk takes an effect out of the list, so the list's share
    // keeps each one alive through its update and OnEnd without a share of
    // the walk's own.
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        FetchAhead(it, m_effects.end(), false);
        ZdEffect& effect = **it;
        if (effect.Update()) {
            if (effect.IsBlocking())
                ++blocking;
            ++it;
            continue;
        }
        effect.OnEnd();
        it = m_effects.erase(it);
    }
    return blocking;
}

void EffectList::Draw()
{
    for (auto it = m_effects.begin(); it != m_effects.end(); ++it) {
        FetchAhead(it, m_effects.end(), true);
        (*it)->Draw();
    }
}

void EffectList::PreDraw()
{
    for (const std::shared_ptr<ZdEffect>& effect : m_effects)
        effect->PreDraw();
}

bool EffectList::Contains(const ZdEffect* effect) const
{
    return std::any_of(m_effects.begin(), m_effects.end(),
                       [effect](const std::shared_ptr<ZdEffect>& listed) { return listed.get() == effect; });
}

} // namespace zandor_interactive

/*
 * Owns the set that an effect animates and draws. A derived class hands it over with AdoptSet,
 * which deletes the items of the set it replaces; the destructor does the same for the last one.
 * The methods that use the set do nothing without one, so an effect with nothing to show can still
 * be started, drawn and ended.
 */
#include "game/effects/private_set_effect.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/keyed_animation.h"

#include "core/script/sprite.h"

namespace zandor_interactive {

using namespace QL50;

PrivateSetEffect::PrivateSetEffect(uint32_t durationMs, const str& soundName, int kind)
    : ZdEffect(durationMs, false, soundName, kind)
{
}

PrivateSetEffect::~PrivateSetEffect()
{
    if (m_set)
        m_set->DeleteItems();
}

void PrivateSetEffect::Start()
{
    ShowSet();
    ZdEffect::Start();
}

void PrivateSetEffect::AdoptSet(std::unique_ptr<VisualItemSet> set)
{
    if (m_set)
        m_set->DeleteItems();
    m_set = std::move(set);
}

void PrivateSetEffect::ShowSet()
{
    if (m_set)
        m_set->SetEnabled(true);
}

void PrivateSetEffect::DrawCurrentItem(bool underAndOver)
{
    if (!m_set)
        return;
    if (VisualItem* item = m_set->GetCurrentItem())
        item->Draw(item->GetVisibilityLayers(), underAndOver, 0);
}

void PrivateSetEffect::HideSlotZeroUnderAndOver()
{
    VisualItem* item = m_set ? m_set->GetItem(0) : nullptr;
    if (item == nullptr)
        return;
    // Either picture may be missing, or may have no sprite to fade.
    for (Image* image : {item->GetUnderImage(), item->GetOverImage()})
        if (image != nullptr && image->GetSprite())
            image->GetSprite()->GetParams().alpha = 0.0f;
}

void PrivateSetEffect::SetSlotZeroOpacity(float opacity)
{
    if (VisualItem* item = m_set ? m_set->GetItem(0) : nullptr)
        item->SetTransparency(opacity);
}

void PrivateSetEffect::ResetSet(const TVec2& offset)
{
    if (!m_set)
        return;
    // The animations go first, so that none is left to overwrite the scale and offset set below.
    m_set->RemoveAnimations(kAnimationPosition);
    m_set->RemoveAnimations(kAnimationScale);
    m_set->SetEnabled(true);
    m_set->SetScale(TVec2(1.0f, 1.0f));
    m_set->SetOffset(offset);
    SetSlotZeroOpacity(1.0f);
}

} // namespace zandor_interactive

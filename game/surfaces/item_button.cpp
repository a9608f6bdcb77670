/*
 * Runs a push button whose look is painted from the first items of its sets. Both factories fill
 * the looks and end in Finish, which switches the four drawn looks' sets off and hooks Render into
 * the normal look's first item, so drawing starts from that item's event. Render advances the two
 * sequencers, whose Finished handlers settle the state and the visibility, and then paints through
 * DrawLook. The mouse methods change the state, which the following renders cross-fade, and a
 * release on a pressed button fires Clicked.
 */
#include "game/surfaces/item_button.h"

#include "game/animation/keyed_animation.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "game/core/sequencer.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"

#include <cmath>
#include <functional>

namespace zandor_interactive {

using QL50::str;
using QL50::TPoint;

namespace {

constexpr const char* kClickSound = "button_click";
// Looks draw on the first visibility layer whatever the item's flags say, and
// without firing the item's render event: that event is what drew us.
constexpr uint32_t kLookLayers = 1;
constexpr uint8_t kLookDrawFlags =
    VisualItem::kDrawWhenDisabled | VisualItem::kDrawWhenInvisible | VisualItem::kDrawSilently;

void PlaySound(const str& name)
{
    PlaySoundFromDatabase(name, 1.0f, false, 0, 0);
}

} // namespace

// Lives in the render event of the normal look's first item and calls the
// button for as long as the button lives; the button's destructor cuts it
// off.
class ItemButtonRenderHook : public SimpleSubscriber
{
public:
    explicit ItemButtonRenderHook(ItemButton* owner) : m_owner(owner) {}
    int64_t Identity() const override { return static_cast<int64_t>(reinterpret_cast<intptr_t>(m_owner)); }
    void Invoke() override
    {
        // The event may still hold the hook after Disown, for instance while it is being fired; a
        // late call then does nothing.
        if (m_owner != nullptr)
            m_owner->Render();
    }
    void Disown() { m_owner = nullptr; }

private:
    ItemButton* m_owner;
};

ItemButton::ItemButton()
    : m_visibilitySequencer(CreateBasicSequencer(kVisibilityFadeMs, true, true)),
      m_stateSequencer(CreateBasicSequencer(kStateFadeMs, true, true))
{
    Subscribe(new ParametricHandler<ItemButton, std::shared_ptr<Sequencer>>(
                  this, &ItemButton::OnStateSequencerFinished),
              m_stateSequencer->Finished);
    Subscribe(new ParametricHandler<ItemButton, std::shared_ptr<Sequencer>>(
                  this, &ItemButton::OnVisibilitySequencerFinished),
              m_visibilitySequencer->Finished);
}

ItemButton::~ItemButton()
{
    if (std::shared_ptr<GeneralSubscriber> hook = m_renderHook.lock()) {
        // The hook is always of this type because only Finish sets m_renderHook. Disowning comes
        // first, so whoever still holds the hook after the removal finds a null owner.
        static_cast<ItemButtonRenderHook*>(hook.get())->Disown();
        hook->MarkRemoved();
        m_renderEvent->remove(hook);
    }
    // The sequencers may outlive us in someone's hands; they must not call
    // back into a dead button.
    m_stateSequencer->Finished.clear();
    m_visibilitySequencer->Finished.clear();
}

std::shared_ptr<ItemButton>
ItemButton::CreateFromSets(const str& name, bool boundsOnly, const VisualItemSetList& normal,
                           const VisualItemSetList& pressed, const VisualItemSetList& hover,
                           const VisualItemSetList& disabled, const VisualItemSetList& extra,
                           VisualItemSet* hitTest, const str& hoverSound, GeneralSubscriber* onClick)
{
    // OnMouseUp calls shared_from_this, which needs the button to be owned by a shared pointer
    // already.
    auto button = std::make_shared<ItemButton>();
    button->m_name = name;
    button->m_boundsOnly = boundsOnly;
    button->m_hoverSound = hoverSound;
    button->GetLook(kLookNormal) = normal;
    // The fallback replaces a whole list and never merges. With normal {N}, pressed {P} and the
    // rest empty, hover and disabled become {N}, while the extra look stays empty.
    button->GetLook(kLookPressed) = pressed.empty() ? normal : pressed;
    button->GetLook(kLookHover) = hover.empty() ? normal : hover;
    button->GetLook(kLookDisabled) = disabled.empty() ? normal : disabled;
    button->GetLook(kLookExtra) = extra;
    // Without any normal set this stays null, and HitTest then answers false for every point.
    button->m_hitTest = hitTest != nullptr ? hitTest : (normal.empty() ? nullptr : normal.front());
    button->Finish(onClick);
    return button;
}

std::shared_ptr<ItemButton> ItemButton::CreateFromSetNames(VisualItemManager& manager, const str& name,
                                                           bool boundsOnly, const str& normal,
                                                           const str& pressed, const str& hover,
                                                           const str& disabled, const str& extra,
                                                           const str& hoverSound, GeneralSubscriber* onClick,
                                                           const str& textSet)
{
    // Take the subscriber at once, so that a fatal lookup leaks nothing.
    std::unique_ptr<GeneralSubscriber> subscriber(onClick);
    const auto lookUp = [&](const str& setName) {
        return manager.GetSet(setName.IsEmpty() ? normal : setName, false);
    };
    // An empty normal name is a content mistake too (a text-only button
    // passes its text set here), and the manager says so.
    VisualItemSet* normalSet = manager.GetSet(normal, false);
    VisualItemSet* pressedSet = lookUp(pressed);
    VisualItemSet* hoverSet = lookUp(hover);
    VisualItemSet* disabledSet = lookUp(disabled);
    // A null result is tolerated here, unlike for the text set: the extra look just stays empty.
    VisualItemSet* extraSet = extra.IsEmpty() ? nullptr : manager.GetSet(extra, true);
    VisualItemSet* text = nullptr;
    if (textSet.IsNotEmpty()) {
        text = manager.GetSet(textSet, true);
        if (text == nullptr)
            FatalError(QL50::Format("Text set '%s' used by button was not found", textSet));
    }

    auto button = std::make_shared<ItemButton>();
    button->m_name = name;
    button->m_boundsOnly = boundsOnly;
    button->m_hoverSound = hoverSound;
    // Listed in the order of the look kinds, so that own[kind - 1] fits: kLookHover is 3 and picks
    // own[2], the hover set.
    VisualItemSet* const own[] = {normalSet, pressedSet, hoverSet, disabledSet};
    for (int kind = kLookNormal; kind <= kLookDisabled; ++kind) {
        VisualItemSetList& look = button->GetLook(kind);
        look.push_back(own[kind - 1]);
        // DrawLook paints a list from front to back, so the text has to be pushed last to lie on
        // top.
        if (text != nullptr)
            look.push_back(text);
    }
    if (extraSet != nullptr)
        button->GetLook(kLookExtra).push_back(extraSet);
    // The text set takes no part in hit testing; the normal set alone decides, whichever look is
    // showing.
    button->m_hitTest = normalSet;
    button->Finish(subscriber.release());
    return button;
}

void ItemButton::Finish(GeneralSubscriber* onClick)
{
    // Covers kinds 1 to 4. The extra sets keep the enabled state they came with.
    for (int kind = kLookNormal; kind <= kLookDisabled; ++kind)
        SetSetListEnabled(GetLook(kind), false);
    if (onClick != nullptr)
        Subscribe(onClick, Clicked);
    const VisualItemSetList& normal = GetLook(kLookNormal);
    VisualItem* item = normal.empty() || normal.front() == nullptr ? nullptr : normal.front()->GetItem(0);
    if (item == nullptr) {
        // Without the hook nothing calls Render, so the button never draws itself. It is still
        // returned to the caller, with its click subscriber attached.
        LogError("BUTTON", QL50::Format("Button %s has no item to draw with", m_name));
        return;
    }
    auto hook = std::make_shared<ItemButtonRenderHook>(this);
    item->RenderEvent.push_back(hook);
    m_renderHook = hook;
    m_renderEvent = &item->RenderEvent;
}

VisualItemSetList& ItemButton::GetLook(int kind)
{
    if (kind < kLookNormal || kind > kLookSpare)
        FatalError("Can not return state list for button because of unknown type identifier");
    // Kinds count from 1 and the array from 0, so kLookSpare, 6, is the last slot, 5. The
    // reference is to the button's own list, and the factories fill the looks through it.
    return m_looks[size_t(kind - 1)];
}

void ItemButton::SetState(int state)
{
    // Mouse moves ask for the same state again and again; restarting the sequencer each time would
    // keep the fade from ever finishing.
    if (state == m_state)
        return;
    // The state being left becomes the base even if its own fade was unfinished. A press 80 ms
    // into a fade from normal to hover makes hover the base at full opacity, and pressed fades in
    // over it.
    m_previousState = m_state;
    m_state = state;
    m_stateSequencer->Restart();
}

void ItemButton::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Forgets a press in progress, so a release after the button is enabled again is no click.
    SetState(kNormal);
}

void ItemButton::SetVisibility(bool visible)
{
    // Compares where the fade is heading, not the opacity reached, so asking again for a fade
    // already under way does not restart it.
    const bool shown = m_visibility == kVisible || m_visibility == kAppearing;
    if (visible == shown)
        return;
    m_visibility = visible ? kAppearing : kDisappearing;
    if (m_visibilitySequencer->IsRunning()) {
        // Turn back from the opacity reached instead of jumping.
        m_visibilitySequencer->Seek(float(1.0 - m_visibilitySequencer->GetProgress()));
        m_visibilitySequencer->Resume();
    } else {
        m_visibilitySequencer->Restart();
    }
}

void ItemButton::SetVisibilityImmediately(bool visible)
{
    if ((visible && m_visibility == kVisible) || (!visible && m_visibility == kHidden))
        return;
    // Stops the fade before its end: a Finished event that arrived with kVisible or kHidden set
    // would end in the fatal branch of OnVisibilitySequencerFinished.
    m_visibilitySequencer->Pause();
    m_visibility = visible ? kVisible : kHidden;
}

float ItemButton::GetVisibilityAlpha() const
{
    switch (m_visibility) {
    case kHidden:
        return 0.0f;
    case kVisible:
        return 1.0f;
    case kAppearing:
        return float(m_visibilitySequencer->GetProgress());
    case kDisappearing:
        return float(1.0 - m_visibilitySequencer->GetProgress());
    default:
        FatalError("Unknown visibility flag - GetVisibilityAlpha");
    }
}

void ItemButton::OnStateSequencerFinished(std::shared_ptr<Sequencer>)
{
    // Equal states end the cross-fade: Render then draws one look instead of two.
    m_previousState = m_state;
}

void ItemButton::OnVisibilitySequencerFinished(std::shared_ptr<Sequencer>)
{
    if (m_visibility == kAppearing)
        m_visibility = kVisible;
    else if (m_visibility == kDisappearing)
        m_visibility = kHidden;
    else
        FatalError("Unknown visibility flag - OnVisibilitySequencerFinished");
}

void ItemButton::Render()
{
    // Updated before anything is read, so a fade that finishes in this call already counts for the
    // hidden check below. Both advance even while hidden, which is what lets a state fade run out
    // then.
    m_stateSequencer->Update();
    m_visibilitySequencer->Update();
    if (m_visibility == kHidden)
        return;
    // The normal set's transparency animations multiply together and apply to whichever look is
    // drawn. Values 0.5 and 0.8 give 0.4, and halfway through a fade-in the opacity is 0.2.
    float factor = 1.0f;
    const VisualItemSetList& normal = GetLook(kLookNormal);
    if (!normal.empty() && normal.front() != nullptr)
        for (const std::shared_ptr<KeyedAnimation>& animation :
             normal.front()->GetAnimations(kAnimationTransparency))
            if (animation)
                factor *= animation->GetValue().x;
    const float opacity = GetVisibilityAlpha() * factor;
    // The disabled look replaces the others at once, without a cross-fade; only the visibility
    // fade still applies.
    if (!m_enabled) {
        DrawLook(kLookDisabled, opacity);
        return;
    }
    // States 1 to 3 equal their look kinds, so a state can be passed as a kind. The old look stays
    // at full opacity while the new one comes in over it: at progress 0.25 they are drawn at
    // opacity and a quarter of it. Fading both would let the background show through.
    DrawLook(m_previousState, opacity);
    if (m_state != m_previousState)
        DrawLook(m_state, opacity * float(m_stateSequencer->GetProgress()));
}

void ItemButton::DrawLook(int kind, float opacity)
{
    for (VisualItemSet* set : GetLook(kind)) {
        VisualItem* item = set != nullptr ? set->GetItem(0) : nullptr;
        if (item == nullptr)
            continue;
        // Has to be set before each draw because looks can share a set. When hover falls back to
        // normal, the same item is drawn twice in one Render with different opacities.
        item->SetTransparency(opacity);
        item->Draw(kLookLayers, true, kLookDrawFlags);
    }
}

bool ItemButton::HitTest(const TPoint& point) const
{
    if (m_hitTest == nullptr)
        return false;
    // Finish has switched the sets off, so disabled items must still count as hit.
    const uint8_t flags = VisualItem::kHitWhenDisabled | VisualItem::kHitWhenNotSelectable |
                          (m_boundsOnly ? VisualItem::kHitBoundsOnly : 0);
    return m_hitTest->HitTest(point, flags);
}

bool ItemButton::OnMouseDown(const TPoint& point)
{
    if (!TakesMouse() || !HitTest(point))
        return false;
    SetState(kPressed);
    return true;
}

bool ItemButton::OnMouseUp(const TPoint& point)
{
    if (!TakesMouse())
        return false;
    bool clicked = false;
    // The handlers may drop every other reference to us, and we still set
    // our state afterwards.
    std::shared_ptr<ItemButton> self;
    // The press must have begun here and never left: OnMouseMove drops kPressed once the pointer
    // is off the button. Pressing, dragging away and back gives kHover, and the release is no
    // click.
    if (m_state == kPressed && HitTest(point)) {
        self = shared_from_this();
        // Handlers run while the state is still kPressed, and a state they set on the button is
        // overwritten by kNormal below.
        FireParametric<const std::shared_ptr<ItemButton>&>(Clicked, self);
        PlaySound(kClickSound);
        clicked = true;
    }
    SetState(kNormal);
    return clicked;
}

bool ItemButton::OnMouseMove(const TPoint& point)
{
    if (!TakesMouse())
        return false;
    if (!HitTest(point)) {
        SetState(kNormal);
        return false;
    }
    // Limits the hover sound to the moment of entering, and keeps a held button in its pressed
    // look while the pointer moves on it.
    if (m_state != kPressed && m_state != kHover) {
        SetState(kHover);
        if (m_hoverSound.IsNotEmpty())
            PlaySound(m_hoverSound);
    }
    return true;
}

} // namespace zandor_interactive

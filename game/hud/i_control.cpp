/*
 * Plays a control's keyed animation toward its shown or hidden half and reports the arrival
 * through an event. Show and Hide ask the animation manager first: a true answer fires the event
 * at once, a false one leads to Wait, which subscribes OnAnimationKey to the animation's KeyEvent.
 * That handler later ends the wait and fires. m_awaited keeps the name for the destructor, where
 * the pure virtual GetAnimationName can no longer be called.
 */
#include "game/hud/i_control.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// Builds a new handler per call, for Unsubscribe too, so the two are matched by control and method
// and not by the handler's address.
GeneralSubscriber* KeyHandler(IControl* control)
{
    return new ParametricHandler<IControl, const KeyedAnimationEventArg&>(control, &IControl::OnAnimationKey);
}

} // namespace

IControl::~IControl()
{
    // m_awaited stays set once a wait has ended, so a non-empty name means that the control waited
    // at some time, not that it still does.
    if (m_awaited.IsEmpty())
        return;
    AnimationManager* animations = GetAnimationManager();
    if (animations == nullptr)
        return;
    // With true a missing animation comes back as null; with false it would be a fatal error.
    if (const std::shared_ptr<KeyedAnimation> animation = animations->GetAnimation(m_awaited, true))
        Unsubscribe(KeyHandler(this), animation->KeyEvent);
}

void IControl::Show()
{
    const str name = GetAnimationName();
    AnimationManager* animations = GetAnimationManager();
    if (animations == nullptr || animations->PatternHalfAnimShow(name))
        Fire(Shown);
    else
        Wait(name);
}

void IControl::Hide()
{
    const str name = GetAnimationName();
    AnimationManager* animations = GetAnimationManager();
    if (animations == nullptr || animations->PatternHalfAnimHide(name))
        Fire(Hidden);
    else
        Wait(name);
}

bool IControl::OnMouseMove(const TPoint&)
{
    return false;
}

bool IControl::OnMouseDown(const TPoint&)
{
    return false;
}

void IControl::OnAnimationKey(const KeyedAnimationEventArg& arg)
{
    const str name = GetAnimationName();
    if (arg.animationName.Compare(name, str::kIgnoreCase) != 0)
        return;
    const std::shared_ptr<KeyedAnimation> animation = GetAnimationManager()->GetAnimation(name, false);
    animation->SeekToKey(arg.keyName);
    const Event* done = nullptr;
    if (arg.keyName.Compare("hidden", str::kIgnoreCase) == 0)
        done = &Hidden;
    else if (arg.keyName.Compare("visible", str::kIgnoreCase) == 0)
        done = &Shown;
    if (done == nullptr)
        return;
    // Leaving first lets a handler of the event wait for the animation again.
    // A second wait of this handler is removed as well, so one key answers
    // every wait once.
    Unsubscribe(KeyHandler(this), animation->KeyEvent);
    Fire(*done);
}

void IControl::Wait(const str& name)
{
    m_awaited = name;
    const std::shared_ptr<KeyedAnimation> animation = GetAnimationManager()->GetAnimation(name, false);
    Subscribe(KeyHandler(this), animation->KeyEvent);
}

void IControl::Fire(const Event& event)
{
    // The subscribers may drop the HUD's hold on the control.
    const std::shared_ptr<IControl> self = shared_from_this();
    FireParametric<const std::shared_ptr<IControl>&>(event, self);
}

} // namespace zandor_interactive

#pragma once

#include "game/core/events.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

struct KeyedAnimationEventArg;

// The base of the HUD's exchangeable controls. Each control names a keyed
// animation whose key "visible" stands for shown and "hidden" for hidden;
// Show and Hide play it toward that half and fire Shown or Hidden, at once
// when there is nothing to wait for, else when the animation enters the key.
// Always owned through a shared pointer: the events hand out the control.
class IControl : public std::enable_shared_from_this<IControl>
{
public:
    enum Type
    {
        kHoList = 1,
        kInventoryBar = 3,
    };

    IControl() = default;
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;
    // Leaves the animation it waits for, when that still exists.
    virtual ~IControl();

    virtual int GetType() const = 0;
    virtual void Show();
    virtual void Hide();
    virtual void Draw() = 0;
    virtual void Update() {}
    // True when the control reacted.
    virtual bool OnMouseMove(const QL50::TPoint& point);
    // True when the control took the press.
    virtual bool OnMouseDown(const QL50::TPoint& point);
    virtual QL50::str GetAnimationName() const = 0;

    void OnAnimationKey(const KeyedAnimationEventArg& arg);

    // Subscribers take const std::shared_ptr<IControl>&.
    Event Shown;
    Event Hidden;

private:
    // Waits are not merged: each subscribes the handler once more, and the
    // first "visible" or "hidden" answers them all.
    void Wait(const QL50::str& name);
    void Fire(const Event& event);

    QL50::str m_awaited;
};

} // namespace zandor_interactive

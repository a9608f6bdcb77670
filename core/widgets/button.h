#pragma once

#include "core/script/button_interface.h"
#include "core/widgets/layered_window.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {

class TLuaFunction;
class TSound;
class TTexture;

// The engine's push, toggle and radio button. Its look is one layer of
// image windows per visual state; its behaviour a small state machine driven
// by the mouse. A click plays its click sound, runs its action (normally a
// Lua function of its table), posts a command message for the scripts, can
// close its dialog, and updates its toggle or radio state. Modal windows
// press buttons for hot keys, Enter and Escape; text windows for links.
class TButton : public TLayered<TButtonInterface>
{
public:
    enum Type
    {
        kPush = 0,
        kToggle = 1,
        kRadio = 2,
    };
    enum State
    {
        kNormal = 0,
        kPressed = 1,
        kRollover = 2,
        kClicked = 3, // only as the new state handed to OnStateChanged
    };

    // What a click does besides the button's own effect.
    class Action
    {
    public:
        virtual ~Action() = default;
        virtual void Do(TButton* button) = 0;
    };

    // Hands a Lua function to the window script, which runs it with a
    // command message; meanwhile the global "GetButtonName" answers the
    // button's name.
    class LuaAction : public Action
    {
    public:
        explicit LuaAction(std::unique_ptr<TLuaFunction> command);
        ~LuaAction() override;
        void Do(TButton* button) override;
        TLuaFunction* GetCommand() const { return m_command.get(); }

    private:
        std::unique_ptr<TLuaFunction> m_command;
    };

    static TWindow* Create();
    static TClassId GetClassId();

    TButton();
    ~TButton() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    bool OnAttach() override;
    void Init(const TWindowStyle& style) override;
    void PostChildrenInit(const TWindowStyle& style) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // TButtonInterface. Click is a hot key's click: ClickButton without its
    // answer.
    bool Press() override;
    void Click() override;
    bool IsChecked() const override { return m_checked; }
    void SetChecked(bool checked) override;

    // The click: sound, Press, toggle or radio state. False when the button
    // should not return to its rollover look (the click took it away).
    virtual bool ClickButton();
    virtual void OnStateChanged(int newState, int oldState);
    virtual void SetState(int state);

    void SetType(int type);
    int GetType() const { return m_type; }
    int GetState() const { return m_state; }
    void SetAction(Action* action);
    Action* GetAction() const { return m_action.get(); }
    // A sound held in memory; index 1 clicks, 2 rolls over.
    void SetSound(const str& name, int index);
    // Dark pixels (red, green and blue below 20) of the mask are holes.
    void SetMask(const std::shared_ptr<TTexture>& texture);
    void Toggle();
    // True (after leaving the hover state) when the point, in the button's
    // coordinates, is off the button or on a hole of its mask.
    bool IsOutside(const TPoint& point);
    // The caption: the child text window named "label".
    void SetLabel(const str& text);
    str GetLabel();

private:
    bool IsOnScreen() const;
    void PlaySound(int index);

    int m_type = kPush;
    int m_state = kNormal;
    bool m_checked = false;
    std::unique_ptr<Action> m_action;
    // Actions replaced while their own Do runs go when it returns.
    int m_actionDepth = 0;
    std::vector<std::unique_ptr<Action>> m_retiredActions;
    std::shared_ptr<TSound> m_sounds[3];
    std::vector<uint32_t> m_mask;
    int m_maskWidth = 0;
    int m_maskHeight = 0;
};

// The window as a button widget when it is one, else null.
TButton* AsButtonWidget(TWindow* window);

} // namespace QL50

#pragma once

#include "core/script/window.h"

namespace QL50 {

// What modal windows and spiders ask of a button: the button widget derives
// from this and answers the kind-of check for its identity as well as its
// own.
class TButtonInterface : public TWindow
{
public:
    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    // Enter and Escape press the default and cancel buttons; true when the
    // press did something.
    virtual bool Press() = 0;
    // A hot key clicks its button.
    virtual void Click() = 0;
    virtual bool IsChecked() const = 0;
    virtual void SetChecked(bool checked) = 0;
};

// The window as a button when it is one, else null.
TButtonInterface* AsButton(TWindow* window);

} // namespace QL50

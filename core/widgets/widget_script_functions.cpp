/*
 * Connects the widget classes to the window script's Lua state, as functions that scripts call and
 * as classes that window descriptions create by name. Apart from DoSelectLayer, which works on the
 * script's current parent, the functions look a widget up by name under the top modal window and
 * narrow it to the type they need. InstallWidgetServices hooks the installation into window-script
 * creation.
 */
#include "core/widgets/widget_script_functions.h"

#include "core/platform/engine_services.h"
#include "core/renderer/texture.h"
#include "core/script/lua_object_wrapper.h"
#include "core/script/lua_value.h"
#include "core/script/script_export.h"
#include "core/script/window_manager.h"
#include "core/script/window_script.h"
#include "core/widgets/button.h"
#include "core/widgets/cross_sell_window.h"
#include "core/widgets/image.h"
#include "core/widgets/layered_window.h"
#include "core/widgets/model_view.h"
#include "core/widgets/slider.h"
#include "core/widgets/text_edit.h"
#include "core/widgets/text_window.h"

#include <memory>

namespace QL50 {

namespace {

// Only the top modal window is searched, so a widget in a window beneath it is not found while
// that modal is up. Null stands for a missing manager, no modal and no match alike.
TWindow* FindInTopModal(const str& name)
{
    TWindowManager* manager = GetWindowManager();
    TWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
    return top != nullptr ? top->FindChild(name, -1) : nullptr;
}

TWindow* CurrentParent()
{
    TWindowManager* manager = GetWindowManager();
    auto* script = manager != nullptr ? dynamic_cast<TWindowScript*>(manager->GetScript()) : nullptr;
    return script != nullptr ? script->GetCurrentParent() : nullptr;
}

str GetLabel(str name)
{
    TWindowManager* manager = GetWindowManager();
    // With no modal the answer is an empty string, while a name that fails under an open modal
    // comes back with a suffix: "ok" becomes "ok_is_not_found".
    if (manager == nullptr || manager->GetTopModal() == nullptr) {
        return str();
    }
    TWindow* window = FindInTopModal(name);
    if (window == nullptr) {
        return name + str("_is_not_found");
    }
    if (TText* text = AsText(window)) {
        return text->GetLabel();
    }
    if (TButton* button = AsButtonWidget(window)) {
        return button->GetLabel();
    }
    return name + str("_is_not_a_TText_window_or_TButton");
}

void SetLabel(str name, str text)
{
    TWindow* window = FindInTopModal(name);
    if (TText* label = AsText(window)) {
        label->SetLabel(text);
    } else if (TButton* button = AsButtonWidget(window)) {
        button->SetLabel(text);
    }
}

void SetBitmap(str name, str image, float scale)
{
    if (TImage* window = AsImage(FindInTopModal(name))) {
        window->SetImage(TTexture::Get(image), scale);
    }
}

// Lua: SetCommand (name, function).
int SetCommand(lua_State* L)
{
    const str name = GetLuaString(L, 1);
    // The function is looked for at the stack top, so it has to be the last argument; anything
    // else there ends the call before a TLuaFunction is made.
    if (!lua_isfunction(L, -1)) {
        return 0;
    }
    // The unique_ptr frees the command again if the name leads to no button; otherwise the action
    // takes it over.
    auto command = std::make_unique<TLuaFunction>(L);
    if (TButton* button = AsButtonWidget(FindInTopModal(name))) {
        button->SetAction(new TButton::LuaAction(std::move(command)));
    }
    return 0;
}

void DoSelectLayer(int layer)
{
    if (TLayerSelector* layered = AsLayered(CurrentParent())) {
        layered->SetLayer(layer);
    }
}

void SetModel(str name, str model, str animation)
{
    if (TModelView* view = AsModelView(FindInTopModal(name))) {
        view->SetModel(model, animation);
    }
}

bool ImageLoaded(str name)
{
    TImage* image = AsImage(FindInTopModal(name));
    return image != nullptr && image->GetTexture() != nullptr;
}

} // namespace

void RegisterWidgetScriptFunctions(lua_State* L)
{
    RegisterScriptFunction(L, "GetLabel", &GetLabel);
    RegisterScriptFunction(L, "SetLabel", &SetLabel);
    RegisterScriptFunction(L, "_SetBitmap", &SetBitmap);
    RegisterScriptFunction(L, "SetCommand", &SetCommand);
    RegisterScriptFunction(L, "DoSelectLayer", &DoSelectLayer);
    RegisterScriptFunction(L, "ImageLoaded", &ImageLoaded);
    RegisterScriptFunction(L, "SetModel", &SetModel);
}

void RegisterWidgetClasses(TWindowScriptInterface& script)
{
    script.RegisterWindowClass(str("Slider"), &TSlider::Create);
    script.RegisterWindowClass(str("Bitmap"), &TImage::Create);
    script.RegisterWindowClass(str("Button"), &TButton::Create);
    script.RegisterWindowClass(str("Text"), &TText::Create);
    script.RegisterWindowClass(str("TextEdit"), &TTextEdit::Create);
    script.RegisterWindowClass(str("ZIzarWindow"), &TXSellWindow::Create);
    script.RegisterWindowClass(str("ModelView"), &TModelView::Create);
}

void InstallWidgets(TWindowScriptInterface& script)
{
    RegisterWidgetScriptFunctions(script.GetState());
    RegisterWidgetClasses(script);
}

void InstallWidgetServices()
{
    TEngineServices::WindowManager& slots = EngineServices().windowManager;
    // The old slot is copied before the slot is overwritten, and the lambda keeps that copy. Going
    // through the slot again would call the lambda itself without end.
    std::function<void()> makeScript = slots.createWindowScript;
    slots.createWindowScript = [makeScript] {
        // The earlier maker runs first, because the script it leaves in the manager is the one the
        // widgets are installed on.
        if (makeScript) {
            makeScript();
        }
        TWindowManager* manager = GetWindowManager();
        if (TWindowScriptInterface* script = manager != nullptr ? manager->GetScript() : nullptr) {
            InstallWidgets(*script);
        }
    };
}

} // namespace QL50

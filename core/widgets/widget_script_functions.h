#pragma once

#include <lua.hpp>

namespace QL50 {

class TWindowScriptInterface;

// The window-script functions that work on widgets: "GetLabel", "SetLabel",
// "_SetBitmap", "SetCommand", "DoSelectLayer", "ImageLoaded" and "SetModel"
// (name, model, animation), registered
// as globals of the window script's state.
void RegisterWidgetScriptFunctions(lua_State* L);

// Makes the widget classes creatable by name from window descriptions:
// "Slider", "Bitmap", "Button", "Text", "TextEdit", the cross-sell panel
// "ZIzarWindow" and the model view "ModelView".
void RegisterWidgetClasses(TWindowScriptInterface& script);

// Both of the above on the window script.
void InstallWidgets(TWindowScriptInterface& script);

// Wraps the platform's window-script slot so that the widgets join every
// window script the engine makes. Call after InstallWindowManagerServices.
void InstallWidgetServices();

} // namespace QL50

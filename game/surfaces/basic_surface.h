#pragma once

#include "game/core/events.h"
#include "game/surfaces/surface_types.h"

#include "core/platform/platform.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace QL50 {
class TClock;
class TLuaTable;
class TTexture;
} // namespace QL50

namespace zandor_interactive {

class CheatSet;
class TransitionBase;

// One layer of the game's screen: a rectangle with its own name, clock and
// Lua description, a visibility state machine whose appearing and
// disappearing run through transitions, linked surfaces drawn under and over
// it, and the walk along which mouse and key input travel through them.
//
// Surfaces are always held through shared pointers; every event passes the
// surface as one. The surface factory fills in what a surface description
// gives (name, rectangle, transitions, linked surfaces, clock) and loads it;
// the surface container activates, updates, draws and feeds it.
class BasicSurface : public std::enable_shared_from_this<BasicSurface>
{
public:
    explicit BasicSurface(const QL50::str& root);
    virtual ~BasicSurface();
    BasicSurface(const BasicSurface&) = delete;
    BasicSurface& operator=(const BasicSurface&) = delete;

    virtual bool IsOfKind(int kind) const;
    // Draws by visibility: itself when shown, its transition while appearing
    // or disappearing, nothing when hidden.
    virtual void Render(RenderType::Type what);
    // Draws the surface whatever its visibility (transitions snapshot it so).
    virtual void RenderNow(RenderType::Type what);
    virtual void ForceRender(RenderType::Type what, bool useRenderSource);
    // Whether the content may appear; a show waits until it may.
    virtual bool IsReady();
    // Asks for whatever textures are not loaded yet, at once.
    virtual void ReloadTextures();
    virtual std::shared_ptr<BasicSurface> GetUnderSurface() const;
    // The main surface closes with a linked surface that closes.
    virtual void SetUnderSurface(std::shared_ptr<BasicSurface> surface);
    virtual std::shared_ptr<BasicSurface> GetOverSurface() const;
    virtual void SetOverSurface(std::shared_ptr<BasicSurface> surface);
    // Hides the surface, fires closed and runs the close callback; the source
    // is the linked surface that closed, if any.
    virtual void Close(std::shared_ptr<BasicSurface> source);
    virtual void SetVisible(bool show);
    virtual void SetVisibleStatus(ElementVisibility::Visibility status);
    virtual void SetRect(const QL50::TRect& rect);
    virtual TransitionBase* GetAppearTransition() const;
    virtual TransitionBase* GetDisappearTransition() const;
    virtual void UseAltAppearTransition(bool use);
    virtual void UseAltDisappearTransition(bool use);
    // The surface takes ownership; null empties the slot.
    virtual void SetAppearTransition(TransitionBase* transition, bool alternative);
    virtual void SetDisappearTransition(TransitionBase* transition, bool alternative);
    // Empties the closed, activated and deactivated events.
    virtual void ClearEvents();
    // 1 greys the render texture, 2 replaces it with a copy.
    virtual void ApplyModification(int kind);
    virtual void LoadConfig();
    virtual void Update();
    virtual void DrawContent();
    // Runs once after the surface was first drawn to the screen.
    virtual void OnStart();
    virtual void DrawRenderTexture();
    // OnStart runs again after the next drawing to the screen.
    virtual void ResetStart();
    // A switch takes the surface out of its slot.
    virtual void OnSwitchedOut();
    virtual void Activate();
    virtual void OnActivating();
    // Blocks input and pauses the clock; the surface stays as visible as it
    // was, and its linked surfaces are left alone.
    virtual void Deactivate();
    // The render rectangle of the surface this one is linked to.
    virtual void OnLinkedRectChanged(const QL50::TRect& rect);
    // The handled flag is shared by every surface of one walk.
    virtual void OnMouseMove(const QL50::TPoint& point, bool& handled);
    virtual void OnMouseDown(const QL50::TPoint& point, bool& handled);
    virtual void OnMouseUp(const QL50::TPoint& point, bool& handled);
    virtual void OnMouseLeave();
    // Key codes as the engine's windows receive them.
    virtual void OnKeyDown(int key, int modifiers, bool& handled);
    virtual void OnExtendedMouseEvent(const QL50::TPoint& point, QL50::TPlatform::ExtendedMouseEvents kind);
    virtual void OnVisibleStatusChanged(ElementVisibility::Visibility status);
    virtual void OnAppearFinished();
    virtual void OnDisappearFinished();
    // A picture of the surface as drawn at (0, 0), of its rectangle's size;
    // empty when the device refuses the texture.
    virtual std::shared_ptr<QL50::TTexture> RenderToTexture(RenderType::Type what);
    virtual void PropagateRect(const QL50::TRect& rect);
    virtual bool RendersOverSurface() const;
    virtual bool RendersUnderSurface() const;
    // Whether a window that shows the surface blocks what is behind it.
    virtual bool IsModalBlocking() const;

    QL50::str GetName() const { return m_name; }
    void SetName(const QL50::str& name) { m_name = name; }
    QL50::str GetRoot() const { return m_root; }
    const QL50::TRect& GetRect() const { return m_rect; }
    // The rectangle the surface covers on the screen.
    QL50::TRect GetRenderRect() const;
    ElementVisibility::Visibility GetVisibleStatus() const { return m_visibleStatus; }
    bool IsAppearPending() const { return m_appearPending; }
    bool IsActive() const { return m_active; }
    bool IsInputBlocked() const { return m_inputBlocked; }
    // The container lets a surface it takes out for a switch finish
    // disappearing.
    void SetInputBlocked(bool blocked) { m_inputBlocked = blocked; }
    // A paused surface keeps its place but is left out of the game's running
    // (its description says so).
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPervasive() const { return m_pervasive; }
    void SetPervasive(bool pervasive) { m_pervasive = pervasive; }
    bool TakesInputEverywhere() const { return m_inputEverywhere; }
    int GetClockId() const { return m_clockId; }
    void SetClockId(int id) { m_clockId = id; }
    int32_t GetContainerType() const { return m_containerType; }
    void SetContainerType(int32_t type) { m_containerType = type; }
    const std::shared_ptr<QL50::TClock>& GetClock() const { return m_clock; }
    QL50::str GetCloseCallback() const { return m_closeCallback; }
    const CheatSet* GetCheatSet() const { return m_cheatSet.get(); }
    int GetFirstDrawState() const { return m_firstDrawState; }
    int GetRenderSource() const { return m_renderSource; }
    void SetRenderSource(int source) { m_renderSource = source; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    const std::shared_ptr<QL50::TTexture>& GetRenderTexture() const { return m_renderTexture; }
    void SetRenderTexture(std::shared_ptr<QL50::TTexture> texture) { m_renderTexture = std::move(texture); }

    // Loads the linked surfaces, then the description, then one update; fires
    // loaded. Runs under the surface's clock.
    void Load();
    // The per-frame step the container runs for each active surface.
    void UpdateVisibility();

    // The input walk along the chain of linked surfaces: over-surfaces see an
    // event before their surface, a surface before its under-surfaces.
    void DispatchMouseMove(const QL50::TPoint& point, bool& handled);
    void DispatchMouseDown(const QL50::TPoint& point, bool& handled);
    void DispatchMouseUp(const QL50::TPoint& point, bool& handled);
    void DispatchKeyDown(int key, int modifiers, bool& handled);
    // Runs from the bottom of the chain up.
    void DispatchMouseLeave();

    Event ClosedEvent;            // shared_ptr<BasicSurface>
    Event LoadedEvent;            // shared_ptr<BasicSurface>
    Event DestroyedEvent;         // str: the name
    Event ActivatedEvent;         // shared_ptr<BasicSurface>
    Event DeactivatedEvent;       // shared_ptr<BasicSurface>
    Event VisibilityEvent;        // ElementVisibility::Visibility
    Event SurfaceVisibilityEvent; // shared_ptr<BasicSurface>, ElementVisibility::Visibility

protected:
    void SetInputEverywhere(bool everywhere) { m_inputEverywhere = everywhere; }

private:
    using Press = void (BasicSurface::*)(const QL50::TPoint&, bool&);
    void DispatchPress(const QL50::TPoint& point, bool& handled, Press press);
    // The walk every dispatch shares; see the .cpp.
    using Linked = std::shared_ptr<BasicSurface> BasicSurface::*;
    template <class Visit> void WalkInput(Linked first, Linked next, bool skipTransitions, Visit visit);
    std::shared_ptr<BasicSurface> Self();
    void Link(std::shared_ptr<BasicSurface>& slot, std::shared_ptr<BasicSurface> surface);
    void Adopt(TransitionBase*& slot, TransitionBase* transition, void (BasicSurface::*finished)());

    QL50::str m_root;
    ElementVisibility::Visibility m_visibleStatus = ElementVisibility::kShown;
    std::shared_ptr<BasicSurface> m_underSurface;
    std::shared_ptr<BasicSurface> m_overSurface;
    bool m_appearPending = false;
    bool m_useAltAppear = false;
    bool m_useAltDisappear = false;
    TransitionBase* m_appear = nullptr;
    TransitionBase* m_altAppear = nullptr;
    TransitionBase* m_disappear = nullptr;
    TransitionBase* m_altDisappear = nullptr;
    QL50::str m_name;
    QL50::str m_closeCallback;
    bool m_active = false;
    bool m_inputBlocked = false;
    bool m_pervasive = false;
    bool m_paused = false;
    bool m_inputEverywhere = false;
    QL50::TRect m_rect;
    int m_clockId;
    int32_t m_containerType = 0;
    std::shared_ptr<QL50::TClock> m_clock;
    int m_renderSource = 0;
    std::shared_ptr<QL50::TTexture> m_renderTexture;
    std::unique_ptr<CheatSet> m_cheatSet;
    int m_firstDrawState = 0;
    float m_scale = 1.0f;
};

// Runs "scripts/surfaces/<name>.lua" in the game's script while the Lua
// function GetSurfaceRoot answers the surface's root, and takes the table
// the script leaves in the global "surface" (null when it leaves none). The
// global is cleared before and after, so one surface never sees another's.
std::unique_ptr<QL50::TLuaTable> LoadConfigScript(BasicSurface& surface, const QL50::str& scriptName);
// The same for a surface's root folder, before the surface is made.
std::unique_ptr<QL50::TLuaTable> LoadConfigScript(const QL50::str& root, const QL50::str& scriptName);

// Runs Lua text in the game's script (nothing without one); a failure is
// logged and leaves the stack as it was.
void RunGameLuaText(const QL50::str& code);

} // namespace zandor_interactive

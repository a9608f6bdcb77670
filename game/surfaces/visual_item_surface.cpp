/*
 * Loads a surface's items, sounds, animations and mouse activity from its script, then updates and
 * draws them and shakes them on request. LoadConfig builds the items at their table positions, and
 * SetRect shifts them to the surface's place. Mouse calls go to the activity stack, whose events
 * come back to the OnSet methods and leave again as the surface's own events with the surface
 * attached. The item manager owns the sets that the stack points to, so the hover must be dropped
 * before the items go.
 */
#include "game/surfaces/visual_item_surface.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/surface_texture_list.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/effect_list.h"
#include "game/animation/motion_manager.h"
#include "game/core/ambient_sound_manager.h"
#include "game/core/clock_manager.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <cmath>
#include <random>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Applied once per drawn frame. After the 50 frames of one shake about 0.605 of the amplitude is
// left, so 10 has shrunk to about 6.
constexpr float kShakeDecay = 0.99f;
constexpr int kKindVisualItemSurface = 1;

// A uniform double in [0, 1) from 53 random bits of the generator.
double Uniform53(std::mt19937& generator)
{
    // The two draws stand in separate statements so that their order is fixed; inside one
    // expression the compiler could choose either first.
    const double high = double(generator() >> 5);
    const double low = double(generator() >> 6);
    // The 27 high bits are shifted up by 26 places and joined by the 26 low bits, then divided by
    // 2 to the 53rd, so the result stays below 1.
    return (high * 67108864.0 + low) / 9007199254740992.0;
}

// A whole number between -limit and limit inclusive.
float ShakeComponent(std::mt19937& generator, float amplitude)
{
    // An amplitude of 3.96 gives limit 3 and seven equally likely values, -3 to 3. From 0 up to
    // just below 1 the limit is 0 and nothing moves. Whole offsets also let DrawContent take a
    // shift back without rounding at ordinary positions.
    const double limit = std::trunc(double(amplitude));
    return float(std::trunc(Uniform53(generator) * (2.0 * limit + 1.0)) - limit);
}

} // namespace

// The stack's events are tied to this object's virtual OnSet methods, so a subclass override is
// what gets called.
VisualItemSurface::VisualItemSurface(const str& root)
    : BasicSurface(root), m_items(std::make_unique<VisualItemManager>()),
      m_sounds(std::make_unique<AmbientSoundManager>()), m_effects(std::make_unique<EffectList>()),
      m_motions(std::make_unique<MotionManager>())
{
    m_motions->SetPersistent(false);
    Subscribe(
        new ParametricHandler<VisualItemSurface, VisualItemSet*>(this, &VisualItemSurface::OnSetPressed),
        m_activity.PressEvent);
    Subscribe(
        new ParametricHandler<VisualItemSurface, VisualItemSet*>(this, &VisualItemSurface::OnSetReleased),
        m_activity.ReleaseEvent);
    Subscribe(
        new ParametricHandler<VisualItemSurface, VisualItemSet*>(this, &VisualItemSurface::OnSetEntered),
        m_activity.EnterEvent);
    Subscribe(
        new ParametricHandler<VisualItemSurface, VisualItemSet*>(this, &VisualItemSurface::OnSetMovedOver),
        m_activity.MoveEvent);
    Subscribe(new ParametricHandler<VisualItemSurface, VisualItemSet*>(this, &VisualItemSurface::OnSetLeft),
              m_activity.LeaveEvent);
}

VisualItemSurface::~VisualItemSurface()
{
    // The game's windows close before the session goes, so the motion
    // managers are still there to take the states.
    m_motions->SaveMotionStates();
    // The sets go with the item manager; the stack must not outlive them
    // holding their pointers in a hover.
    m_activity.ForgetHover();
}

bool VisualItemSurface::IsOfKind(int kind) const
{
    return kind == kKindVisualItemSurface || BasicSurface::IsOfKind(kind);
}

// Only the items' textures count; sounds, effects and motions do not hold the surface back.
bool VisualItemSurface::IsReady()
{
    return m_items->GetTextures().IsLoaded();
}

void VisualItemSurface::ReloadTextures()
{
    m_items->GetTextures().LoadAllNow();
}

// Only the top-left corner moves the items; a change of size alone shifts nothing. Going from
// (100, 50) to (0, 0) moves them by (-100, -50).
void VisualItemSurface::SetRect(const TRect& rect)
{
    BasicSurface::SetRect(rect);
    const TPoint topLeft(rect.left, rect.top);
    m_items->MoveItems(TVec2(float(topLeft.x - m_placedAt.x), float(topLeft.y - m_placedAt.y)));
    // Must be stored after the move, or the next call would measure its shift from an outdated
    // place.
    m_placedAt = topLeft;
}

// The root has to end with a slash: "dev/test/" gives "dev/test/images/".
str VisualItemSurface::GetImagesPath() const
{
    return Format("%simages/", GetRoot());
}

// The order matters: items are loaded before the animations and the activity stack that refer to
// them. Without a script the surface stays empty, but its sounds, rectangle and motion states are
// still set up.
void VisualItemSurface::LoadConfig()
{
    BasicSurface::LoadConfig();
    std::unique_ptr<TLuaTable> config = LoadConfigScript(*this, "visual_item_surface");
    // Items are made at their table positions, relative to the surface.
    m_placedAt = TPoint(0, 0);
    if (config) {
        LoadVisualItemsFromTable(*m_items, *config, "surface_items", GetImagesPath(), -1, false);
        LoadVisualItemsFromTable(*m_items, *config, "surface_texts", str(), -1, false);
        if (std::unique_ptr<TLuaTable> sound = config->GetTable("sound"))
            m_sounds->LoadFromTable(*sound);
        // Animations of items may use the effect list; those of texts are given none.
        LoadVisualItemAnimations(*m_items, *config, "surface_items", ItemAnimationFlag(), m_effects.get());
        LoadVisualItemAnimations(*m_items, *config, "surface_texts", ItemAnimationFlag(), nullptr);
    }
    // The sounds start when the surface is activated.
    m_sounds->SetPaused(true);
    m_sounds->SetOwnerName(GetName());
    // Applies the known rectangle again. Since m_placedAt was just reset, this moves the new items
    // by the full top-left corner.
    SetRect(GetRect());
    if (config) {
        std::unique_ptr<TLuaTable> stack = config->GetTable("activity_stack");
        m_activity.Load(stack.get(), *m_items);
    }
    config.reset();
    // The key is set first, so that the motion states are loaded under this surface's name.
    m_motions->SetKey(GetName());
    m_motions->LoadMotionStates();
}

// Items go first, then effects, then motions. The shake does not advance here, but with each drawn
// frame.
void VisualItemSurface::Update()
{
    BasicSurface::Update();
    m_items->Update();
    m_effects->Update();
    m_motions->Update();
}

TVec2 VisualItemSurface::NextShakeOffset()
{
    std::shared_ptr<TClock> clock = GetCurrentGameClock();
    // The generator is seeded afresh from the game time, so frames drawn at the same time get the
    // same random numbers. Without a clock the seed is 0.
    std::mt19937 generator(clock ? uint32_t(clock->GetTime()) : 0u);
    // Y is drawn before x; swapping them would change the offset that a given time produces.
    const float y = ShakeComponent(generator, m_shakeAmplitude.y);
    const float x = ShakeComponent(generator, m_shakeAmplitude.x);
    return TVec2(x, y);
}

void VisualItemSurface::DrawContent()
{
    TVec2 offset;
    // Read once, before the count drops, so that the last shaken frame is also moved back.
    const bool shaking = m_shakeFrames != 0;
    if (shaking) {
        offset = NextShakeOffset();
        m_items->MoveItems(offset);
        // Shrunk after the offset is taken, so the first frame uses the full amplitude.
        m_shakeAmplitude = TVec2(m_shakeAmplitude.x * kShakeDecay, m_shakeAmplitude.y * kShakeDecay);
    }
    m_items->Draw();
    if (shaking) {
        // Back by exactly this frame's offset: every item, pictures moved by
        // code, texts and rectangles alike, ends where it stood before.
        m_items->MoveItems(TVec2(-offset.x, -offset.y));
        --m_shakeFrames;
    }
    // Effects are drawn after the items are back in place, so they lie on top and do not shake.
    if (m_drawsEffects) {
        m_effects->PreDraw();
        m_effects->Draw();
    }
}

// Even a zero amplitude adds its frames, and the count falls only when the surface is drawn.
void VisualItemSurface::AddShake(const TVec2& amplitude)
{
    m_shakeFrames += kShakeFrames;
    m_shakeAmplitude = TVec2(m_shakeAmplitude.x + amplitude.x, m_shakeAmplitude.y + amplitude.y);
}

void VisualItemSurface::Activate()
{
    BasicSurface::Activate();
    m_sounds->SetEnabled(true);
    GetGameWindowInterface().SetSecondaryCursor(str());
}

void VisualItemSurface::Deactivate()
{
    BasicSurface::Deactivate();
    m_sounds->SetEnabled(false);
    // Drops the hover without leave events, unlike ClearHover in the mouse methods.
    m_activity.ForgetHover();
}

// A move already handled elsewhere means the mouse is no longer over these sets, so they get their
// leave events, even if the surface is not taking the mouse.
void VisualItemSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    if (handled) {
        m_activity.ClearHover();
        return;
    }
    if (TakesMouse()) {
        // The stack gets a copy of the flag, so whatever it sets there, the caller's flag stays
        // false and the move is not marked as handled.
        bool moved = handled;
        m_activity.OnMouseMove(moved, point);
    }
}

// The press counts as handled only if the stack finds a set for it; a press beside the sets stays
// free for others.
void VisualItemSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (handled || !TakesMouse())
        return;
    if (m_activity.Dispatch(point, ActivityStack::kClick, m_activity.PressEvent, m_items.get()))
        handled = true;
}

// No record of the press is kept here, so a release is reported for the set under the mouse
// wherever the button went down.
void VisualItemSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    if (handled || !TakesMouse())
        return;
    if (m_activity.Dispatch(point, ActivityStack::kClick, m_activity.ReleaseEvent, m_items.get()))
        handled = true;
}

void VisualItemSurface::OnMouseLeave()
{
    if (TakesMouse())
        m_activity.ClearHover();
}

// The surface must be held by a shared_ptr, since shared_from_this fails otherwise. It therefore
// cannot fire from the constructor or the destructor, and the destructor forgets its hover instead
// of clearing it.
void VisualItemSurface::FireSetEvent(const Event& event, VisualItemSet* set)
{
    FireParametric2<std::shared_ptr<BasicSurface>, VisualItemSet*>(event, shared_from_this(), set);
}

// This and the four methods below are the only way from the stack to the public events. An
// override that does not call the base method silences that event for its listeners.
void VisualItemSurface::OnSetPressed(VisualItemSet* set)
{
    FireSetEvent(SetPressedEvent, set);
}

void VisualItemSurface::OnSetReleased(VisualItemSet* set)
{
    FireSetEvent(SetReleasedEvent, set);
}

void VisualItemSurface::OnSetEntered(VisualItemSet* set)
{
    FireSetEvent(SetEnteredEvent, set);
}

void VisualItemSurface::OnSetMovedOver(VisualItemSet* set)
{
    FireSetEvent(SetMovedOverEvent, set);
}

void VisualItemSurface::OnSetLeft(VisualItemSet* set)
{
    FireSetEvent(SetLeftEvent, set);
}

} // namespace zandor_interactive

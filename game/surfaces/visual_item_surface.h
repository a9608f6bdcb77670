#pragma once

#include "game/surfaces/activity_stack.h"
#include "game/surfaces/basic_surface.h"

#include "core/platform/vec.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class AmbientSoundManager;
class EffectList;
class MotionManager;
class VisualItemManager;
class VisualItemSet;

// The surface that shows something: the visual items of its Lua description
// (pictures, texts, particles and their animations), its ambient sounds, the
// activity stack that turns the mouse into events of its sets, an effect
// list, a motion manager and a screen shake. Item positions in the tables
// are relative to the surface's top-left corner.
class VisualItemSurface : public BasicSurface
{
public:
    // A shake lasts this many drawn frames per AddShake.
    static constexpr uint32_t kShakeFrames = 50;

    explicit VisualItemSurface(const QL50::str& root);
    ~VisualItemSurface() override;

    bool IsOfKind(int kind) const override;
    bool IsReady() override;
    void ReloadTextures() override;
    void SetRect(const QL50::TRect& rect) override;
    void LoadConfig() override;
    void Update() override;
    void DrawContent() override;
    void Activate() override;
    void Deactivate() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;

    virtual VisualItemManager* GetItemManager() const { return m_items.get(); }
    virtual MotionManager* GetMotionManager() const { return m_motions.get(); }
    virtual EffectList* GetEffectList() const { return m_effects.get(); }
    virtual ActivityStack* GetActivityStack() { return &m_activity; }
    virtual AmbientSoundManager* GetAmbientSounds() const { return m_sounds.get(); }
    // Both the frames and the amplitude add up with a shake under way.
    virtual void AddShake(const QL50::TVec2& amplitude);
    virtual QL50::str GetImagesPath() const;
    // Whether the items' animations keep their state with the game.
    virtual bool ItemAnimationFlag() const { return false; }
    // Each fires the set event of the same name with this surface.
    virtual void OnSetPressed(VisualItemSet* set);
    virtual void OnSetReleased(VisualItemSet* set);
    virtual void OnSetEntered(VisualItemSet* set);
    virtual void OnSetMovedOver(VisualItemSet* set);
    virtual void OnSetLeft(VisualItemSet* set);

    uint32_t GetShakeFrames() const { return m_shakeFrames; }
    const QL50::TVec2& GetShakeAmplitude() const { return m_shakeAmplitude; }
    bool DrawsEffects() const { return m_drawsEffects; }
    void SetDrawsEffects(bool draws) { m_drawsEffects = draws; }

    // Each carries (shared_ptr<BasicSurface>, VisualItemSet*).
    Event SetPressedEvent;
    Event SetReleasedEvent;
    Event SetEnteredEvent;
    Event SetMovedOverEvent;
    Event SetLeftEvent;

protected:
    // Whether the activity stack follows the mouse: while the surface is
    // active or pervasive. A surface that lies over every screen without
    // ever being the active slot answers for itself.
    virtual bool TakesMouse() const { return IsActive() || IsPervasive(); }

private:
    void FireSetEvent(const Event& event, VisualItemSet* set);
    // This frame's random offset of the shake.
    QL50::TVec2 NextShakeOffset();

    std::unique_ptr<VisualItemManager> m_items;
    std::unique_ptr<AmbientSoundManager> m_sounds;
    ActivityStack m_activity;
    std::unique_ptr<EffectList> m_effects;
    std::unique_ptr<MotionManager> m_motions;
    uint32_t m_shakeFrames = 0;
    QL50::TVec2 m_shakeAmplitude;
    bool m_drawsEffects = true;
    // Where the items' table positions were last moved to: a new rectangle
    // moves them by the change from it, so repeated rectangles never add up.
    QL50::TPoint m_placedAt;
};

} // namespace zandor_interactive

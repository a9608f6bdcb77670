#pragma once

#include "game/surfaces/gameplay_surface.h"
#include "game/surfaces/surface_kinds.h"

#include "game/core/events.h"

#include <memory>

namespace zandor_interactive {

class BorderSurface;

// A close-up over a scene, shown in a frame: a border surface linked as its
// over-surface, whose Close button closes the close-up. Without a frame it is
// a plain playing surface. Its motions survive closing and reopening it.
class ZoominSurface : public GameplaySurface
{
public:
    static constexpr int kKind = SurfaceKind::kZoomin;

    explicit ZoominSurface(const QL50::str& root);
    ~ZoominSurface() override;

    bool IsOfKind(int kind) const override;
    // Then, in a frame, listens to the frame's closing and shows its Close
    // button.
    void LoadConfig() override;
    // Then shows the frame's Close button again and lets the main surface
    // take input while it appears.
    void Activate() override;

    // Fires CloseEvent; the frame's Close button calls it.
    virtual void FireCloseEvent();
    // Shows the frame's Close button at once; nothing without a frame.
    void ShowFrameCloseButton();

    // Fired without argument when the close-up is closed.
    Event CloseEvent;

private:
    // The over-surface when it is a border; empty otherwise.
    std::shared_ptr<BorderSurface> GetFrame() const;
    void OnFrameClosed(std::shared_ptr<BasicSurface> frame);
    void StopListeningToFrame();

    // The frame listened to, which may outlive the close-up.
    std::weak_ptr<BorderSurface> m_listenedFrame;
};

} // namespace zandor_interactive

#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class ExtendedSoundInstance;
class Sequencer;

// The base of the short visual effects drawn over a surface, a window or a
// dialogue: fades, flashes, pick flights, particle bursts, hint stars. An
// effect has an optional one-shot timeline of its duration, an optional sound
// that starts with it and its own drawing. Effects are shared: the effect
// list that runs one and the owner that made it both hold it.
class ZdEffect
{
public:
    // A duration of 0 makes an effect without a timeline, which runs until a
    // derived Update ends it or its list goes away.
    ZdEffect(uint32_t durationMs, bool blocking, const QL50::str& soundName, int kind);
    // Stops the effect's sound if it still plays.
    virtual ~ZdEffect();
    ZdEffect(const ZdEffect&) = delete;
    ZdEffect& operator=(const ZdEffect&) = delete;

    // Called once by the list when the effect has ended, before it is dropped.
    virtual void OnEnd() {}
    // One frame; false once the effect is over.
    virtual bool Update();
    // The timeline from 0 and the start sound.
    virtual void Start();
    virtual void DrawContent() = 0;
    virtual void Draw() { DrawContent(); }
    // Drawn before Draw by every owner.
    virtual void PreDraw() {}
    // Asks for the memory the next update (or, with forDraw, the next draw)
    // reads, so that it arrives while the effects before this one run. Only a
    // hint: nothing changes.
    virtual void FetchAhead(bool /*forDraw*/) const {}
    // Jumps to the end: the next update ends the effect. Nothing without a
    // timeline.
    virtual void Finish();
    virtual void SetKeepFlag(bool keep) { m_keep = keep; }
    virtual bool GetKeepFlag() const { return m_keep; }

    std::shared_ptr<Sequencer> GetSequencer() const { return m_timeline; }
    bool IsBlocking() const { return m_blocking; }
    int GetKind() const { return m_kind; }
    const QL50::str& GetTag() const { return m_tag; }
    void SetTag(const QL50::str& tag) { m_tag = tag; }

private:
    std::shared_ptr<Sequencer> m_timeline;
    std::shared_ptr<ExtendedSoundInstance> m_sound;
    QL50::str m_soundName;
    bool m_blocking;
    bool m_keep = false;
    QL50::str m_tag;
    int m_kind;
};

} // namespace zandor_interactive

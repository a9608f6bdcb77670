#pragma once

#include "game/animation/key_record.h"

#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class EffectList;
class KeyedAnimation;
class Sequencer;

// A key-frame table: keys with a time, a value of up to three numbers, the
// easing of the segment to the next key and what happens when the key is
// entered; "duration_override", "animation_name" and "start_used" beside
// them. The animation runs on the sequencer, adds its keys' particle effects
// to the list (none when it is null), enters the key at the sequencer's time
// and is offered to the animation manager. Every fault of the table is
// fatal.
std::shared_ptr<KeyedAnimation> LoadKeyedAnimation(QL50::TLuaTable& table, EffectList* effects,
                                                   std::shared_ptr<Sequencer> sequencer);

// A frame-range table of the type "animation_extended": ranges of frames,
// each played at the animation's or its own frame rate or over a duration,
// one after the other; each becomes two keys between which the frame runs
// straight from the first to the last of the range. Every fault is fatal.
std::shared_ptr<KeyedAnimation> LoadFrameAnimation(QL50::TLuaTable& table, const QL50::str& typeName,
                                                   EffectList* effects, std::shared_ptr<Sequencer> sequencer);

// The entries of an "action_seek" table: each moves a named animation to a
// fraction of its duration ("progress" 0 or more) or to one of its keys.
// Null gives an empty list; a fault is fatal.
std::vector<SeekAction> ReadSeekActions(QL50::TLuaTable* table);

} // namespace zandor_interactive

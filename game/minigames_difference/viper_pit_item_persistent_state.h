#pragma once

#include "game/minigames_difference/item_persistent_state.h"

namespace zandor_interactive {

// A pipe part of the viper pit: 2 when it lies on a spout, with that spout's
// name.
using ViperPitItemPersistentState = PartPersistentState<2>;

} // namespace zandor_interactive

#pragma once

#include "game/core/scene_logic_interface.h"

namespace zandor_interactive {

// The game core's view of the scene logic: the current sequence, whatever
// game window made it. Without one every operation answers its null value.
class SequenceSceneLogic : public SceneLogicInterface
{
public:
    bool Exists() const override;
    bool DuringInit() const override;
    bool HasItem(const QL50::str& name) const override;
    int GetItemState(const QL50::str& name, bool silent) const override;
    void ChangeItemState(const QL50::str& name, int state, bool notify) override;
    void SetItemState(const QL50::str& name, int state) override;
};

} // namespace zandor_interactive

#pragma once

#include "game/scene_logic/logical_scene_item.h"

#include <map>

namespace zandor_interactive {

// An item that keeps, per state, the texts of its GUI elements ("narrator",
// "dialogue", "selfdialogue"; the first text of a state wins). Scripts move
// it through its states and finish it in 6000. Its state changes play no
// looped sound and move no mouse-over flags.
class LogicalGuiItem : public LogicalSceneItem
{
public:
    using LogicalSceneItem::LogicalSceneItem;

    // "gui_elements" is required: fatal, naming the item, without it.
    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateGui; }
    // Records for 6000 and 6 when missing.
    void OnLoaded() override;
    bool IsCompleted(int) const override { return m_state == kStateGuiDone; }
    void Complete(bool quiet) override;
    void RestoreSavedState() override;
    void ResetToKindState() override;
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool IsPending() const override { return m_state != kStateGuiDone; }
    bool TryUnlock() override { return UnlockTo(kStateGui); }

    bool IsGuiShown() const { return m_guiShown; }
    // The texts of the state; empty when it has none.
    QL50::str GetNarratorText(uint32_t state) const { return TextOf(m_narratorTexts, state); }
    QL50::str GetDialogueText(uint32_t state) const { return TextOf(m_dialogueTexts, state); }
    QL50::str GetSelfDialogueText(uint32_t state) const { return TextOf(m_selfDialogueTexts, state); }

private:
    using Texts = std::map<int, QL50::str>;
    static QL50::str TextOf(const Texts& texts, uint32_t state);

    Texts m_narratorTexts;
    Texts m_dialogueTexts;
    Texts m_selfDialogueTexts;
    bool m_guiShown = false;
};

} // namespace zandor_interactive

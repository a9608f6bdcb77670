// Scene functions that open info dialogues, the chapter tally and the bonus
// menu, and run a script's code once its dialogue has closed.
#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/dialogue_content_interface.h"
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "game/core/events.h"
#include "game/core/game_preferences_store.h"
#include "game/core/lua_functions.h"
#include "game/core/script_utilities.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/transition_base.h"

#include "core/platform/format.h"
#include "core/script/script.h"

#include <algorithm>

namespace zandor_interactive {

using QL50::str;

namespace {

// The dialogue surface may outlive the helper; a close after the helper
// has gone then calls nothing.
class DialogueClosedHandler : public SimpleHandler<ScriptHelper>
{
public:
    DialogueClosedHandler(ScriptHelper* helper, std::weak_ptr<const void> alive)
        : SimpleHandler<ScriptHelper>(helper, &ScriptHelper::OnDialogueClosed), m_alive(std::move(alive))
    {
    }
    void Invoke() override
    {
        if (!m_alive.expired())
            SimpleHandler<ScriptHelper>::Invoke();
    }

private:
    std::weak_ptr<const void> m_alive;
};

} // namespace

std::shared_ptr<DialogueSurface> ScriptHelper::FindDialogueSurface() const
{
    SurfaceContainer* container = m_sequence != nullptr ? m_sequence->GetContainer() : nullptr;
    if (container == nullptr)
        return nullptr;
    return std::dynamic_pointer_cast<DialogueSurface>(
        container->GetSurfaceByType(ContainerSlot::kDialogue, true));
}

bool ScriptHelper::ShowOnDialogueSurface(std::shared_ptr<DialogueSurfaceContent> content)
{
    // A window without a dialogue surface has nowhere to show the page.
    const std::shared_ptr<DialogueSurface> dialogue = FindDialogueSurface();
    if (!content || !dialogue)
        return false;
    // The surface plays "dialog_in" as it takes the content.
    dialogue->SetContent(std::move(content));
    m_sequence->GetContainer()->ActivateSurface(dialogue);
    return true;
}

Event* ScriptHelper::FindDialogueClosedEvent() const
{
    const std::shared_ptr<DialogueSurface> dialogue = FindDialogueSurface();
    TransitionBase* transition = dialogue ? dialogue->GetDisappearTransition() : nullptr;
    return transition != nullptr ? &transition->Finished : nullptr;
}

void ScriptHelper::ShowMessageBox(str caption, str text, str icon, str voiceOver)
{
    if (m_sequence->DuringInit())
        return;
    ShowOnDialogueSurface(GetDialogueContentInterface().CreateInfoContent(caption, text, icon, voiceOver));
}

void ScriptHelper::ShowDialogue(str name, str icon)
{
    if (m_sequence->DuringInit())
        return;
    ShowMessageBox(GetLocalizedText(QL50::Format("%s_title", name)),
                   GetLocalizedText(QL50::Format("%s_content", name)), icon, name);
}

void ScriptHelper::ShowDialogueWithCallback(str name, str icon, str code)
{
    if (m_sequence->DuringInit())
        return;
    ShowDialogue(name, icon);
    dialogueCallback = code;
    Event* closed = FindDialogueClosedEvent();
    if (closed == nullptr)
        return;
    // One subscription at a time: a second call before the close only
    // replaces the code, which then runs once.
    const std::shared_ptr<GeneralSubscriber> handler = std::make_shared<DialogueClosedHandler>(this, m_alive);
    const bool pending = std::any_of(closed->begin(), closed->end(), [&handler](const auto& subscriber) {
        return !subscriber->IsRemoved() && handler->IsSame(*subscriber);
    });
    if (!pending)
        closed->push_back(handler);
}

void ScriptHelper::OnDialogueClosed()
{
    // Only this helper's subscription goes; the transition's other
    // listeners stay.
    if (Event* closed = FindDialogueClosedEvent())
        Unsubscribe(new SimpleHandler<ScriptHelper>(this, &ScriptHelper::OnDialogueClosed), *closed);
    if (QL50::TScript* script = GetGameScript())
        script->DoLuaString(dialogueCallback);
}

void ScriptHelper::ShowChapterTallyDialogue()
{
    ShowOnDialogueSurface(GetDialogueContentInterface().CreateChapterTallyContent());
}

void ScriptHelper::ShowPremiumMenu()
{
    if (GamePreferencesStore* preferences = GetGamePreferencesStore())
        preferences->ReturnToPremiumMenu().Get() = false;
    ShowOnDialogueSurface(GetDialogueContentInterface().CreatePremiumContent());
}

} // namespace zandor_interactive

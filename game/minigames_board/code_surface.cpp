#include "game/minigames_board/code_surface.h"

#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/core/events.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/scene_logic_interface.h"
#include "game/scene_logic/logical_item_states.h"

#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr int kDigits = 10;
constexpr int kStars = 5;
constexpr int kNormalState = 1;
// Runs on the game clock, as the puzzles' other delayed calls do.
constexpr int kDelayedCallMode = 4;
// The scene's queue drops a call without a delay: the guide goes at the
// next step.
constexpr int kWrongGuideDelayMs = 1;

using DigitHandler = ParametricHandler<CodeSurface, const std::shared_ptr<ItemButton>&>;

// The states in which the lock's item has been given out: in the
// inventory, on the cursor, or used.
bool IsGivenOut(int state)
{
    return state == int(kStateInventoryCarried) || state == int(kStateInventoryHeld) ||
           state == int(kStateHudDone);
}

} // namespace

CodeSurface::CodeSurface(const str& root) : ButtonSurfaceTemplate<ZoominSurface>(root), m_answer(kAnswer)
{
}

CodeSurface::~CodeSurface() = default;

void CodeSurface::LoadConfig()
{
    ZoominSurface::LoadConfig();
    VisualItemManager& items = *GetItemManager();
    GetButtons().Clear();
    for (int digit = 0; digit < kDigits; ++digit) {
        VisualItemSet* idle = items.GetSetContaining(Format("button%dna", digit), false);
        VisualItemSet* hover = items.GetSetContaining(Format("button%dmo", digit), false);
        GetButtons().AddButton(Format("NumericButton%d", digit), true, {idle}, {hover}, {hover}, {}, {}, idle,
                               str(), new DigitHandler(this, &CodeSurface::OnDigitButton));
    }
    m_stars.clear();
    for (int star = 1; star <= kStars; ++star)
        m_stars.push_back(items.GetSetContaining(Format("starletter%d", star), false));
    m_entered = str();
    m_open = false;
    ShowEnteredStars();
}

void CodeSurface::ResetStart()
{
    ButtonSurfaceTemplate<ZoominSurface>::ResetStart();
    if (!m_open && IsGivenOut(GetSceneLogicInterface().GetLOState(kRewardItem)))
        ShowOpen();
}

void CodeSurface::OnDigitButton(const std::shared_ptr<ItemButton>& button)
{
    const str name = button->GetName();
    if (name.IsEmpty() || m_open)
        return;
    EnterDigit(str(name).Substr(name.Length() - 1, 1));
}

void CodeSurface::EnterDigit(const str& digit)
{
    if (m_entered.Length() >= m_answer.Length())
        m_entered = str();
    m_entered = Format("%s%s", m_entered, digit);
    ShowEnteredStars();
    if (m_entered.Compare(m_answer) == 0)
        OnCodeAccepted();
    else if (m_entered.Length() >= m_answer.Length())
        OnCodeRefused();
}

void CodeSurface::ShowEnteredStars()
{
    for (VisualItemSet* star : m_stars)
        star->SetEnabled(false);
    const size_t lit = std::min(m_stars.size(), size_t(m_entered.Length()));
    for (size_t i = 0; i < lit; ++i)
        m_stars[i]->SetEnabled(true);
}

void CodeSurface::OnCodeAccepted()
{
    m_open = true;
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation(kOpenAnimation);
    DisableButtons();
    // An item already on the cursor or used stays where it is: the code
    // gives it out once.
    SceneLogicInterface& logic = GetSceneLogicInterface();
    if (!IsGivenOut(logic.GetLOState(kRewardItem)))
        logic.SetItemState(kRewardItem, int(kStateInventoryCarried));
}

void CodeSurface::OnCodeRefused()
{
    // Said at once and wiped: five lit stars that open nothing would leave
    // the player wondering whether the lock heard the last press.
    PlaySoundFromDatabase(kWrongSound, 1.0f, false, 0, 0);
    m_entered = str();
    ShowEnteredStars();
    GetSceneLogicInterface().QueueDelayedLuaCall(Format("ShowGuide('%s')", kWrongGuide), kWrongGuideDelayMs,
                                                 str(), kDelayedCallMode, str());
}

void CodeSurface::ShowOpen()
{
    m_open = true;
    m_entered = m_answer;
    ShowEnteredStars();
    DisableButtons();
    // Where the opening ends; a scene without it shows nothing more.
    if (AnimationManager* animations = GetAnimationManager())
        animations->SeekAnimation(kOpenAnimation, 1.0f);
}

void CodeSurface::DisableButtons()
{
    for (const std::shared_ptr<ItemButton>& button : GetButtons().GetButtons()) {
        if (button->IsEnabled()) {
            button->SetEnabled(false);
            button->SetState(kNormalState);
        }
    }
}

} // namespace zandor_interactive

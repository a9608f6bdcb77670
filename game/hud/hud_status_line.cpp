#include "game/hud/hud_status_line.h"

#include "game/hud/hud_helpers.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/sequencer.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"
#include "game/surfaces/zd_text_graphic.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kStatusAnimation = "StatusMessageAnimation";
const char* const kStatusText = "hud_txt_status_message";

using SequencerHandler = ParametricHandler<HudStatusLine, std::shared_ptr<Sequencer>>;

// The number of characters of the UTF-8 text.
unsigned CountCharacters(const str& text)
{
    unsigned count = 0;
    for (const char* c = text.c_str(); *c != '\0'; ++c)
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// The line's hidden half is under way.
bool LineHiding()
{
    AnimationManager* animations = hud::Animations();
    std::shared_ptr<KeyedAnimation> line =
        animations != nullptr ? animations->GetAnimation(kStatusAnimation, true) : nullptr;
    return line && !line->GetSequencer()->IsStopped() && line->GetSequencer()->GetProgress() >= 0.5;
}

} // namespace

HudStatusLine::HudStatusLine(VisualItemSurface& hud) : m_hud(hud)
{
}

HudStatusLine::~HudStatusLine()
{
    if (std::shared_ptr<Sequencer> animation = m_animation.lock())
        Unsubscribe(new SequencerHandler(this, &HudStatusLine::OnStatusMessageAnimationEnded),
                    animation->Finished);
}

void HudStatusLine::Subscribe()
{
    AnimationManager* animations = hud::Animations();
    std::shared_ptr<KeyedAnimation> line =
        animations != nullptr ? animations->GetAnimation(kStatusAnimation, true) : nullptr;
    if (!line)
        return;
    std::shared_ptr<Sequencer> animation = line->GetSequencer();
    zandor_interactive::Subscribe(new SequencerHandler(this, &HudStatusLine::OnStatusMessageAnimationEnded),
                                  animation->Finished);
    m_animation = animation;
}

unsigned HudStatusLine::StatusMessageDuration(const str& text)
{
    return std::max(130u * CountCharacters(text), 2000u);
}

void HudStatusLine::ShowStatusMessage(const str& text, bool keep)
{
    pendingStatusMessage = text;
    if (hud::HalfShown(kStatusAnimation)) {
        // The text waits for the hidden half's end and then has a timer.
        hud::ShowHalf(kStatusAnimation, false);
        return;
    }
    // A line still hiding is not shown either: the newest text waits for
    // the end of that half, as one sent a moment earlier does.
    if (LineHiding())
        return;
    ShowPendingStatusMessage(keep);
}

void HudStatusLine::ShowPendingStatusMessage(bool keep)
{
    if (pendingStatusMessage.IsEmpty())
        return;
    hud::SetText(m_hud.GetItemManager()->GetSet(kStatusText, false), pendingStatusMessage);
    statusMessageTimer.reset();
    if (!keep) {
        statusMessageTimer = CreateBasicSequencer(StatusMessageDuration(pendingStatusMessage), true, false);
        zandor_interactive::Subscribe(new SequencerHandler(this, &HudStatusLine::OnStatusMessageTimeout),
                                      statusMessageTimer->Finished);
    }
    pendingStatusMessage = str();
    hud::ShowHalf(kStatusAnimation, true);
}

void HudStatusLine::Clear()
{
    pendingStatusMessage = str();
    statusMessageTimer.reset();
    AnimationManager* animations = hud::Animations();
    std::shared_ptr<KeyedAnimation> line =
        animations != nullptr ? animations->GetAnimation(kStatusAnimation, true) : nullptr;
    if (!line)
        return;
    // Held at its hidden start, so that neither half's end brings back a
    // text.
    line->GetSequencer()->Pause();
    line->GetSequencer()->Seek(0.0f);
    line->Update(true);
}

void HudStatusLine::OnStatusMessageTimeout(std::shared_ptr<Sequencer>)
{
    hud::ShowHalf(kStatusAnimation, false);
}

void HudStatusLine::OnStatusMessageAnimationEnded(std::shared_ptr<Sequencer>)
{
    // The sequencer also ends its run at the shown half's pause only when it
    // is at its end: a pending text waits for the hidden half.
    ShowPendingStatusMessage(false);
}

void HudStatusLine::SetStatusMessageFontSize(int size)
{
    VisualItemSet* set = m_hud.GetItemManager()->GetSet(kStatusText, false);
    if (set->GetItem(0) != nullptr && set->GetItem(0)->GetTextGraphic() != nullptr)
        set->GetItem(0)->GetTextGraphic()->SetFontSize(size);
}

void HudStatusLine::Update()
{
    if (statusMessageTimer)
        statusMessageTimer->Update();
}

} // namespace zandor_interactive

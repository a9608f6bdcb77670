#pragma once

#include "game/dialogs/visual_item_content.h"

#include "game/surfaces/surface_types.h"

#include "core/platform/vec.h"

#include <memory>

namespace zandor_interactive {

class DialogueSurface;
class ExtendedSoundInstance;
class Image;
class VisualItemSet;

// The game's message box: a caption, a text whose height sizes the dialog,
// an optional icon in the text area's top-left corner and an optional
// voice-over that plays once the dialog is on screen. The player closes it
// with the border's Close button.
//
// Its configuration provides the regions "info_rg_caption",
// "info_rg_contentarea" and "info_rg_bg" and the texts "txtCaption" and
// "txtContent".
class InfoContent : public VisualItemContent
{
public:
    InfoContent();
    ~InfoContent() override;

    QL50::TRect GetBounds() const override { return m_bounds; }
    // Moves the items, then lays the content out again.
    void SetPosition(const QL50::TPoint& topLeft) override;
    void Build() override;
    // Items and effects, then the icon, fading with the text.
    void Draw() override;
    // The first activation with a voice-over name waits for the dialog to be
    // on screen (at once when it is).
    void OnActivate() override;
    void OnDeactivate() override;

    void SetCaption(const QL50::str& caption);
    // An empty name removes the icon; otherwise the icon is the picture
    // "dialog/dialog_icons/images/dialog_icons_pr_<name>.png".
    void SetIcon(const QL50::str& name);
    void SetText(const QL50::str& text);
    void SetVoiceover(const QL50::str& name) { m_voiceoverName = name; }
    // Lays text and icon out and computes the bounds; the owners call it
    // once filled, before showing.
    void AdjustLayout();
    // The line as markup for the text that keeps it on one row of the laid
    // out text box: in smaller type when it is too wide at the text's own
    // size, down to a size still easy to read; a line too wide even then is
    // broken before a slash, each row within the box. For a line the player
    // copies whole, such as a command, which a wrap would break at its
    // spaces.
    QL50::str OnOneRow(const QL50::str& line) const;

    const Image* GetIcon() const { return m_icon.get(); }
    const QL50::TVec2& GetIconPosition() const { return m_iconPosition; }
    const std::shared_ptr<ExtendedSoundInstance>& GetVoiceover() const { return m_voiceover; }

    // Plays the voice-over unless it played already, and stops waiting.
    void OnAppeared();

private:
    void OnSurfaceVisibility(ElementVisibility::Visibility status);
    void StopWaiting();
    // What the icon's alpha follows: the first text item's picture or text.
    float TextOpacity() const;

    VisualItemSet* m_textSet = nullptr;
    QL50::str m_voiceoverName;
    std::shared_ptr<ExtendedSoundInstance> m_voiceover;
    bool m_appearHandlerSubscribed = false;
    std::unique_ptr<Image> m_icon;
    QL50::TVec2 m_iconPosition;
    QL50::TRect m_bounds;
    // The surface whose visibility the content waits on.
    std::weak_ptr<DialogueSurface> m_waitingOn;
};

// A plain page: a caption and a text whose height sizes the dialog, 50
// pixels below the text at least. Its configuration provides the regions
// "textual_rg_bg", "textual_rg_textarea" and "textual_rg_caption" and the
// texts "txtCaption" and "txtContent".
class TextualContent : public VisualItemContent
{
public:
    TextualContent();

    QL50::TRect GetBounds() const override { return m_bounds; }
    void SetPosition(const QL50::TPoint& topLeft) override;
    void Build() override;

    void SetCaption(const QL50::str& caption);
    // Lays the text out in the text area, 800 pixels high.
    void SetText(const QL50::str& text);
    void AdjustLayout();

private:
    QL50::TRect m_bounds;
    VisualItemSet* m_textSet = nullptr;
};

// A built message box filled in the order caption, icon, text, voice-over
// (empty icon or voice-over names: none), laid out.
std::shared_ptr<InfoContent> CreateMessageBox(const QL50::str& caption, const QL50::str& text,
                                              const QL50::str& icon, const QL50::str& voiceover);

// A built text page with the caption and the text, laid out.
std::shared_ptr<TextualContent> CreateTextualContent(const QL50::str& caption, const QL50::str& text);

} // namespace zandor_interactive

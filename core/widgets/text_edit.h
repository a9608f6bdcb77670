#pragma once

#include "core/script/window_spider.h"
#include "core/widgets/text_window.h"

#include <memory>
#include <string>
#include <vector>

namespace QL50 {

class TClock;

// The one-line text entry: a text window whose label is the edited text and,
// while it has the focus, a blinking cursor (the markup tag "<cursor>"). The
// text edits of one modal window form a group in which Tab moves the focus
// on. Every editing step posts a kTextEditChanged message named after the
// window.
//
// What the player types is text, never markup: it is shown escaped, so a
// typed "<" or "\" appears as itself.
class TTextEdit : public TText
{
public:
    // The kinds of editing action that AcceptKey decides on.
    enum KeyKind
    {
        kInsert = 0, // insert the character code
        kMove = 1,   // move the cursor or delete before it
        kEnter = 2,
        kTab = 3,
        kPaste = 4,
        kRefused = 5, // notice that an action was refused
    };

    using TClipboardReader = str (*)();

    static TWindow* Create();
    static TClassId GetClassId();

    TTextEdit();
    ~TTextEdit() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    bool OnAttach() override;
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;
    bool OnChar(const str& character) override;
    bool OnKeyDown(int key, int modifiers) override;
    // The edited text; the cursor goes to its end.
    void SetLabel(const str& text) override;
    // The edited text, never its displayed form.
    str GetLabel() const override;
    // The gate of every editing action (see KeyKind).
    virtual bool AcceptKey(int kind, int code);

    void SetPassword(bool password);
    void SetUtf8(bool utf8) { m_utf8 = utf8; }
    void SetIgnore(const str& ignore);
    // A window of the same dialog (by name) whose label becomes the text when
    // a typed character is refused, so the player learns why nothing
    // appeared; the style keys "notice" and "noticetext".
    void SetRefusalNotice(const str& window, const str& text);
    void SetMaxLength(unsigned length) { m_maxLength = length; }
    unsigned GetMaxLength() const { return m_maxLength; }
    unsigned GetCursor() const { return m_cursor; }
    bool IsCursorShown() const { return m_cursorShown; }
    std::shared_ptr<TClock> GetClock() const { return m_clock; }

    // The edits that Tab moves through, in joining order.
    const std::shared_ptr<std::vector<TTextEdit*>>& GetGroup() const { return m_group; }
    void JoinGroup();
    void LeaveGroup();
    void TakeGroup(const std::shared_ptr<std::vector<TTextEdit*>>& group);

    // Refreshes the label from the text, the password mode and the blink.
    void UpdateDisplay();

    // Where paste reads the clipboard; the platform's unless a test replaces
    // it (null restores it).
    static void SetClipboardReader(TClipboardReader reader);
    // The text as markup that shows it literally.
    static str EscapeMarkup(const std::u32string& text);

private:
    void PostChange();
    void Paste();
    bool Ignores(char32_t c) const;
    void ShowRefusalNotice();

    unsigned m_maxLength = 10;
    std::shared_ptr<std::vector<TTextEdit*>> m_group;
    std::u32string m_text;
    unsigned m_cursor = 0;
    bool m_utf8 = false;
    bool m_password = false;
    bool m_cursorShown = false;
    std::u32string m_ignore;
    str m_noticeWindow;
    str m_noticeText;
    std::shared_ptr<TClock> m_clock;
};

// Walks a modal window's tree for a text edit's group: the edit joins the
// group of the first other edit it meets.
class TextSpider : public TWindowSpider
{
public:
    explicit TextSpider(TTextEdit* edit) : m_edit(edit) {}
    bool Visit(TWindow* window) override;

private:
    TTextEdit* m_edit;
};

// UTF-8 text and code points. Decoding keeps only well-formed sequences of
// Unicode scalar values: stray bytes, overlong forms, surrogates and values
// above U+10FFFF are dropped.
std::u32string DecodeCodePoints(const str& text);
str EncodeCodePoints(const std::u32string& text);

} // namespace QL50

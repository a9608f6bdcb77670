/*
 * Turns typed characters and keys into changes of a code point string and shows the result as
 * escaped markup. OnChar and OnKeyDown work on m_text and m_cursor, consulting the virtual
 * AcceptKey, and UpdateDisplay then rebuilds the visible label, which a timer also refreshes to
 * make the cursor blink. The cursor counts code points, not bytes, and must stay between 0 and the
 * text's length. Edits under one modal parent share a vector of plain pointers for Tab, which each
 * edit enters once it has such a parent and leaves in its destructor.
 */
#include "core/widgets/text_edit.h"

#include "core/platform/clock.h"
#include "core/platform/platform.h"
#include "core/platform/platform_event.h"
#include "core/script/message.h"
#include "core/script/modal_window.h"
#include "core/script/window_manager.h"
#include "core/script/window_style.h"
#include "core/text/text_graphic.h"

#include <algorithm>

namespace QL50 {

namespace {

constexpr char32_t kEnterChar = 13;
constexpr char32_t kEscapeChar = 27;
constexpr char32_t kTabChar = 9;
constexpr char32_t kBackspaceChar = 8;
constexpr int kLetterV = 86;
// The cursor blinks with this period, hidden for the first part of it.
constexpr uint32_t kBlinkPeriod = 800;
// The comparison in UpdateDisplay includes this bound: phases 0 to 400 hide the cursor and 401 to
// 799 show it.
constexpr uint32_t kBlinkHidden = 400;
constexpr uint32_t kRefreshPeriod = 200;

// Without a platform the result is an empty string, which the paste code treats as nothing to
// paste.
str ReadPlatformClipboard()
{
    TPlatform* platform = TPlatform::Instance();
    return platform != nullptr ? platform->GetClipboardText() : str();
}

// Shared by all text edits. It must not be null, because paste calls it unchecked;
// SetClipboardReader puts the platform's reader in place of null.
TTextEdit::TClipboardReader g_clipboardReader = &ReadPlatformClipboard;

void InvalidateWindows()
{
    if (TWindowManager* manager = GetWindowManager()) {
        manager->Invalidate();
    }
}

} // namespace

// The lead byte gives the sequence length and the top bits, and each continuation byte adds six
// more. For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives U+00E9.
std::u32string DecodeCodePoints(const str& text)
{
    std::u32string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    const size_t size = static_cast<size_t>(text.ByteLength());
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        size_t length = 1;
        char32_t c = lead;
        // The lowest value that needs a sequence of this length; anything below it is an overlong
        // form.
        char32_t smallest = 0;
        if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            c = lead & 0x07;
            smallest = 0x10000;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            c = lead & 0x0F;
            smallest = 0x800;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            length = 2;
            c = lead & 0x1F;
            smallest = 0x80;
        }
        // Catches continuation bytes without a lead, leads from F8 up, and sequences longer than
        // the remaining bytes. The last test also keeps the loop below from reading past the end.
        if (lead >= 0x80 && (length == 1 || i + length > size)) {
            // A stray or cut-off byte is dropped alone, so that what follows
            // it is still read.
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < length && (bytes[i + k] & 0xC0) == 0x80; ++k) {
            c = (c << 6) | (bytes[i + k] & 0x3F);
        }
        // Only the lead is skipped when a continuation byte is missing: C3 41 loses C3, and 41 is
        // still read as "A".
        if (k < length) {
            ++i;
            continue;
        }
        // The whole sequence is consumed before its value is judged, so a rejected one disappears
        // without its tail being read again.
        i += length;
        // Overlong forms, surrogates and values past the last code point are
        // no characters: "C0 80" would otherwise put a hidden NUL in the text.
        if (c < smallest || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

str EncodeCodePoints(const std::u32string& text)
{
    std::string bytes;
    char buffer[4];
    for (char32_t c : text) {
        const int length = EncodeUtf8(static_cast<unsigned>(c), buffer);
        bytes.append(buffer, static_cast<size_t>(length));
    }
    return str(bytes.c_str(), static_cast<unsigned>(bytes.size()));
}

// The backslash is escaped too, or a typed one would act on the character after it. The text a<b
// becomes a\<b.
str TTextEdit::EscapeMarkup(const std::u32string& text)
{
    std::u32string escaped;
    escaped.reserve(text.size());
    for (char32_t c : text) {
        if (c == U'<' || c == U'>' || c == U'\\') {
            escaped.push_back(U'\\');
        }
        escaped.push_back(c);
    }
    return EncodeCodePoints(escaped);
}

TWindow* TTextEdit::Create()
{
    return new TTextEdit();
}

// The address of Create serves as the id, since it differs from class to class.
TClassId TTextEdit::GetClassId()
{
    return reinterpret_cast<TClassId>(&TTextEdit::Create);
}

TTextEdit::TTextEdit() : TText(false), m_clock(TClock::Create())
{
    AddConstructionFlags(kFocusable);
    m_clock->Reset();
    m_clock->Resume();
}

// The group holds plain pointers, so an edit that stayed listed would leave the others a dangling
// one to follow on Tab.
TTextEdit::~TTextEdit()
{
    LeaveGroup();
}

const char* TTextEdit::GetClassName() const
{
    return "TTextEdit";
}

bool TTextEdit::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TText::IsKindOf(id);
}

bool TTextEdit::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TTextEdit::SetClipboardReader(TClipboardReader reader)
{
    g_clipboardReader = reader != nullptr ? reader : &ReadPlatformClipboard;
}

bool TTextEdit::OnAttach()
{
    JoinGroup();
    return true;
}

void TTextEdit::Init(const TWindowStyle& style)
{
    JoinGroup();
    const bool password = style.GetBool("password", false);
    const int length = style.GetInt("length", 10);
    const str ignore = style.GetString("ignore", str(""));
    SetRefusalNotice(style.GetString("notice", str("")), style.GetString("noticetext", str("")));
    SetUtf8(style.GetBool("utf8", true));
    if (password) {
        SetPassword(true);
    }
    TText::Init(style);
    // A negative length becomes 0, so that nothing can be typed; converted directly to unsigned,
    // -1 would be a huge limit.
    m_maxLength = static_cast<unsigned>(std::max(length, 0));
    SetIgnore(ignore);
}

void TTextEdit::Draw()
{
    JoinGroup();
    TText::Draw();
}

bool TTextEdit::OnTimer()
{
    UpdateDisplay();
    return true;
}

// Text set from code is taken as it is: neither the length limit, the ignore list nor AcceptKey
// applies.
void TTextEdit::SetLabel(const str& text)
{
    m_text = DecodeCodePoints(text);
    m_cursor = static_cast<unsigned>(m_text.size());
    UpdateDisplay();
}

str TTextEdit::GetLabel() const
{
    return EncodeCodePoints(m_text);
}

void TTextEdit::SetPassword(bool password)
{
    m_password = password;
    UpdateDisplay();
}

void TTextEdit::SetIgnore(const str& ignore)
{
    m_ignore = DecodeCodePoints(ignore);
}

void TTextEdit::SetRefusalNotice(const str& window, const str& text)
{
    m_noticeWindow = window;
    m_noticeText = text;
}

// An empty window name turns the notice off. Otherwise the search runs from the topmost ancestor,
// and the text is resolved anew at each refusal.
void TTextEdit::ShowRefusalNotice()
{
    if (m_noticeWindow.IsEmpty())
        return;
    TWindow* root = this;
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    if (TText* notice = AsText(root->FindChild(m_noticeWindow, -1)))
        notice->SetLabel(TText::ResolveLabel(m_noticeText));
}

bool TTextEdit::Ignores(char32_t c) const
{
    return m_ignore.find(c) != std::u32string::npos;
}

// Insertion needs room below the maximum length and a glyph in the graphic's font. Enter and Tab
// are declined here, which makes OnChar pass Enter on and move the focus for Tab; an override that
// returns true takes those keys over.
bool TTextEdit::AcceptKey(int kind, int code)
{
    switch (kind) {
    case kInsert: {
        TTextGraphic* graphic = GetGraphic();
        if (m_text.size() < m_maxLength && graphic != nullptr &&
            graphic->HasGlyph(static_cast<unsigned>(code), true)) {
            return true;
        }
        // Goes through the virtual method again so that an override hears of the refusal. The
        // answer does not matter, and this version simply returns false for kRefused.
        AcceptKey(kRefused, code);
        return false;
    }
    case kMove:
    case kPaste:
        return true;
    default:
        return false;
    }
}

void TTextEdit::UpdateDisplay()
{
    // One star per character keeps the length, so m_cursor fits the masked text as well.
    const std::u32string shown = m_password ? std::u32string(m_text.size(), U'*') : m_text;
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr || manager->GetFocus() != this) {
        // The base method is named explicitly: this class's own SetLabel would overwrite m_text
        // with the markup and call UpdateDisplay again.
        TText::SetLabel(EscapeMarkup(shown));
        return;
    }
    // At time 1000 the phase is 200 and the cursor is hidden; at 1300 it is 500 and the cursor
    // shows. Windows are invalidated here only when the state flips, not on every refresh.
    if (m_clock->GetTime() % kBlinkPeriod <= kBlinkHidden) {
        if (m_cursorShown) {
            m_cursorShown = false;
            InvalidateWindows();
        }
        TText::SetLabel(EscapeMarkup(shown));
        return;
    }
    if (!m_cursorShown) {
        m_cursorShown = true;
        InvalidateWindows();
    }
    // The cursor's place is counted in the text's characters and found
    // again in the escaped form.
    const size_t cursor = std::min<size_t>(m_cursor, shown.size());
    // The halves are escaped separately, so the tag cannot fall between a backslash and its
    // character. For a<b with the cursor at 2 the label is a\<, the tag, then b.
    TText::SetLabel(EscapeMarkup(shown.substr(0, cursor)) + str("<cursor>") +
                    EscapeMarkup(shown.substr(cursor)));
}

void TTextEdit::PostChange()
{
    if (TWindowManager* manager = GetWindowManager()) {
        manager->PostMessage(new TMessage(TMessage::kTextEditChanged, GetName(), nullptr));
    }
}

// Only the first code point of the string is used. Control characters are sorted out before the
// character tests, and a false result means the character was not taken.
bool TTextEdit::OnChar(const str& character)
{
    const std::u32string typed = DecodeCodePoints(character);
    if (typed.empty()) {
        return false;
    }
    const char32_t c = typed[0];
    if (c == kEscapeChar) {
        return false;
    }
    if (c == kEnterChar) {
        if (AcceptKey(kEnter, static_cast<int>(c))) {
            PostChange();
            return true;
        }
        return false;
    }
    if (c == kTabChar) {
        if (AcceptKey(kTab, static_cast<int>(c))) {
            PostChange();
            return true;
        }
        if (m_group) {
            const std::vector<TTextEdit*> group = *m_group;
            const auto self = std::find(group.begin(), group.end(), this);
            TTextEdit* next = this;
            if (self != group.end()) {
                const size_t at = static_cast<size_t>(self - group.begin());
                // Starts after this edit and wraps round: from index 2 of 3, step 1 gives (2 + 1)
                // % 3 = 0. Inactive edits are passed over, and if no other is active the focus
                // stays here.
                for (size_t step = 1; step < group.size(); ++step) {
                    TTextEdit* candidate = group[(at + step) % group.size()];
                    if (candidate->IsActive()) {
                        next = candidate;
                        break;
                    }
                }
            }
            if (TWindowManager* manager = GetWindowManager()) {
                manager->SetFocus(next);
            }
        }
        return false;
    }
    if (c == kBackspaceChar) {
        if (m_cursor == 0) {
            if (AcceptKey(kRefused, static_cast<int>(c))) {
                PostChange();
                return true;
            }
            return false;
        }
        if (!AcceptKey(kMove, static_cast<int>(c))) {
            return false;
        }
        // Removes the character before the cursor: in abc with the cursor at 2, b goes and the
        // cursor moves to 1.
        m_text.erase(m_cursor - 1, 1);
        --m_cursor;
        UpdateDisplay();
        PostChange();
        return true;
    }
    if (c < 32) {
        PostChange();
        return true;
    }
    if (c > 127 && !m_utf8 && !m_password) {
        return false;
    }
    // An ignored character counts as handled: the text stays as it is, a change message is posted,
    // and no refusal notice appears.
    if (Ignores(c)) {
        PostChange();
        return true;
    }
    if (!AcceptKey(kInsert, static_cast<int>(c))) {
        ShowRefusalNotice();
        return false;
    }
    m_text.insert(m_cursor, 1, c);
    ++m_cursor;
    UpdateDisplay();
    PostChange();
    return true;
}

// Returns true for keys dealt with here. Keys that reach the end count as handled only without
// Control, Alt or the extended modifier, so shortcuts can go on to others.
bool TTextEdit::OnKeyDown(int key, int modifiers)
{
    JoinGroup();
    if (key == kKeyLeft) {
        if (m_cursor == 0) {
            AcceptKey(kRefused, key);
            return true;
        }
        if (AcceptKey(kMove, key)) {
            --m_cursor;
            UpdateDisplay();
            return true;
        }
    } else if (key == kKeyRight) {
        if (m_cursor >= m_text.size()) {
            AcceptKey(kRefused, key);
            return true;
        }
        if (AcceptKey(kMove, key)) {
            ++m_cursor;
            UpdateDisplay();
            return true;
        }
    } else if (key == kKeyDelete) {
        if (m_cursor < m_text.size()) {
            m_text.erase(m_cursor, 1);
            UpdateDisplay();
        } else {
            AcceptKey(kRefused, key);
        }
        return true;
    } else if (key >= 91) {
        return false;
    } else if (key == kKeyPaste || (key == kLetterV && (modifiers & kModifierControl) != 0)) {
        if (AcceptKey(kPaste, 0)) {
            const str clipboard = g_clipboardReader();
            if (!clipboard.IsEmpty() && (m_utf8 || clipboard.IsAscii())) {
                // Paste replaces the whole text instead of inserting at the cursor. Clearing comes
                // first because AcceptKey measures the room left by the current length of m_text.
                m_text.clear();
                m_cursor = 0;
                std::u32string pasted = DecodeCodePoints(clipboard);
                if (pasted.size() > m_maxLength) {
                    // The cut comes before the filter, so dropped characters are not made up from
                    // later ones: with length 3 and "-" ignored, 1-23 is cut to 1-2 and gives 12.
                    pasted.resize(m_maxLength);
                }
                // Every pasted character passes the same gate as a typed one.
                for (char32_t c : pasted) {
                    if (c < 32 || Ignores(c)) {
                        continue;
                    }
                    if (AcceptKey(kInsert, static_cast<int>(c))) {
                        m_text.push_back(c);
                    }
                }
                m_cursor = static_cast<unsigned>(m_text.size());
                UpdateDisplay();
                return true;
            }
        }
    }
    return (modifiers & (kModifierControl | kModifierAlt | kModifierExtended)) == 0;
}

// The edit must not be in a group yet, or it would be listed twice or stay behind in its old one.
void TTextEdit::TakeGroup(const std::shared_ptr<std::vector<TTextEdit*>>& group)
{
    m_group = group;
    m_group->push_back(this);
}

// Does nothing once a group exists or while there is no modal parent. It can therefore be called
// from OnAttach, Init, Draw and OnKeyDown, whichever first finds the edit inside a dialog.
void TTextEdit::JoinGroup()
{
    if (m_group || GetModalParent() == nullptr) {
        return;
    }
    SetTimer(kRefreshPeriod, TAnimTask::kFromNow);
    TextSpider spider(this);
    GetModalParent()->RunSpider(spider, false);
    // No other edit offered a group, so this one starts its own, which later edits will find on
    // their walk.
    if (!m_group) {
        m_group = std::make_shared<std::vector<TTextEdit*>>();
        m_group->push_back(this);
    }
}

// The other members keep the shared vector. If the edit is still under a modal parent, its next
// Draw or key press makes it join again.
void TTextEdit::LeaveGroup()
{
    if (!m_group) {
        return;
    }
    const auto self = std::find(m_group->begin(), m_group->end(), this);
    if (self != m_group->end()) {
        m_group->erase(self);
    }
    m_group.reset();
}

bool TextSpider::Visit(TWindow* window)
{
    // Ends the search once a group was taken deeper in the tree, since the nested walk's result is
    // not looked at below.
    if (m_edit->GetGroup()) {
        return false;
    }
    if (window != m_edit && window->IsKindOf(TTextEdit::GetClassId())) {
        auto* other = static_cast<TTextEdit*>(window);
        const std::shared_ptr<std::vector<TTextEdit*>>& group = other->GetGroup();
        // An edit still being built has no group yet: it finds this one
        // when it joins.
        if (!group || std::find(group->begin(), group->end(), m_edit) != group->end()) {
            return true;
        }
        m_edit->TakeGroup(group);
        return false;
    }
    // Other windows, and the searching edit itself, are only passed through to reach their
    // children.
    window->RunSpider(*this, false);
    return true;
}

} // namespace QL50

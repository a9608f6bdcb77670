#pragma once

#include "game/hud/journal_manager.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <functional>
#include <memory>
#include <vector>

// How a journal page is put on the book: one drawer per record, flowed down
// the left page and then the right one, each drawer remembering where it was
// last drawn so that presses can be matched against it.
namespace zandor_interactive {

// The laid-out text of a text drawer.
class JournalText
{
public:
    virtual ~JournalText() = default;
    // Lays the text out again in a box of that size.
    virtual void SetBoxSize(int width, int height) = 0;
    // The height of the laid-out text's bounds.
    virtual int GetHeight() = 0;
    virtual void Draw(const QL50::TVec2& at, int heightLimit, float alpha) = 0;
};

// The picture of an image drawer.
class JournalPicture
{
public:
    virtual ~JournalPicture() = default;
    // The displayed size, before any rotation.
    virtual QL50::TVec2 GetSize() const = 0;
    virtual void DrawAt(const QL50::TVec2& centre, float alpha, float radians) = 0;
};

// Makes the texts and pictures of the drawers. The game's own draw with its
// text graphics and images; tests put in ones that measure without fonts.
class JournalContentFactory
{
public:
    virtual ~JournalContentFactory() = default;
    // Black text in a 1024 x 768 box.
    virtual std::unique_ptr<JournalText> MakeText(const QL50::str& text, const QL50::str& font, int size);
    virtual std::unique_ptr<JournalPicture> MakePicture(const QL50::str& path);
};

// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the game's own back.
void SetJournalContentFactory(JournalContentFactory* factory);
JournalContentFactory& GetJournalContentFactory();

class JournalRecordDrawer
{
public:
    explicit JournalRecordDrawer(Character::Type character) : m_character(character) {}
    virtual ~JournalRecordDrawer() = default;
    JournalRecordDrawer(const JournalRecordDrawer&) = delete;
    JournalRecordDrawer& operator=(const JournalRecordDrawer&) = delete;

    virtual int GetType() const { return JournalManager::rtNone; }
    // What the layout measures against the page; the full height unless a
    // drawer leaves part of itself out.
    virtual int GetContentHeight() { return GetHeight(); }
    // How far the next drawer starts below this one.
    virtual int GetHeight() { return 0; }
    virtual QL50::TRect GetRect() const { return m_rect; }
    virtual void SetWidth(int width) { m_width = width; }
    virtual int GetWidth() const { return m_width; }
    // Records where the drawer stands; the kinds that show something draw it.
    virtual void Draw(const QL50::TPoint& at, float alpha);
    virtual void SetRecord(const JournalManager::Record* record) { m_record = record; }

    const JournalManager::Record* GetRecord() const { return m_record; }
    Character::Type GetCharacter() const { return m_character; }

protected:
    QL50::TRect m_rect;
    int m_width = 0;
    const JournalManager::Record* m_record = nullptr;
    Character::Type m_character;
};

class JournalTextDrawer : public JournalRecordDrawer
{
public:
    static constexpr int kBoxWidth = 1024;
    static constexpr int kBoxHeight = 768;

    explicit JournalTextDrawer(Character::Type character, int margin = 5)
        : JournalRecordDrawer(character), m_margin(margin)
    {
    }

    int GetType() const override { return JournalManager::rtText; }
    int GetHeight() override;
    // The text is laid out again only when the width changes.
    void SetWidth(int width) override;
    void Draw(const QL50::TPoint& at, float alpha) override;
    void SetRecord(const JournalManager::Record* record) override;
    virtual QL50::str GetStyleName(int character) const;
    virtual QL50::str GetCurrentStyleName() const { return GetStyleName(m_character); }
    void SetMargin(int margin) { m_margin = margin; }
    int GetMargin() const { return m_margin; }
    JournalText* GetText() const { return m_text.get(); }

protected:
    int TextHeight() { return m_text ? m_text->GetHeight() : 0; }

private:
    int m_margin;
    std::unique_ptr<JournalText> m_text;
    int m_boxWidth = kBoxWidth;
};

class JournalTitleDrawer : public JournalTextDrawer
{
public:
    explicit JournalTitleDrawer(Character::Type character) : JournalTextDrawer(character, 0) {}
    int GetType() const override { return JournalManager::rtTitle; }
    int GetHeight() override { return JournalTextDrawer::GetHeight() + 10; }
    QL50::str GetStyleName(int character) const override;
};

class JournalIndexLinkDrawer : public JournalTextDrawer
{
public:
    explicit JournalIndexLinkDrawer(Character::Type character) : JournalTextDrawer(character, 0) {}
    int GetType() const override { return JournalManager::rtIndexLink; }
    int GetHeight() override { return JournalTextDrawer::GetHeight() - 2; }
    QL50::str GetCurrentStyleName() const override;
};

class JournalImageDrawer : public JournalRecordDrawer
{
public:
    using JournalRecordDrawer::JournalRecordDrawer;
    int GetType() const override { return JournalManager::rtImage; }
    // The rotated picture's height with the margin above it.
    int GetContentHeight() override;
    // And the margin below it.
    int GetHeight() override { return GetContentHeight() + int(m_margin); }
    void Draw(const QL50::TPoint& at, float alpha) override;
    void SetRecord(const JournalManager::Record* record) override;

private:
    std::unique_ptr<JournalPicture> m_picture;
    float m_margin = 0.0f;
    float m_offset = 0.0f;
    float m_rotation = 0.0f;
};

class JournalEmptySpaceDrawer : public JournalRecordDrawer
{
public:
    using JournalRecordDrawer::JournalRecordDrawer;
    int GetType() const override { return JournalManager::rtEmptySpace; }
    int GetHeight() override;
};

class JournalPageBreakDrawer : public JournalRecordDrawer
{
public:
    using JournalRecordDrawer::JournalRecordDrawer;
    int GetType() const override { return JournalManager::rtPageBreak; }
};

// One page of the book: its drawers top to bottom, and the width it last
// gave them.
struct JournalPage
{
    std::vector<std::unique_ptr<JournalRecordDrawer>> drawers;
    int width = 0;
};

// The drawers of the article on show.
class JournalArticleDrawers
{
public:
    virtual ~JournalArticleDrawers() = default;
    JournalPage left;
    JournalPage right;

    // The page whose area holds the point: left, right or none.
    JournalPage* FindPageAt(const QL50::TPoint& point, const QL50::TRect& leftArea,
                            const QL50::TRect& rightArea);
    // The first drawer of that page last drawn over the point, or null.
    JournalRecordDrawer* FindDrawerAt(const QL50::TPoint& point, const QL50::TRect& leftArea,
                                      const QL50::TRect& rightArea);
};

// The drawer of the record's kind, given the record; an unknown kind is
// fatal "Unknown record drawer type '%d'".
std::unique_ptr<JournalRecordDrawer> CreateJournalRecordDrawer(const JournalManager::Record& record,
                                                               Character::Type character);
// Flows the article's drawers down the left area, then the right one. A
// record taller than a page is fatal; what does not fit on the two pages is
// logged and left out.
std::unique_ptr<JournalArticleDrawers> LayOutJournalArticle(const QL50::TRect& leftArea,
                                                            const JournalManager::Article& article,
                                                            const QL50::TRect& rightArea,
                                                            Character::Type character);
// Draws the page's drawers from the area's top-left corner down.
void DrawJournalPage(JournalPage& page, const QL50::TRect& area, float alpha);

} // namespace zandor_interactive

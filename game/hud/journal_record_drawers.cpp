/*
 * Turns the records of a journal article into drawers and flows them over two pages.
 * LayOutJournalArticle gets a drawer for a record from CreateJournalRecordDrawer, gives it the
 * page's width, measures it and puts it on the left or the right page; DrawJournalPage then stacks
 * a page's drawers by their heights. Drawing also stores each drawer's rectangle, which
 * FindDrawerAt tests, so presses are matched against the last draw. Texts and pictures come from a
 * replaceable factory. Drawers keep plain pointers to their records, so the records must outlive
 * them.
 */
#include "game/hud/journal_record_drawers.h"

#include "game/core/fatal_error.h"
#include "game/core/font_manager.h"
#include "game/core/service_slot.h"
#include "game/surfaces/image.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/platform/format.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

class GameJournalText : public JournalText
{
public:
    GameJournalText(const str& text, const str& font, int size)
        : m_graphic(text, JournalTextDrawer::kBoxWidth, JournalTextDrawer::kBoxHeight, 0, font, size,
                    TColor(0.0f, 0.0f, 0.0f, 1.0f))
    {
    }
    void SetBoxSize(int width, int height) override { m_graphic.SetSize(width, height); }
    int GetHeight() override
    {
        TRect bounds;
        m_graphic.GetTextBounds(bounds, 1.0f);
        return bounds.bottom - bounds.top;
    }
    void Draw(const TVec2& at, int heightLimit, float alpha) override
    {
        m_graphic.Draw(at, heightLimit, 1.0f, alpha, nullptr);
    }

private:
    ZdTextGraphic m_graphic;
};

class GameJournalPicture : public JournalPicture
{
public:
    explicit GameJournalPicture(const str& path) : m_image(path, str()) {}
    TVec2 GetSize() const override { return m_image.GetSize(); }
    void DrawAt(const TVec2& centre, float alpha, float radians) override
    {
        m_image.DrawAt(TVec2(1.0f, 1.0f), centre, alpha, radians, 0);
    }

private:
    Image m_image;
};

ServiceSlot<JournalContentFactory> g_factory;

// The left and top edges belong to the rectangle, the right and bottom ones do not: a drawer from
// y = 10 to y = 30 takes 10 but not 30. Of two drawers stacked edge to edge, only the lower one
// gets a press on the shared edge.
bool Inside(const TPoint& point, const TRect& rect)
{
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

} // namespace

std::unique_ptr<JournalText> JournalContentFactory::MakeText(const str& text, const str& font, int size)
{
    return std::make_unique<GameJournalText>(text, font, size);
}

std::unique_ptr<JournalPicture> JournalContentFactory::MakePicture(const str& path)
{
    return std::make_unique<GameJournalPicture>(path);
}

void SetJournalContentFactory(JournalContentFactory* factory)
{
    g_factory.Install(factory);
}

JournalContentFactory& GetJournalContentFactory()
{
    return g_factory.Get();
}

// GetHeight is virtual, so the rectangle covers the full height of the derived kind, margins
// included.
void JournalRecordDrawer::Draw(const TPoint& at, float)
{
    m_rect = TRect(at.x, at.y, at.x + m_width, at.y + GetHeight());
}

int JournalTextDrawer::GetHeight()
{
    return TextHeight() + m_margin;
}

void JournalTextDrawer::SetWidth(int width)
{
    JournalRecordDrawer::SetWidth(width);
    // A new text starts in a box of kBoxWidth, so a first width of 1024 needs no new layout, 400
    // causes one, and 400 again causes none. Without a text only m_width changes.
    if (m_text && width != m_boxWidth) {
        m_boxWidth = width;
        m_text->SetBoxSize(width, kBoxHeight);
    }
}

void JournalTextDrawer::Draw(const TPoint& at, float alpha)
{
    JournalRecordDrawer::Draw(at, alpha);
    if (m_text)
        m_text->Draw(TVec2(float(at.x), float(at.y + m_margin)), kBoxHeight, alpha);
}

// Titles and index links come through here too, so their records must be kinds of TextRecord for
// the cast to hold. Their own fonts come from the virtual style name.
void JournalTextDrawer::SetRecord(const JournalManager::Record* record)
{
    JournalRecordDrawer::SetRecord(record);
    const str style = GetCurrentStyleName();
    FontManager* fonts = GetFontManager();
    const str font = fonts != nullptr ? fonts->GetFontFamily(style) : str();
    const int size = fonts != nullptr ? fonts->GetFontSize(style) : 0;
    const str& text = static_cast<const JournalManager::TextRecord*>(record)->text;
    m_text = GetJournalContentFactory().MakeText(text, font, size);
    // The new text stands in the factory's default box again. With the old value kept, a SetWidth
    // to the same width as before would skip the layout.
    m_boxWidth = kBoxWidth;
}

str JournalTextDrawer::GetStyleName(int character) const
{
    return Format("journal_content_char%d", character);
}

str JournalTitleDrawer::GetStyleName(int character) const
{
    return Format("journal_title_char%d", character);
}

// Extends the content style of the base class: character 2 gives "journal_content_char2_index".
str JournalIndexLinkDrawer::GetCurrentStyleName() const
{
    return Format("%s_index", JournalTextDrawer::GetCurrentStyleName());
}

// Turns the four corners about the picture's centre and takes the distance between the highest and
// the lowest. A 200 x 100 picture with a margin of 10 measures 100 + 10 = 110 unrotated, and 200 +
// 10 = 210 after a quarter turn.
int JournalImageDrawer::GetContentHeight()
{
    const TVec2 size = m_picture ? m_picture->GetSize() : TVec2(0.0f, 0.0f);
    const float c = std::cos(m_rotation);
    const float s = std::sin(m_rotation);
    float top = 0.0f;
    float bottom = 0.0f;
    bool first = true;
    for (const float x : {-size.x / 2, size.x / 2}) {
        for (const float y : {-size.y / 2, size.y / 2}) {
            const float turned = x * s + y * c;
            top = first ? turned : std::min(top, turned);
            bottom = first ? turned : std::max(bottom, turned);
            first = false;
        }
    }
    // Both parts lose their fractions separately: 100.7 and 4.6 give 100 + 4 = 104.
    return int(bottom - top) + int(m_margin);
}

void JournalImageDrawer::Draw(const TPoint& at, float alpha)
{
    JournalRecordDrawer::Draw(at, alpha);
    if (!m_picture)
        return;
    const float height = m_picture->GetSize().y;
    // The picture is placed by its centre, and the offset shifts it from the column's middle: a
    // column 400 wide at x = 100 with an offset of 20 puts it at 100 + 200 + 20 = 320.
    m_picture->DrawAt(TVec2(float(at.x) + float(m_width) / 2 + m_offset, float(at.y) + height / 2 + m_margin),
                      alpha, m_rotation);
}

void JournalImageDrawer::SetRecord(const JournalManager::Record* record)
{
    JournalRecordDrawer::SetRecord(record);
    const auto* image = static_cast<const JournalManager::ImageRecord*>(record);
    m_picture = GetJournalContentFactory().MakePicture(image->image);
    m_offset = image->offset;
    m_margin = image->margin;
    m_rotation = image->rotation;
}

int JournalEmptySpaceDrawer::GetHeight()
{
    // Read from the record on each call, so SetRecord has to come before any measuring.
    return static_cast<const JournalManager::EmptySpaceRecord*>(m_record)->space;
}

JournalPage* JournalArticleDrawers::FindPageAt(const TPoint& point, const TRect& leftArea,
                                               const TRect& rightArea)
{
    if (Inside(point, leftArea))
        return &left;
    if (Inside(point, rightArea))
        return &right;
    return nullptr;
}

// The point must lie in the page's area before any drawer is tried, so a part of a drawer outside
// the area takes no presses. The result still belongs to the page.
JournalRecordDrawer* JournalArticleDrawers::FindDrawerAt(const TPoint& point, const TRect& leftArea,
                                                         const TRect& rightArea)
{
    JournalPage* page = FindPageAt(point, leftArea, rightArea);
    if (page == nullptr)
        return nullptr;
    for (const std::unique_ptr<JournalRecordDrawer>& drawer : page->drawers)
        if (Inside(point, drawer->GetRect()))
            return drawer.get();
    return nullptr;
}

std::unique_ptr<JournalRecordDrawer> CreateJournalRecordDrawer(const JournalManager::Record& record,
                                                               Character::Type character)
{
    std::unique_ptr<JournalRecordDrawer> drawer;
    switch (record.GetType()) {
    case JournalManager::rtText:
        drawer = std::make_unique<JournalTextDrawer>(character);
        break;
    case JournalManager::rtImage:
        drawer = std::make_unique<JournalImageDrawer>(character);
        break;
    case JournalManager::rtEmptySpace:
        drawer = std::make_unique<JournalEmptySpaceDrawer>(character);
        break;
    case JournalManager::rtTitle:
        drawer = std::make_unique<JournalTitleDrawer>(character);
        break;
    case JournalManager::rtIndexLink:
        drawer = std::make_unique<JournalIndexLinkDrawer>(character);
        break;
    case JournalManager::rtPageBreak:
        drawer = std::make_unique<JournalPageBreakDrawer>(character);
        break;
    default:
        FatalError(Format("Unknown record drawer type '%d'", record.GetType()));
    }
    // Called after construction, so that the virtual style names resolve to the concrete drawer's.
    // The drawer keeps this address and copies nothing but what it needs to show.
    drawer->SetRecord(&record);
    return drawer;
}

// With pages 500 high, text records of 200, 200 and 150 put two drawers on the left (400 used);
// the third would reach 550 and opens the right page.
std::unique_ptr<JournalArticleDrawers> LayOutJournalArticle(const TRect& leftArea,
                                                            const JournalManager::Article& article,
                                                            const TRect& rightArea, Character::Type character)
{
    auto holder = std::make_unique<JournalArticleDrawers>();
    const TRect* area = &leftArea;
    JournalPage* page = &holder->left;
    unsigned used = 0;
    int pageIndex = 0;
    for (const std::unique_ptr<JournalManager::Record>& record : article.GetRecords()) {
        std::unique_ptr<JournalRecordDrawer> drawer = CreateJournalRecordDrawer(*record, character);
        // Must precede the measuring, since the height of wrapped text depends on its width.
        drawer->SetWidth(area->right - area->left);
        const int height = drawer->GetContentHeight();
        const int pageHeight = area->bottom - area->top;
        // Compared as unsigned, so a negative height becomes a huge number and counts as too tall
        // as well.
        if (unsigned(height) > unsigned(pageHeight))
            FatalError(Format("Drawer with type %d has height %dpx but whole page has only %dpx",
                              drawer->GetType(), height, pageHeight));
        // The sum has to stay below the page height, so a record that would fill the page exactly
        // moves on. A page break takes the same way out however much room is left.
        if (used + unsigned(height) < unsigned(pageHeight) &&
            drawer->GetType() != JournalManager::rtPageBreak) {
            used += unsigned(drawer->GetHeight());
            page->drawers.push_back(std::move(drawer));
            continue;
        }
        area = &rightArea;
        page = &holder->right;
        // The first overflow makes this 1 and opens the right page. The second makes it 2: that
        // page is full too, and this record and those after it are dropped.
        if (++pageIndex > 1) {
            LogError("SURFACE", Format("Journal has records which exceeds journal area! Please shorten "
                                       "data!! (Record height = %d)",
                                       height));
            break;
        }
        page->drawers.push_back(std::move(drawer));
        used = unsigned(height);
    }
    return holder;
}

void DrawJournalPage(JournalPage& page, const TRect& area, float alpha)
{
    const int width = area.right - area.left;
    TPoint at(area.left, area.top);
    for (const std::unique_ptr<JournalRecordDrawer>& drawer : page.drawers) {
        // The stored width starts at 0, so the first draw hands the area's width to the drawers;
        // later draws do so only when it has changed.
        if (width != page.width)
            drawer->SetWidth(width);
        drawer->Draw(at, alpha);
        at.y += drawer->GetHeight();
    }
    // Stored after the loop, so that every drawer of the page sees a change and not just the
    // first.
    page.width = width;
}

} // namespace zandor_interactive

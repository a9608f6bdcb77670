/*
 * Reads the rules pages from a Lua data file and shows them one at a time in the dialog's item
 * sets. Build runs the file in a separate Lua state, copies the pages into m_pages, hooks the
 * picture's drawing onto the hidden region's render event and adds the two buttons. After that,
 * clicks and activations change m_page and call ShowPage, which sets buttons, counter, title and
 * picture from it. ReadPages refuses a page without records, and ShowPage relies on that when it
 * takes the first one.
 */
#include "game/dialogs/rules_content.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/script_utilities.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/script/script.h"

#include <lua.hpp>

namespace zandor_interactive {

using namespace QL50;

namespace {

using ButtonHandler = ParametricHandler<RulesContent, const std::shared_ptr<ItemButton>&>;

const char* const kDataFile = "data.lua";
const char* const kDataGlobal = "data";
constexpr int kClickFadeMs = 100;

const FittedText kRulesTexts[] = {
    {"txtPrev", "rules_pr_buttonprevna"},   {"txtNext", "rules_pr_buttonnextna"},
    {"txtTitle", "rules_rg_titlearea"},     {"txtimageareatext", "rules_rg_textarea"},
    {"txtcounter", "rules_rg_counterarea"},
};

// The set's enabled flag and its current item's together.
void SetShown(VisualItemSet& set, bool shown)
{
    set.SetEnabled(shown);
    // A set may have no current item; then only the set's own flag changes.
    if (VisualItem* item = set.GetCurrentItem())
        item->SetEnabled(shown);
}

// The string field of the table on top of the stack; empty when it is not
// a string.
str StringField(lua_State* L, const char* key)
{
    // The field is pushed and popped again, so the table is back on top for the next call.
    lua_getfield(L, -1, key);
    // The type test is strict because lua_tostring would also accept a number: Title = 5 reads as
    // empty. The str is built before the pop, as Lua guarantees the pointer only while the value
    // is on the stack.
    const str value = lua_type(L, -1) == LUA_TSTRING ? str(lua_tostring(L, -1)) : str();
    lua_pop(L, 1);
    return value;
}

// Reads the pages from the table on top of the stack; content that gives no
// page to show is fatal, naming the file and what it lacks.
std::vector<RulesPage> ReadPages(lua_State* L, const str& file)
{
    if (!lua_istable(L, -1))
        FatalError(Format("Rules data %s gives no table of pages", file));
    // The length covers the array part only, so a table with nothing but named keys counts as
    // having no pages.
    const int pageCount = int(lua_objlen(L, -1));
    if (pageCount == 0)
        FatalError(Format("Rules data %s gives no pages", file));
    std::vector<RulesPage> pages;
    for (int i = 1; i <= pageCount; ++i) {
        lua_rawgeti(L, -1, i);
        if (!lua_istable(L, -1))
            FatalError(Format("Rules data %s: page %d is not a table", file, i));
        RulesPage page;
        page.title = StringField(L, "Title");
        // Records goes on top of the page. Inside the loop the stack is pages, page, Records,
        // record, which is why StringField reads from the record there and from the page above.
        lua_getfield(L, -1, "Records");
        if (!lua_istable(L, -1))
            FatalError(Format("Rules data %s: page %d has no Records table", file, i));
        const int recordCount = int(lua_objlen(L, -1));
        if (recordCount == 0)
            FatalError(Format("Rules data %s: page %d has no records", file, i));
        for (int j = 1; j <= recordCount; ++j) {
            lua_rawgeti(L, -1, j);
            if (!lua_istable(L, -1))
                FatalError(Format("Rules data %s: record %d of page %d is not a table", file, j, i));
            page.records.push_back(
                {StringField(L, "Text"), StringField(L, "Image"), StringField(L, "Thumbnail")});
            lua_pop(L, 1);
        }
        // Drops Records and the page together, so that index -1 is the list of pages again for the
        // next lua_rawgeti.
        lua_pop(L, 2);
        pages.push_back(std::move(page));
    }
    return pages;
}

} // namespace

// The name "imagearea" gives the sets "rules_rg_imagearea" and "txtimageareatext". Both start
// hidden, the text through SetContent with no picture.
RulesImageArea::RulesImageArea(const str& name, VisualItemManager& items)
    : m_region(items.GetSet(Format("rules_rg_%s", name), false)),
      m_text(items.GetSet(Format("txt%stext", name), false))
{
    SetShown(*m_region, false);
    SetContent(nullptr, str());
}

RulesImageArea::~RulesImageArea() = default;

void RulesImageArea::SetContent(std::unique_ptr<Image> picture, const str& text)
{
    m_picture = std::move(picture);
    // Tests the member because the move has left the parameter null.
    SetShown(*m_text, m_picture != nullptr);
    if (VisualItem* item = m_text->GetItem(0))
        item->SetText(text);
}

// The region's own image supplies only the place, its position plus its offset, so it has to be
// there although it is not shown. A page without a picture draws nothing.
void RulesImageArea::Draw()
{
    VisualItem* item = m_region->GetItem(0);
    if (!m_picture || item == nullptr || item->GetImage() == nullptr)
        return;
    const Image& place = *item->GetImage();
    m_picture->DrawAt(TVec2(1.0f, 1.0f), place.GetPosition() + place.GetOffset(), 1.0f, 0.0f, 0);
}

RulesContent::RulesContent() : ButtonDialogueTemplate<VisualItemContent>("dialog/kinds/rules/")
{
}

// The region's item holds a handler that points to this object, so it is withdrawn here.
// m_imageArea is still null if Build did not get as far as creating it.
RulesContent::~RulesContent()
{
    if (m_imageArea)
        if (VisualItem* item = m_imageArea->GetRegionSet()->GetItem(0))
            Unsubscribe(new SimpleHandler<RulesContent>(this, &RulesContent::DrawImageArea),
                        item->RenderEvent);
}

str RulesContent::GetTitle() const
{
    return GetLocalizedText("rules@dlt@title");
}

void RulesContent::LoadPages()
{
    // No separator is added, so the content root must end with a slash, as "dialog/kinds/rules/"
    // does.
    const str file = GetContentRoot() + kDataFile;
    // Apart from the game's globals, in a state of its own.
    TScript script;
    // The chunk reads data = dofile('dialog/kinds/rules/data.lua'). A failure is only logged here:
    // the global stays nil, and ReadPages then ends with "gives no table of pages".
    if (script.DoLuaString(Format("%s = dofile('%s')", str(kDataGlobal), file)) != 0)
        LogWarning("DIALOGS", Format("The rules data %s did not run", file));
    lua_State* L = script.GetState();
    lua_getglobal(L, kDataGlobal);
    m_pages = ReadPages(L, file);
    lua_pop(L, 1);
}

void RulesContent::Build()
{
    VisualItemContent::Build();
    LoadPages();
    VisualItemManager& items = GetItemManager();
    m_imageArea = std::make_unique<RulesImageArea>("imagearea", items);
    // The picture is drawn in the region's place in the drawing order,
    // though the region itself stays hidden.
    VisualItem* place = m_imageArea->GetRegionSet()->GetItem(0);
    if (place == nullptr)
        FatalError("Set with name 'rules_rg_imagearea' has no item");
    Subscribe(new SimpleHandler<RulesContent>(this, &RulesContent::DrawImageArea), place->RenderEvent);
    items.DisableRegionSets();
    FitTexts(items, kRulesTexts);
    GetButtons().AddTextButton("PrevButton", true, items, "rules_pr_buttonprevna", "rules_pr_buttonprevdown",
                               "rules_pr_buttonprevmo", str(), str(), str(),
                               new ButtonHandler(this, &RulesContent::OnPrevClicked), str());
    GetButtons().AddTextButton("NextButton", true, items, "rules_pr_buttonnextna", "rules_pr_buttonnextdown",
                               "rules_pr_buttonnextmo", str(), str(), str(),
                               new ButtonHandler(this, &RulesContent::OnNextClicked), str());
    // Comes last because ShowPage looks up both buttons and does nothing without the image area.
    m_page = 0;
    ShowPage();
}

void RulesContent::OnActivate()
{
    m_page = 0;
    ShowPage();
}

void RulesContent::ShowPage()
{
    if (m_pages.empty() || !m_imageArea)
        return;
    const uint32_t count = uint32_t(m_pages.size());
    // The list is not empty here, so count - 1 cannot wrap.
    if (m_page >= count)
        m_page = count - 1;
    const RulesPage& page = m_pages[m_page];
    SetNavigationButtonShown("PrevButton", "txtPrev", m_page > 0);
    // With three pages, page 0 shows only Next, page 1 both, and page 2 only Prev, since 2 + 1 < 3
    // fails.
    SetNavigationButtonShown("NextButton", "txtNext", m_page + 1 < count);
    // Clears the last page's picture first, because a record without an image sets nothing below;
    // its text then stays hidden too.
    m_imageArea->SetContent(nullptr, str());
    VisualItemManager& items = GetItemManager();
    if (VisualItem* counter = GetFirstItemOfSet(items, "txtcounter"))
        counter->SetText(GetLocalizedText("rules@dlc@counter", Format("%d", int(m_page + 1)),
                                          Format("%d", int(count)), str()));
    if (VisualItem* title = GetFirstItemOfSet(items, "txtTitle"))
        title->SetText(page.title);
    const RulesRecord& record = page.records.front();
    if (!record.image.IsEmpty())
        m_imageArea->SetContent(std::make_unique<Image>(GetContentRoot() + record.image, str()), record.text);
}

// Button and caption are separate objects, so they are switched together here to keep a caption
// from standing without its button.
void RulesContent::SetNavigationButtonShown(const str& button, const str& titleSet, bool shown)
{
    const std::shared_ptr<ItemButton> found = GetButtons().GetButton(button, true);
    VisualItemSet* title = GetItemManager().GetSet(titleSet, true);
    if (title == nullptr)
        FatalError(Format("Can not locate title of the button with name '%s'", titleSet));
    found->SetVisibilityImmediately(shown);
    SetShown(*title, shown);
}

void RulesContent::Turn(int by)
{
    PlaySoundFromDatabase("button_click2", 1.0f, false, 0, kClickFadeMs);
    // The callers check the range first. Without that, -1 on page 0 would wrap to a huge number,
    // which ShowPage would cut down to the last page.
    m_page = uint32_t(int(m_page) + by);
    ShowPage();
}

void RulesContent::OnPrevClicked(const std::shared_ptr<ItemButton>&)
{
    if (m_page > 0)
        Turn(-1);
}

void RulesContent::OnNextClicked(const std::shared_ptr<ItemButton>&)
{
    // Adding on the left keeps this right for an empty list: 0 + 1 < 0 is false, while size() - 1
    // would wrap.
    if (m_page + 1 < m_pages.size())
        Turn(+1);
}

void RulesContent::DrawImageArea()
{
    if (m_imageArea)
        m_imageArea->Draw();
}

} // namespace zandor_interactive

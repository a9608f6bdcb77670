/*
 * Drives a tabbed in-game menu whose first two tabs launch entries eight at a time and whose third
 * previews wallpapers one at a time. Build gathers the named sets, makes the buttons and check
 * boxes, fills the three lists and ends by restoring the stored page. After that a click handler
 * changes the tab or the first entry, stores it, and calls ShowPage, which refills the display
 * from m_currentTab and m_firstEntries. These two members are the shared state nearly everything
 * reads, and tab numbers start at 1 while the arrays start at 0, hence the many "tab - 1". The
 * preview and the check boxes are not items of the item manager, so position, drawing and mouse
 * input are passed to them by hand.
 */
#include "game/dialogs/premium_content.h"

#include "game/controls/check_box.h"
#include "game/core/desktop_interface.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_preferences_store.h"
#include "game/core/game_state_store.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/dialogs/desktop_functions.h"
#include "game/dialogs/info_content.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/directories.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace zandor_interactive {

using namespace QL50;

namespace {

using ButtonHandler = ParametricHandler<PremiumContent, const std::shared_ptr<ItemButton>&>;
using BoxHandler = ParametricHandler<PremiumContent, CheckBox*>;

const char* const kRoot = "dialog/kinds/premium_content/";
const char* const kHoverSound = "menu_mouse_over";
const char* const kStrategyGuide = "ui_strategy_guide";
// The game's screensaver, as the scene functions name it too.
const char* const kScreensaver = "public/screensavers/Velmor6Screensaver.scr";
const char* const kEntriesKey = "premium_entries";
const char* const kInstallNote = "premium_content_txt_installnote";
// The order follows the tab numbers: index 0 is read for kPuzzlesTab, 1 for kJewelBoardsTab and 2
// for kWallpapersTab. ReadConfiguration fills m_configured by this index and Build reads it back
// as tab - 1.
const char* const kEntryListKeys[3] = {"puzzles", "jewelboards", "wallpapers"};
// Where the preview stands relative to its region's centre: the corner of
// the content centred on the 1024 x 768 screen.
const TVec2 kPreviewOffset(157.0f, 97.0f);

// Each pair names a text set and the set it is fitted to.
const FittedText kFramedTexts[] = {
    {"premium_content_txt_heading", "premium_content_rg_title"},
    {"premium_content_txt_checkbox1", "premium_content_rg_checkbox1text"},
    {"premium_content_txt_checkbox2", "premium_content_rg_checkbox2text"},
};
// Labels of the buttons in kButtons, paired with the face each is fitted to. The screensaver
// labels are left out because their sets are optional; Build places them itself.
const FittedText kButtonTexts[] = {
    {"premium_content_txt_puzzles", "premium_content_pr_puzzlesbutton"},
    {"premium_content_txt_jewelboards", "premium_content_pr_jewelboardsbutton"},
    {"premium_content_txt_wallpapers", "premium_content_pr_wallpapersbutton"},
    {"premium_content_txt_strategy_guide", "premium_content_rg_strategyguide"},
    {"premium_content_txt_close", "premium_content_pr_close"},
    {"premium_content_txt_install", "premium_content_pr_installbutton"},
};

// One row per button, passed field by field to AddTextButton, so that a new button needs a row and
// a handler rather than more code in Build.
struct ButtonRecord
{
    // The key for later GetButton calls. "install", "up" and "down" are looked up by these
    // literals when a page is filled, so a renamed row needs those calls changed too.
    const char* name;
    const char* normal;
    const char* pressed;
    const char* hover;
    // Empty for a button without a disabled face; in these tables "up" and "down" have one, since
    // the page fillers disable them at the ends of a list.
    const char* disabled;
    const char* text;
    // A member pointer, bound to the menu instance when Build wraps it in a ButtonHandler.
    void (PremiumContent::*handler)(const std::shared_ptr<ItemButton>&);
};

const ButtonRecord kButtons[] = {
    {"close", "premium_content_pr_close", "premium_content_pr_closecl", "premium_content_pr_closemo", "",
     "premium_content_txt_close", &PremiumContent::OnClose},
    {"strategy_guide", "premium_content_pr_strategyguideframe", "premium_content_pr_strategyguideframe",
     "premium_content_pr_strategyguideframe", "", "premium_content_txt_strategy_guide",
     &PremiumContent::OnStrategyGuide},
    {"puzzles", "premium_content_pr_puzzlesbutton", "premium_content_pr_puzzlesbuttoncl",
     "premium_content_pr_puzzlesbuttonmo", "", "premium_content_txt_puzzles", &PremiumContent::OnPuzzlesTab},
    {"jewelboards", "premium_content_pr_jewelboardsbutton", "premium_content_pr_jewelboardsbuttoncl",
     "premium_content_pr_jewelboardsbuttonmo", "", "premium_content_txt_jewelboards",
     &PremiumContent::OnJewelBoardsTab},
    {"wallpapers", "premium_content_pr_wallpapersbutton", "premium_content_pr_wallpapersbuttoncl",
     "premium_content_pr_wallpapersbuttonmo", "", "premium_content_txt_wallpapers",
     &PremiumContent::OnWallpapersTab},
    {"up", "premium_content_pr_upbutton", "premium_content_pr_upbuttoncl", "premium_content_pr_upbuttonmo",
     "premium_content_pr_upbuttonds", "", &PremiumContent::OnUp},
    {"down", "premium_content_pr_downbutton", "premium_content_pr_downbuttoncl",
     "premium_content_pr_downbuttonmo", "premium_content_pr_downbuttonds", "", &PremiumContent::OnDown},
    {"install", "premium_content_pr_installbutton", "premium_content_pr_installbuttoncl",
     "premium_content_pr_installbuttonmo", "", "premium_content_txt_install", &PremiumContent::OnInstall},
};

// The screensaver's buttons, on the wallpaper page where the configuration
// has their faces.
const ButtonRecord kScreensaverButtons[] = {
    {"screensaver", "premium_content_pr_screensaverbutton", "premium_content_pr_screensaverbuttoncl",
     "premium_content_pr_screensaverbuttonmo", "", "premium_content_txt_screensaver",
     &PremiumContent::OnScreensaver},
    {"set_screensaver", "premium_content_pr_setscreensaverbutton",
     "premium_content_pr_setscreensaverbuttoncl", "premium_content_pr_setscreensaverbuttonmo", "",
     "premium_content_txt_setscreensaver", &PremiumContent::OnSetScreensaver},
};

// The order here is the order of the previews. Each name serves several pictures: the preview
// under kRoot and the installable one in each resolution folder, so a new name needs a file in all
// three places.
const char* const kWallpapers[] = {
    "antiquities_shop",    "baghdad_museum", "curio_shop",     "curio_shop_two",
    "farmers_outbuilding", "indus_valley",   "larkana_museum", "mesopotamia",
    "ottoman_castle",      "secret",         "tibet",          "ur_dig_site"};

void PlayMenuSound(const char* name)
{
    PlaySoundFromDatabase(name, 1.0f, false, 0, 100);
}

// Without a state store the game counts as unfinished, so the entry lines stay disabled.
bool IsGameComplete()
{
    GameStateStore* store = GetGameStateStore();
    return store != nullptr && store->IsGameComplete();
}

str LineSet(const char* pattern, uint32_t line)
{
    return Format(pattern, line);
}

// The mark hangs on a companion item named after the entry: "jb_2_premium" is looked up as
// "jb_2_premium_done". The state must equal kDoneState exactly; a lower or higher value does not
// count.
bool IsDone(const str& entry)
{
    return GetSceneLogicInterface().GetItemState(entry + "_done", true) == PremiumContent::kDoneState;
}

} // namespace

PremiumContent::PremiumContent() : ButtonDialogueTemplate<VisualItemContent>(kRoot)
{
}

// Defaulted here and not in the header, where CheckBox and Image are only declared: the unique_ptr
// members need the complete types to delete them.
PremiumContent::~PremiumContent() = default;

std::shared_ptr<PremiumContent> CreatePremiumContent()
{
    return MakeDialogueContent<PremiumContent>();
}

// The order matters: RestoreStoredPage and ShowPage at the end use the buttons, the boxes, the
// preview position and the final lists, so all of these have to be in place first.
void PremiumContent::Build()
{
    ButtonDialogueTemplate<VisualItemContent>::Build();
    VisualItemManager& items = GetItemManager();
    items.DisableRegionSets();
    // The sets the menu works with are needed: a configuration without one
    // has no menu to show.
    m_clickRegion = items.GetSet("premium_content_rg_clickregion", false);
    m_clickRegion->SetEnabled(false);
    FitTexts(items, kFramedTexts);
    // Kept so that SetResolutionControlsShown can switch the two captions together with their
    // boxes without looking them up again.
    m_resolutionTexts[0] = items.GetSet("premium_content_txt_checkbox1", false);
    m_resolutionTexts[1] = items.GetSet("premium_content_txt_checkbox2", false);
    FitTexts(items, kButtonTexts);

    ItemButtonContainer& buttons = GetButtons();
    for (const ButtonRecord& button : kButtons)
        buttons.AddTextButton(button.name, true, items, button.normal, button.pressed, button.hover,
                              button.disabled, str(), kHoverSound, new ButtonHandler(this, button.handler),
                              button.text);
    // Only the normal face of the first screensaver button is probed, and its presence stands for
    // both buttons. A configuration that has this set must therefore bring the sets of the second
    // button too.
    m_hasScreensaverButtons = items.GetSet(kScreensaverButtons[0].normal, true) != nullptr;
    if (m_hasScreensaverButtons)
        for (const ButtonRecord& button : kScreensaverButtons) {
            items.AdjustTextPosition(button.text, button.normal);
            buttons.AddTextButton(button.name, true, items, button.normal, button.pressed, button.hover,
                                  button.disabled, str(), kHoverSound,
                                  new ButtonHandler(this, button.handler), button.text);
        }
    for (uint32_t line = 0; line < kLineCount; ++line) {
        const str region = LineSet("premium_content_rg_line%u", line);
        for (const char* pattern :
             {"premium_content_txt_line%u", "premium_content_txt_line%u_mo", "premium_content_txt_line%u_ds"})
            items.AdjustTextPosition(LineSet(pattern, line), region);
        // The button's name is the bare line number, "0" to "7". OnEntryLine turns it back into a
        // number to find the entry, so the name must stay numeric. The hover face doubles as the
        // pressed face.
        buttons.AddTextButton(Format("%u", line), true, items, LineSet("premium_content_txt_line%u", line),
                              LineSet("premium_content_txt_line%u_mo", line),
                              LineSet("premium_content_txt_line%u_mo", line),
                              LineSet("premium_content_txt_line%u_ds", line), str(), kHoverSound,
                              new ButtonHandler(this, &PremiumContent::OnEntryLine), str());
    }

    VisualItemSet* previewRegion = items.GetSet("premium_content_rg_previewregion", false);
    // The region serves only to supply its centre and is then switched off. A centre of (200, 150)
    // would put the preview at (357, 247).
    m_previewPosition = previewRegion->GetCenter() + kPreviewOffset;
    previewRegion->SetEnabled(false);

    // The boxes get their states before their handlers are subscribed, so
    // that building runs neither.
    m_lowResolution = std::make_unique<CheckBox>(
        "low_resolution", GetFirstPictureOfSet(items, "premium_content_rg_checkbox1").GetScreenRect());
    m_lowResolution->SetChecked(true);
    Subscribe(new BoxHandler(this, &PremiumContent::OnLowResolutionChanged), m_lowResolution->Changed);
    m_highResolution = std::make_unique<CheckBox>(
        "high_resolution", GetFirstPictureOfSet(items, "premium_content_rg_checkbox2").GetScreenRect());
    m_highResolution->SetChecked(false);
    Subscribe(new BoxHandler(this, &PremiumContent::OnHighResolutionChanged), m_highResolution->Changed);
    // The results are dropped: this merely asks for the three backgrounds as required sets.
    // ShowTabBackground fetches them again by name and uses them without a null check.
    for (uint32_t tab = 1; tab <= 3; ++tab)
        items.GetSet(Format("premium_content_pr_tab%ubackground", tab), false);

    // 4 + 15 = 19 names, which makes pages of 8, 8 and 3 lines. A name is at once the surface to
    // switch to, the tail of the label's text key and the stem of the "_done" item, so changing
    // one affects all three uses. The tangram numbers are padded to two digits, as in
    // "mg_tangram_03_premium".
    m_puzzles.reserve(20);
    for (unsigned number = 1; number <= 4; ++number)
        m_puzzles.push_back(Format("mg_differences_%u_premium", number));
    for (unsigned number = 1; number <= 15; ++number)
        m_puzzles.push_back(Format("mg_tangram_%02u_premium", number));
    m_boards.reserve(6);
    for (unsigned number = 1; number <= 6; ++number)
        m_boards.push_back(Format("jb_%u_premium", number));
    m_wallpapers.assign(std::begin(kWallpapers), std::end(kWallpapers));
    // A configured list replaces the standing one whole, it is not merged. This has to come before
    // RestoreStoredPage, which fits the stored entry to the size of the final list.
    for (uint32_t tab = kPuzzlesTab; tab <= kWallpapersTab; ++tab)
        if (m_hasConfigured[tab - 1])
            EntriesOf(tab) = m_configured[tab - 1];

    RestoreStoredPage();
    ShowPage();
}

// Collects into m_configured only; the lists in use change when Build copies them over, so a table
// read after that has no effect on the menu.
void PremiumContent::ReadConfiguration(TLuaTable& table)
{
    std::unique_ptr<TLuaTable> entries = table.GetTable(kEntriesKey);
    if (!entries)
        return;
    for (uint32_t list = 0; list < 3; ++list) {
        std::unique_ptr<TLuaTable> names = entries->GetTable(kEntryListKeys[list]);
        if (!names)
            continue;
        // Set as soon as the list is present, even if it turns out to hold no names: an empty list
        // in the configuration empties the tab, while a missing one keeps the standing entries.
        m_hasConfigured[list] = true;
        m_configured[list].clear();
        // Lua lists start at 1. Empty names, which are also the fallback passed to GetStringAt,
        // are skipped, so the entries after a gap move up.
        for (unsigned i = 1; i <= names->GetLength(); ++i) {
            const str name = names->GetStringAt(i, str());
            if (!name.IsEmpty())
                m_configured[list].push_back(name);
        }
    }
}

// The early return is needed, not just quicker: without the optional sets Build adds no such
// buttons, and the loop uses what GetButton returns without a check.
void PremiumContent::ShowScreensaverButtons(bool shown)
{
    if (!m_hasScreensaverButtons)
        return;
    for (const ButtonRecord& button : kScreensaverButtons)
        GetButtons().GetButton(button.name, true)->SetVisibilityImmediately(shown);
}

// Without a preferences store this falls back to the puzzles tab and entry 0. A stored tab outside
// 1 to 3 also becomes the puzzles tab, which keeps the "tab - 1" indexing inside the arrays.
void PremiumContent::RestoreStoredPage()
{
    GamePreferencesStore* preferences = GetGamePreferencesStore();
    uint32_t tab = preferences != nullptr ? preferences->PremiumContentTab().Peek() : kPuzzlesTab;
    const uint32_t first = preferences != nullptr ? preferences->PremiumContentScroll().Peek() : 0;
    if (tab < kPuzzlesTab || tab > kWallpapersTab)
        tab = kPuzzlesTab;
    SelectTab(tab);
    // The configuration may show every page's background; the stored tab
    // being the one already current selects nothing, so its page is shown
    // here, or the first frame shows a page under the wrong tab.
    ShowTabBackground();
    if (tab == kWallpapersTab)
        return;
    // One stored first entry serves every tab: it may come from a longer
    // list or from the wallpapers' single steps, so it is brought back into
    // this tab's list, at the start of a page.
    const uint32_t size = uint32_t(EntriesOf(tab).size());
    // The size is tested first because size - 1 would wrap around for an empty list.
    const uint32_t last = size > 0 ? size - 1 : 0;
    // Integer division rounds down to a page start. With 19 puzzles a stored 10 becomes 10 / 8 * 8
    // = 8, and a stored 30 is first cut to 18 and then becomes 16, the last page. With 6 boards
    // the result is 0 for any stored value.
    m_firstEntries[tab - 1] = std::min(first, last) / kLineCount * kLineCount;
}

void PremiumContent::OnActivate()
{
    // The boxes are made late in Build, so a missing one means the buttons and lists that the page
    // needs may not be there yet.
    if (m_lowResolution == nullptr)
        return;
    RestoreStoredPage();
    ShowPage();
}

void PremiumContent::SetPosition(const TPoint& topLeft)
{
    ButtonDialogueTemplate<VisualItemContent>::SetPosition(topLeft);
    // The boxes took their rectangles from the sets while building; the offset is what moves them
    // along with the content.
    ForEachBox([&](CheckBox& box) { box.offset = topLeft; });
}

// The preview and the boxes are drawn after the base class, which puts them on top of the
// background and buttons.
void PremiumContent::Draw()
{
    ButtonDialogueTemplate<VisualItemContent>::Draw();
    if (m_currentTab != kWallpapersTab)
        return;
    if (m_preview)
        m_preview->DrawAt(TVec2(1.0f, 1.0f), m_previewPosition, 1.0f, 0.0f, 0);
    ForEachBox([](CheckBox& box) { box.Draw(); });
}

void PremiumContent::OnMouseMove(const TPoint& point)
{
    ButtonDialogueTemplate<VisualItemContent>::OnMouseMove(point);
    // Only the wallpaper page shows the boxes: elsewhere they take no mouse.
    if (m_currentTab == kWallpapersTab)
        ForEachBox([&](CheckBox& box) { box.OnMouseMove(point); });
}

// Until the game is complete, a press inside the click region ends here and reaches neither
// buttons nor boxes. A press outside it is handled as usual.
void PremiumContent::OnMouseDown(const TPoint& point)
{
    if (!IsGameComplete() && HitsClickRegion(point)) {
        CallScriptFunction("premium_blocked", "scripts/premium_blocked.lua", str(), str());
        return;
    }
    // A button handler run by the base call may close the dialogue and drop the last outside
    // reference. This one keeps the object alive until m_currentTab and the boxes have been read
    // below.
    const auto keep = weak_from_this().lock();
    ButtonDialogueTemplate<VisualItemContent>::OnMouseDown(point);
    if (m_currentTab == kWallpapersTab)
        ForEachBox([&](CheckBox& box) { box.OnMouseDown(point); });
}

bool PremiumContent::HitsClickRegion(const TPoint& point) const
{
    // The region is disabled once built, and its rectangle is what counts.
    return m_clickRegion != nullptr &&
           m_clickRegion->HitTest(point, VisualItem::kHitBoundsOnly | VisualItem::kHitWhenDisabled |
                                             VisualItem::kHitWhenNotSelectable);
}

// Does not check the range, so callers pass 1 to 3. m_currentTab is set before ShowTabBackground,
// which reads it. The lines or preview of the new tab appear only with the ShowPage call that the
// tab handlers make next.
void PremiumContent::SelectTab(uint32_t tab)
{
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    ShowTabBackground();
    if (GamePreferencesStore* preferences = GetGamePreferencesStore())
        preferences->PremiumContentTab().Get() = tab;
}

void PremiumContent::ShowTabBackground()
{
    for (uint32_t k = 1; k <= 3; ++k)
        GetItemManager()
            .GetSet(Format("premium_content_pr_tab%ubackground", k), false)
            ->SetEnabled(k == m_currentTab);
}

void PremiumContent::SetInstallNote(const str& text)
{
    // The set is asked for as optional, so a null result is expected and the note is then simply
    // not shown.
    if (VisualItemSet* note = GetItemManager().GetSet(kInstallNote, true))
        if (VisualItem* first = note->GetItem(0))
            first->SetText(text);
}

// Rebuilds the whole page from the current state, so it has to follow each change of tab or first
// entry. Each tab has its own slot in m_firstEntries, so going back to a tab while the menu lives
// finds the page left there.
void PremiumContent::ShowPage()
{
    SetInstallNote(str());
    switch (m_currentTab) {
    case kPuzzlesTab:
    case kJewelBoardsTab:
        FillEntryLines(EntriesOf(m_currentTab), m_firstEntries[m_currentTab - 1]);
        break;
    case kWallpapersTab:
        FillWallpaperPage(m_wallpapers, m_firstEntries[kWallpapersTab - 1]);
        break;
    default:
        break;
    }
}

// Fills the eight lines from the entry at index first on. It also hides what belongs to the
// wallpaper page, since both kinds of page share one set of items and the previous page may have
// been the other kind.
void PremiumContent::FillEntryLines(const std::vector<str>& entries, uint32_t first)
{
    VisualItemManager& items = GetItemManager();
    ItemButtonContainer& buttons = GetButtons();
    SetResolutionControlsShown(false);
    buttons.GetButton("install", true)->SetVisibilityImmediately(false);
    ShowScreensaverButtons(false);
    const bool complete = IsGameComplete();
    for (uint32_t line = 0; line < kLineCount; ++line) {
        VisualItemSet* text = items.GetSet(LineSet("premium_content_txt_line%u", line), false);
        VisualItemSet* hover = items.GetSet(LineSet("premium_content_txt_line%u_mo", line), false);
        VisualItemSet* disabled = items.GetSet(LineSet("premium_content_txt_line%u_ds", line), false);
        VisualItemSet* done = items.GetSet(LineSet("premium_content_pr_check%u", line), false);
        const std::shared_ptr<ItemButton> button = buttons.GetButton(Format("%u", line), true);
        // Enabled and visible are separate: in an unfinished game the lines still appear with
        // their labels, but cannot be used.
        button->SetEnabled(complete);
        // Added in 64 bits so that a very large first entry cannot wrap around and pass for a
        // valid index.
        const uint64_t entry = uint64_t(first) + line;
        if (entry < entries.size()) {
            const str label = GetLocalizedText(Format("premium_content@dlc@%s", entries[entry]));
            // The label goes into the normal, hover and disabled sets alike, so it stays the same
            // whichever face the button shows.
            for (VisualItemSet* set : {text, hover, disabled})
                if (VisualItem* item = set->GetItem(0))
                    item->SetText(label);
            button->SetVisibilityImmediately(true);
            done->SetEnabled(IsDone(entries[entry]));
        } else {
            button->SetVisibilityImmediately(false);
            for (VisualItemSet* set : {text, hover, done})
                set->SetEnabled(false);
        }
    }
    buttons.GetButton("up", true)->SetEnabled(first > 0);
    // Asks whether a further page exists. With 19 entries it holds for first = 0 and 8, but not
    // for 16, as 24 is past the end.
    buttons.GetButton("down", true)->SetEnabled(uint64_t(first) + kLineCount < entries.size());
}

// Here first is the index of the single wallpaper shown. The entry lines, their texts and done
// marks are cleared first, because a puzzle or board page may have left them on.
void PremiumContent::FillWallpaperPage(const std::vector<str>& wallpapers, uint32_t first)
{
    VisualItemManager& items = GetItemManager();
    ItemButtonContainer& buttons = GetButtons();
    for (uint32_t line = 0; line < kLineCount; ++line) {
        items.GetSet(LineSet("premium_content_pr_check%u", line), false)->SetEnabled(false);
        buttons.GetButton(Format("%u", line), true)->SetVisibilityImmediately(false);
        items.GetSet(LineSet("premium_content_txt_line%u", line), false)->SetEnabled(false);
        items.GetSet(LineSet("premium_content_txt_line%u_mo", line), false)->SetEnabled(false);
    }
    // Where the desktop takes no wallpaper the page is a preview only.
    const bool installable = GetDesktopInterface().CanSetWallpaper();
    buttons.GetButton("install", true)->SetVisibilityImmediately(installable);
    ShowScreensaverButtons(true);
    buttons.GetButton("up", true)->SetEnabled(first > 0);
    // Compares with a step of one: with 12 wallpapers the button stays enabled up to index 10 and
    // is disabled at 11.
    buttons.GetButton("down", true)->SetEnabled(uint64_t(first) + 1 < wallpapers.size());
    // Dropped before the range test, so an empty list leaves no preview at all and Draw skips it.
    m_preview.reset();
    if (first < wallpapers.size())
        m_preview = std::make_unique<Image>(Format("%swallpapers/%s.png", kRoot, wallpapers[first]), str());
    // The resolution matters only for installing, so the boxes and captions come and go with the
    // install button.
    SetResolutionControlsShown(installable);
}

void PremiumContent::SetResolutionControlsShown(bool shown)
{
    for (VisualItemSet* text : m_resolutionTexts)
        if (text != nullptr)
            text->SetEnabled(shown);
    ForEachBox([&](CheckBox& box) { box.visible = shown; });
}

void PremiumContent::OnClose(const std::shared_ptr<ItemButton>&)
{
    PlayMenuSound("button_click2");
    PlayMenuSound("dialog_out");
    CloseDialogue();
}

void PremiumContent::OnStrategyGuide(const std::shared_ptr<ItemButton>&)
{
    PlayMenuSound("button_click2");
    PlayMenuSound("dialog_out");
    GetSceneLogicInterface().PrecacheAndSwitchTo(kStrategyGuide);
}

void PremiumContent::OnPuzzlesTab(const std::shared_ptr<ItemButton>&)
{
    PlayMenuSound("button_click2");
    SelectTab(kPuzzlesTab);
    ShowPage();
}

void PremiumContent::OnJewelBoardsTab(const std::shared_ptr<ItemButton>&)
{
    PlayMenuSound("button_click2");
    SelectTab(kJewelBoardsTab);
    ShowPage();
}

void PremiumContent::OnWallpapersTab(const std::shared_ptr<ItemButton>&)
{
    PlayMenuSound("button_click2");
    SelectTab(kWallpapersTab);
    ShowPage();
}

// The wallpaper page advances by one picture, the other two by a full page of lines. OnUp and
// OnDown share this step.
uint32_t PremiumContent::PageStep() const
{
    return m_currentTab == kWallpapersTab ? 1 : kLineCount;
}

void PremiumContent::OnUp(const std::shared_ptr<ItemButton>&)
{
    if (m_currentTab < kPuzzlesTab || m_currentTab > kWallpapersTab)
        return;
    uint32_t& first = m_firstEntries[m_currentTab - 1];
    // Compared before subtracting because the value is unsigned: from 8 a step of 8 gives 0, and a
    // first entry smaller than the step also gives 0 instead of wrapping.
    first = first > PageStep() ? first - PageStep() : 0;
    StoreFirstEntry();
    ShowPage();
}

void PremiumContent::OnDown(const std::shared_ptr<ItemButton>&)
{
    if (m_currentTab < kPuzzlesTab || m_currentTab > kWallpapersTab)
        return;
    uint32_t& first = m_firstEntries[m_currentTab - 1];
    // Moves only if an entry exists at the new position. With 6 boards, 0 + 8 is not below 6, so
    // the page stays.
    if (uint64_t(first) + PageStep() < EntriesOf(m_currentTab).size())
        first += PageStep();
    StoreFirstEntry();
    ShowPage();
}

// Writes the one stored value with the position of the current tab. The tab must be in range,
// which OnUp and OnDown check first; changing tabs does not write it.
void PremiumContent::StoreFirstEntry()
{
    if (GamePreferencesStore* preferences = GetGamePreferencesStore())
        preferences->PremiumContentScroll().Get() = m_firstEntries[m_currentTab - 1];
}

void PremiumContent::OnEntryLine(const std::shared_ptr<ItemButton>& button)
{
    if (!IsGameComplete())
        return;
    PlayMenuSound("button_click2");
    PlayMenuSound("dialog_out");
    if (m_currentTab != kPuzzlesTab && m_currentTab != kJewelBoardsTab)
        return;
    const std::vector<str>& entries = EntriesOf(m_currentTab);
    // The page's first entry plus the number in the button's name: on the second page, where first
    // is 8, button "3" stands for entry 11.
    const uint64_t entry = uint64_t(m_firstEntries[m_currentTab - 1]) + uint32_t(button->GetName().ToInt());
    if (entry >= entries.size())
        return;
    // Copied rather than referenced, since closing the dialogue may destroy the menu together with
    // its lists. Nothing after CloseDialogue touches a member.
    const str surface = entries[entry];
    CloseDialogue();
    GetSceneLogicInterface().PrecacheAndSwitchTo(surface);
    if (GamePreferencesStore* preferences = GetGamePreferencesStore())
        preferences->ReturnToPremiumMenu().Get() = true;
}

// Empty when there is no wallpaper at the current index. Otherwise, with "tibet" shown and the
// high resolution chosen, it is "public/wallpapers/1280x1024/tibet.png". This is a different file
// from the preview, which lies under kRoot.
str PremiumContent::GetWallpaperPath() const
{
    const uint32_t shown = m_firstEntries[kWallpapersTab - 1];
    if (shown >= m_wallpapers.size())
        return str();
    return Format("public/wallpapers/%s/%s.png", m_highResolutionChosen ? "1280x1024" : "1024x768",
                  m_wallpapers[shown]);
}

// The tab, desktop and file are checked before anything is changed. Once the desktop has been
// asked, the result goes to the install note: success and refusal each have a text with a path and
// one without, depending on whether GetWallpaperCopy returns anything.
void PremiumContent::OnInstall(const std::shared_ptr<ItemButton>&)
{
    if (m_currentTab != kWallpapersTab)
        return;
    DesktopInterface& desktop = GetDesktopInterface();
    if (!desktop.CanSetWallpaper())
        return;
    const str path = GetWallpaperPath();
    if (path.IsEmpty() || !FileExists(path)) {
        LogWarning("DIALOGS", Format("The wallpaper %s does not exist: nothing is installed", path));
        return;
    }
    if (desktop.SetDesktopWallpaper(path)) {
        // Asked for after the attempt, in both branches, so that the note can refer to the copy
        // belonging to this wallpaper.
        const str copy = desktop.GetWallpaperCopy();
        SetInstallNote(copy.IsEmpty() ? GetLocalizedText("premium_content@dlc@wallpaper_set")
                                      : GetLocalizedText("premium_content@dlc@wallpaper_set_copy",
                                                         PathForMessages(copy)));
        return;
    }
    LogWarning("DIALOGS", Format("The desktop did not take the wallpaper %s", path));
    // The player still has the picture: the menu says where it is.
    const str copy = desktop.GetWallpaperCopy();
    SetInstallNote(copy.IsEmpty()
                       ? GetLocalizedText("premium_content@dlc@wallpaper_not_set")
                       : GetLocalizedText("premium_content@dlc@wallpaper_copied", PathForMessages(copy)));
}

void PremiumContent::OnScreensaver(const std::shared_ptr<ItemButton>&)
{
    PlayMenuSound("button_click2");
    if (GetDesktopInterface().StartScreensaver(kScreensaver))
        return;
    LogWarning("DIALOGS", Format("The screensaver %s did not run", str(kScreensaver)));
    TellMissingScreensaver();
}

void PremiumContent::OnSetScreensaver(const std::shared_ptr<ItemButton>&)
{
    PlayMenuSound("button_click2");
    DesktopInterface& desktop = GetDesktopInterface();
    if (desktop.SetDesktopScreensaver(kScreensaver)) {
        // XScreenSaver runs only the programs its settings list: the player
        // needs the line to add there, not only the terminal that started
        // the game.
        const str line = desktop.GetScreensaverLine();
        const std::shared_ptr<InfoContent> box =
            CreateMessageBox(GetLocalizedText("premium_content@dlc@screensaver"),
                             GetLocalizedText("premium_content@dlc@screensaver_set"), str(), str());
        // The line is copied whole: a wrap would split it at a space.
        if (line.IsNotEmpty()) {
            // The box must exist before this text can be made, because its own OnOneRow prepares
            // the line. It is therefore created with the plain text first, and AdjustLayout has to
            // follow the replacement so that the box fits the longer one.
            box->SetText(GetLocalizedText("premium_content@dlc@screensaver_set_line", box->OnOneRow(line)));
            box->AdjustLayout();
        }
        OpenSubContent(box, true);
        return;
    }
    LogWarning("DIALOGS", Format("The screensaver %s was not made the desktop's", str(kScreensaver)));
    TellMissingScreensaver();
}

// Called after a failed start or a failed setting, and speaks up only when the program file is
// absent. If the file is there and something else failed, or no program name is known, the log
// entry is the sole trace.
void PremiumContent::TellMissingScreensaver()
{
    // A button that does nothing would leave the player guessing.
    const std::string program = DesktopFunctions::GetScreensaverProgram(kScreensaver).c_str();
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined gives false
    // and is reported as missing.
    if (program.empty() || std::filesystem::is_regular_file(program, error))
        return;
    OpenSubContent(
        CreateMessageBox(GetLocalizedText("premium_content@dlc@screensaver"),
                         GetLocalizedText("premium_content@dlc@screensaver_missing", program.c_str()), str(),
                         str()),
        true);
}

// The two boxes act as a pair of radio buttons, and each handler clears the other box. It writes
// the field where Build uses SetChecked: a Changed event from the other box would run the opposite
// handler and turn the choice back.
void PremiumContent::OnLowResolutionChanged(CheckBox*)
{
    m_highResolutionChosen = false;
    m_highResolution->checked = false;
}

void PremiumContent::OnHighResolutionChanged(CheckBox*)
{
    m_highResolutionChosen = true;
    m_lowResolution->checked = false;
}

// A tab outside 1 to 3 gives 0 instead of reading past the array.
uint32_t PremiumContent::GetFirstEntry(uint32_t tab) const
{
    return tab >= 1 && tab <= 3 ? m_firstEntries[tab - 1] : 0;
}

const std::vector<str>& PremiumContent::GetEntries(uint32_t tab) const
{
    // The cast saves a second copy of the selection. EntriesOf only picks a member and changes
    // nothing, and the result is handed out as const.
    return const_cast<PremiumContent*>(this)->EntriesOf(tab);
}

// Any number other than the first two tabs gives the wallpapers, so a wrong tab is not noticed
// here.
std::vector<str>& PremiumContent::EntriesOf(uint32_t tab)
{
    return tab == kPuzzlesTab ? m_puzzles : tab == kJewelBoardsTab ? m_boards : m_wallpapers;
}

// Visits the boxes that exist, low resolution first, and skips those Build has not made yet, so
// the callers need no null checks. The template is defined in this source file and can be used
// only here.
template <class Visit> void PremiumContent::ForEachBox(Visit visit)
{
    for (CheckBox* box : {m_lowResolution.get(), m_highResolution.get()})
        if (box != nullptr)
            visit(*box);
}

} // namespace zandor_interactive

#pragma once

#include "game/dialogs/button_dialogue_template.h"
#include "game/dialogs/visual_item_content.h"

#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class CheckBox;
class Image;
class ItemButton;
class VisualItemSet;

// The bonus menu of a finished game, in three tabs: the bonus puzzles and
// the bonus jewel boards, eight lines a page, each line launching its
// surface and showing a done mark; and the wallpapers, one preview a page,
// with a choice of resolution and an install button where the desktop takes
// wallpapers, and the screensaver's buttons where the configuration has
// them. The configuration's table "premium_entries" may name the entries of
// each tab ("puzzles", "jewelboards", "wallpapers") that the game ships. Until the game is complete the lines
// are disabled, and a press on the content's click region opens the "premium_blocked" window instead.
//
// The preferences store keeps the tab shown and the first entry of its page,
// so the menu reopens where it was left.
//
// The menu has one Close, its own: the frame's is hidden. What Install did
// (the wallpaper set, or where its picture lies when the desktop did not
// take it) is written on the menu itself, in the optional text set
// "premium_content_txt_installnote", so no message box over the menu can
// close the menu with its own Close; a page change clears it.
class PremiumContent : public ButtonDialogueTemplate<VisualItemContent>
{
public:
    static constexpr uint32_t kLineCount = 8;
    static constexpr uint32_t kPuzzlesTab = 1;
    static constexpr uint32_t kJewelBoardsTab = 2;
    static constexpr uint32_t kWallpapersTab = 3;
    // The state of an entry's "_done" item once the entry was played through.
    static constexpr int kDoneState = 5000;

    PremiumContent();
    ~PremiumContent() override;

    bool IsModal() const override { return false; }
    bool ShowsCloseButton() const override { return false; }
    void SetPosition(const QL50::TPoint& topLeft) override;
    void Build() override;
    void Draw() override;
    void OnMouseMove(const QL50::TPoint& point) override;
    void OnMouseDown(const QL50::TPoint& point) override;
    void OnMouseLeave() override {}
    // Back to the stored tab and page.
    void OnActivate() override;

    void OnClose(const std::shared_ptr<ItemButton>& button);
    void OnStrategyGuide(const std::shared_ptr<ItemButton>& button);
    void OnPuzzlesTab(const std::shared_ptr<ItemButton>& button);
    void OnJewelBoardsTab(const std::shared_ptr<ItemButton>& button);
    void OnWallpapersTab(const std::shared_ptr<ItemButton>& button);
    void OnUp(const std::shared_ptr<ItemButton>& button);
    void OnDown(const std::shared_ptr<ItemButton>& button);
    void OnInstall(const std::shared_ptr<ItemButton>& button);
    void OnEntryLine(const std::shared_ptr<ItemButton>& button);
    // The wallpaper page's screensaver buttons, where the configuration has
    // them: run the game's screensaver now, or make it the desktop's. Where
    // its program is missing a message box says so.
    void OnScreensaver(const std::shared_ptr<ItemButton>& button);
    void OnSetScreensaver(const std::shared_ptr<ItemButton>& button);
    void OnLowResolutionChanged(CheckBox* box);
    void OnHighResolutionChanged(CheckBox* box);

    // Shows the tab's background and stores the tab; nothing for the tab
    // shown already.
    void SelectTab(uint32_t tab);
    void ShowPage();
    // The line that says what Install did; empty clears it.
    void SetInstallNote(const QL50::str& text);

    uint32_t GetCurrentTab() const { return m_currentTab; }
    // The entry on line 0 (tabs 1 and 2), the wallpaper shown (tab 3).
    uint32_t GetFirstEntry(uint32_t tab) const;
    const std::vector<QL50::str>& GetEntries(uint32_t tab) const;
    const QL50::TVec2& GetPreviewPosition() const { return m_previewPosition; }
    Image* GetPreview() const { return m_preview.get(); }
    CheckBox* GetLowResolutionBox() const { return m_lowResolution.get(); }
    CheckBox* GetHighResolutionBox() const { return m_highResolution.get(); }
    bool IsHighResolution() const { return m_highResolutionChosen; }
    // The bitmap the install button hands to the desktop for the wallpaper
    // shown, in the chosen resolution's folder.
    QL50::str GetWallpaperPath() const;

protected:
    // The configuration's own lists of entries, where it names them.
    void ReadConfiguration(QL50::TLuaTable& table) override;

private:
    void FillEntryLines(const std::vector<QL50::str>& entries, uint32_t first);
    void FillWallpaperPage(const std::vector<QL50::str>& wallpapers, uint32_t first);
    // The stored tab and first entry, made to fit the lists.
    void RestoreStoredPage();
    void SetResolutionControlsShown(bool shown);
    // Only the current tab's background shows.
    void ShowTabBackground();
    void TellMissingScreensaver();
    void StoreFirstEntry();
    std::vector<QL50::str>& EntriesOf(uint32_t tab);
    uint32_t PageStep() const;
    bool HitsClickRegion(const QL50::TPoint& point) const;
    template <class Visit> void ForEachBox(Visit visit);

    void ShowScreensaverButtons(bool shown);

    // What the configuration names in place of the standing lists; a list
    // it does not name stays unset.
    std::vector<QL50::str> m_configured[3];
    bool m_hasConfigured[3] = {false, false, false};
    bool m_hasScreensaverButtons = false;
    std::vector<QL50::str> m_puzzles;
    std::vector<QL50::str> m_boards;
    std::vector<QL50::str> m_wallpapers;
    uint32_t m_currentTab = kPuzzlesTab;
    uint32_t m_firstEntries[3] = {0, 0, 0};
    QL50::TVec2 m_previewPosition;
    std::unique_ptr<Image> m_preview;
    VisualItemSet* m_clickRegion = nullptr;
    VisualItemSet* m_resolutionTexts[2] = {nullptr, nullptr};
    std::unique_ptr<CheckBox> m_lowResolution;
    std::unique_ptr<CheckBox> m_highResolution;
    bool m_highResolutionChosen = false;
};

} // namespace zandor_interactive

namespace zandor_interactive {

// A new bonus menu, built.
std::shared_ptr<PremiumContent> CreatePremiumContent();

} // namespace zandor_interactive

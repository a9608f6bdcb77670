#pragma once

#include "game/dialogs/button_dialogue_template.h"
#include "game/dialogs/visual_item_content.h"

#include <memory>
#include <vector>

namespace zandor_interactive {

class Image;
class ItemButton;
class VisualItemSet;

// One record of a rules page: its text, picture (a file under the content's
// root) and thumbnail. Only a page's first record is shown, and no
// thumbnail is.
struct RulesRecord
{
    QL50::str text;
    QL50::str image;
    QL50::str thumbnail;
};

struct RulesPage
{
    QL50::str title;
    std::vector<RulesRecord> records;
};

// The picture slot of the rules: the picture is drawn centred on the
// region "rules_rg_<name>" (which itself stays hidden), the text below it in
// "txt<name>text", which shows only with a picture.
class RulesImageArea
{
public:
    RulesImageArea(const QL50::str& name, VisualItemManager& items);
    ~RulesImageArea();
    RulesImageArea(const RulesImageArea&) = delete;
    RulesImageArea& operator=(const RulesImageArea&) = delete;

    void SetContent(std::unique_ptr<Image> picture, const QL50::str& text);
    void Draw();

    VisualItemSet* GetRegionSet() const { return m_region; }
    VisualItemSet* GetTextSet() const { return m_text; }
    Image* GetPicture() const { return m_picture.get(); }

private:
    std::unique_ptr<Image> m_picture;
    VisualItemSet* m_region = nullptr;
    VisualItemSet* m_text = nullptr;
};

// The rules, page by page: a title, a picture with its text, and a counter,
// with Prev and Next shown only where there is a page to go to. The pages
// come from the Lua file "data.lua" under the content's root, which returns
// them: every page a table with a "Title" and a non-empty "Records" list of
// record tables ("Text", "Image", "Thumbnail"). A file that gives no such
// pages is fatal, naming the file and what it lacks. Titles and texts are
// shown as written.
class RulesContent : public ButtonDialogueTemplate<VisualItemContent>
{
public:
    RulesContent();
    ~RulesContent() override;

    QL50::str GetTitle() const override;
    void Build() override;
    // Back to the first page.
    void OnActivate() override;

    void ShowPage();
    void OnPrevClicked(const std::shared_ptr<ItemButton>& button);
    void OnNextClicked(const std::shared_ptr<ItemButton>& button);
    void DrawImageArea();

    uint32_t GetCurrentPage() const { return m_page; }
    const std::vector<RulesPage>& GetPages() const { return m_pages; }
    RulesImageArea* GetImageArea() const { return m_imageArea.get(); }

private:
    void LoadPages();
    void SetNavigationButtonShown(const QL50::str& button, const QL50::str& titleSet, bool shown);
    void Turn(int by);

    uint32_t m_page = 0;
    std::unique_ptr<RulesImageArea> m_imageArea;
    std::vector<RulesPage> m_pages;
};

} // namespace zandor_interactive

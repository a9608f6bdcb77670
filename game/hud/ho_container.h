#pragma once

#include "game/hud/i_control.h"

#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/zd_text_graphic.h"

#include <array>
#include <functional>
#include <memory>

namespace zandor_interactive {

class VisualItemSet;

// The HUD's list of things to find in a hidden-object scene: one line per
// item in a fixed grid of four columns and three rows over the first item of
// the region set. Entries are only ever added, so each keeps its cell. The
// list takes no mouse input.
class HoContainer : public IControl, public SceneHud::HoList
{
public:
    static constexpr unsigned kColumns = 4;
    static constexpr unsigned kRows = 3;
    static constexpr unsigned kMaxEntries = kColumns * kRows;

    // One line: a text graphic that knows its item, how many of it are left
    // to find (set by the caller) and its look.
    class Entry : public ZdTextGraphic, public SceneHud::HoListEntry
    {
    public:
        Entry(HoContainer& owner, const QL50::str& name, int width, int height);

        // The look (0 to 2) with its colour; another is fatal.
        void SetStatus(int status) override;
        int GetStatus() const override { return m_visualization; }
        void SetColor(const QL50::TColor& colour) override { ZdTextGraphic::SetColor(colour); }
        unsigned GetCount() const override { return m_count; }
        void SetCount(unsigned count) override { m_count = count; }
        void UpdateText() override;

        const QL50::str& GetName() const { return m_name; }
        const QL50::str& GetDisplayText() const { return m_displayText; }

    private:
        friend class HoContainer;

        HoContainer& m_owner;
        unsigned m_count = 0;
        QL50::str m_name;
        QL50::str m_displayText;
        int m_visualization = 0;
    };

    // The HUD's set "hud_pr_tooltipdot", or null when it has none.
    using TooltipDotLookup = std::function<VisualItemSet*()>;

    // The region's first item must have a picture, which gives the area.
    HoContainer(VisualItemSet* region, TooltipDotLookup tooltipDot);
    ~HoContainer() override;

    int GetType() const override { return kHoList; }
    void Draw() override;
    bool OnMouseDown(const QL50::TPoint&) override { return false; }
    QL50::str GetAnimationName() const override { return "HoHud"; }

    // Fatal when the list is full; nothing is made then.
    Entry* AddEntry(const QL50::str& name) override;
    // Ignoring case; null when no entry has the name.
    Entry* FindEntry(const QL50::str& name) override;
    std::shared_ptr<IControl> GetControl() override { return shared_from_this(); }
    void UpdateEntryText(Entry* entry);
    void SetEntryVisualization(Entry* entry, int type);

    unsigned GetEntryCount() const { return m_count; }
    Entry* GetEntry(unsigned index) const { return index < m_count ? m_entries[index].get() : nullptr; }
    // The cell of an entry: the area divided into the grid, remainders
    // dropped.
    QL50::TPoint GetCellSize() const;
    // The top-left corner of the slot's cell: rows of four, left to right.
    QL50::TVec2 GetEntryPoint(unsigned slot) const;
    bool IsTooltipDotPlaced() const { return m_tooltipDotPlaced; }

private:
    QL50::TRect GetArea() const;

    VisualItemSet* m_region;
    TooltipDotLookup m_tooltipDot;
    unsigned m_count = 0;
    std::array<std::unique_ptr<Entry>, kMaxEntries> m_entries;
    bool m_tooltipDotPlaced = false;
};

} // namespace zandor_interactive

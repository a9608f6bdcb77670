/*
 * Lists the surface definitions whose names start with a known prefix as clickable entries, one
 * column for each category, and enters the scene that is clicked. LoadConfig reads the overlay and
 * visit tables first, because the labels built after them are drawn with their overlays. Each
 * label is a texture rendered at run time from a template picture, the overlays and the name, so
 * OnTexturesRestored has to render it again. A click looks up the episode for the scene's
 * configured visit, or else its current visit, before entering the area.
 */
#include "game/dialogs/scene_list_surface.h"

#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/font_manager.h"
#include "game/core/game_flow_manager.h"
#include "game/core/session.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/lua_table.h"
#include "core/text/text_graphic.h"

#include <climits>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

using EntryHandler = ParametricHandler<SceneListSurface, const std::shared_ptr<ItemButton>&>;

// The word completes the name of the column's template set, and the prefix selects the surfaces:
// "ho" uses the set containing "buttontemplateho" and takes names such as "ho_attic".
struct Category
{
    const char* word;
    const char* prefix;
};

// In the order the columns are built.
const Category kCategories[] = {
    {"adventure", "ag_"}, {"ho", "ho_"},   {"minigame", "mg_"}, {"rg", "rg_"},
    {"jb", "jb_"},        {"hub", "hub_"}, {"cutscene", "cs_"}, {"gui", "ui_"},
};

constexpr const char* kTitleFont = "scene_list_title";
constexpr int kCentredFlags = 1 | 4;

// The picture of the set's first item; fatal, naming the set, without one.
Image& FirstImage(const VisualItemSet& set)
{
    VisualItem* item = set.GetItem(0);
    Image* image = item != nullptr ? item->GetImage() : nullptr;
    if (image == nullptr)
        FatalError(Format("The scene list's set %s has no picture", set.GetName()));
    return *image;
}

// Drops the signs, so a size of (-200, 40) counts as 200 by 40. The label texture and the spacing
// of a column need positive lengths.
TVec2 DisplayedSize(const Image& image)
{
    const TVec2 size = image.GetSize();
    return TVec2(std::fabs(size.x), std::fabs(size.y));
}

// The category whose prefix the name starts with exactly, or null.
const Category* CategoryOf(const str& name)
{
    for (const Category& c : kCategories) {
        const str prefix = c.prefix;
        // The length is tested first, so a name shorter than the prefix is never cut. No prefix is
        // the start of another, so the order of the table does not affect the match.
        if (name.Length() >= prefix.Length() && str(name).Substr(0, prefix.Length()) == prefix)
            return &c;
    }
    return nullptr;
}

} // namespace

SceneListSurface::SceneListSurface(const str& root) : ButtonSurfaceTemplate<GameplaySurface>(root)
{
}

SceneListSurface::~SceneListSurface()
{
    // The flag is set only after a subscription was made, so a surface whose LoadConfig never ran,
    // or ran without a session, withdraws nothing.
    if (m_subscribed)
        if (Session* session = GetSession())
            Unsubscribe(new SimpleHandler<SceneListSurface>(this, &SceneListSurface::OnTexturesRestored),
                        session->TexturesRestoredEvent);
    // m_items holds plain pointers, so clearing it deletes no item.
    m_modifications.clear();
    m_visits.clear();
    m_items.clear();
}

void SceneListSurface::LoadConfig()
{
    GameplaySurface::LoadConfig();
    // Has to run before the columns are built, as RenderEntryLabel looks up each entry's overlays
    // in m_modifications.
    ReadOverlayConfig();
    // One list for each category, matched by index: the distance of the found category from the
    // start of the table picks the list, so "ho_" names go to columns[1]. Names with no known
    // prefix are left out.
    std::vector<str> columns[std::size(kCategories)];
    if (SurfaceFactory* factory = GetSurfaceFactory())
        for (const auto& [name, definition] : factory->GetDefinitions())
            if (const Category* category = CategoryOf(name))
                columns[category - kCategories].push_back(name);
    // A category without names is built too, since BuildColumn also hides the column's template.
    for (size_t i = 0; i < std::size(kCategories); ++i)
        BuildColumn(kCategories[i].word, columns[i]);
    if (Session* session = GetSession()) {
        Subscribe(new SimpleHandler<SceneListSurface>(this, &SceneListSurface::OnTexturesRestored),
                  session->TexturesRestoredEvent);
        m_subscribed = true;
    }
}

void SceneListSurface::ReadOverlayConfig()
{
    std::unique_ptr<TLuaTable> description = LoadConfigScript(*this, "basic_surface");
    std::unique_ptr<TLuaTable> config = description ? description->GetTable("config") : nullptr;
    // Without a config both tables stay empty and the list still works: labels carry no overlays,
    // and clicks use the current visit.
    if (!config) {
        LogWarning("SURFACE",
                   Format("The scene list at %s has no config: no overlays and no visits", GetRoot()));
        return;
    }
    str missing;
    // Fetches a table from the config and notes its key if it is absent, so that one warning at
    // the end can name them together, as in "OverlayAssets, VisitMap".
    auto array = [&config, &missing](const char* key) {
        std::unique_ptr<TLuaTable> table = config->GetTable(key);
        if (!table)
            missing += missing.IsEmpty() ? str(key) : str(", ") + key;
        return table;
    };

    VisualItemManager& items = *GetItemManager();
    // These sets only supply pictures for the labels, so they are hidden on the surface itself.
    if (std::unique_ptr<TLuaTable> assets = array("OverlayAssets")) {
        // Lua arrays count from 1, so the length itself is the last index.
        for (unsigned i = 1; i <= assets->GetLength(); ++i) {
            const str name = assets->GetStringAt(i, str());
            if (VisualItemSet* set = items.GetSet(name, true))
                set->SetEnabled(false);
            else
                LogWarning("SURFACE", Format("Can not fetch overlay set called '%s'", name));
        }
    }
    if (std::unique_ptr<TLuaTable> modifications = array("Modifications")) {
        for (unsigned i = 1; i <= modifications->GetLength(); ++i) {
            std::unique_ptr<TLuaTable> element = modifications->GetTableAt(i);
            if (!element)
                continue;
            // Elements with the same SceneName add to one list, as the list is created only the
            // first time.
            OverlayList& list = *GetModification(element->GetString("SceneName", str()), true);
            std::unique_ptr<TLuaTable> overlays = element->GetTable("Overlays");
            if (!overlays) {
                missing += missing.IsEmpty() ? str("Overlays") : str(", Overlays");
                continue;
            }
            for (unsigned k = 1; k <= overlays->GetLength(); ++k) {
                std::unique_ptr<TLuaTable> overlay = overlays->GetTableAt(k);
                if (!overlay)
                    continue;
                SceneListOverlay entry;
                entry.assetName = overlay->GetString("AssetName", str());
                // Position is an offset from the label's centre, so an overlay without coordinates
                // sits in the middle, at its natural scale.
                entry.position = TVec2(float(overlay->GetNumber("PositionX", 0.0)),
                                       float(overlay->GetNumber("PositionY", 0.0)));
                entry.scale = float(overlay->GetNumber("Scale", 1.0));
                list.push_back(entry);
            }
        }
    }
    if (std::unique_ptr<TLuaTable> visits = array("VisitMap")) {
        for (unsigned i = 1; i <= visits->GetLength(); ++i) {
            std::unique_ptr<TLuaTable> element = visits->GetTableAt(i);
            if (!element)
                continue;
            const str scene = element->GetString("Scene", str());
            const int32_t visit = ContentInt(element->GetNumber("Visit", 0.0), 0, INT_MIN, INT_MAX);
            m_visits.emplace(scene, visit);
        }
    }
    if (missing.IsNotEmpty())
        LogWarning("SURFACE", Format("The scene list at %s lacks %s: read as empty", GetRoot(), missing));
}

// Returns the scene's overlay list. Without create, an unknown scene gives null and adds nothing,
// which is what drawing a label needs; reading the config passes true.
SceneListSurface::OverlayList* SceneListSurface::GetModification(const str& scene, bool create)
{
    auto found = m_modifications.find(scene);
    if (found != m_modifications.end())
        return found->second.get();
    if (!create)
        return nullptr;
    return m_modifications.emplace(scene, std::make_unique<OverlayList>()).first->second.get();
}

// The template fixes the column's start, the label size and the spacing. With a template 30 high
// at y 100, the entries stand at 100, 130 + kEntryGap and 160 + 2 * kEntryGap.
void SceneListSurface::BuildColumn(const str& category, const std::vector<str>& names)
{
    VisualItemManager& items = *GetItemManager();
    VisualItemSet* templateSet = items.GetSetContaining(str("buttontemplate") + category, false);
    const Image& templateImage = FirstImage(*templateSet);
    const TVec2 size = DisplayedSize(templateImage);
    TVec2 point(templateImage.GetPosition().x + templateImage.GetOffset().x,
                templateImage.GetPosition().y + templateImage.GetOffset().y);
    // Hidden as an item of its own, but its picture is still used as the background of each label.
    templateSet->SetEnabled(false);
    for (const str& name : names) {
        std::shared_ptr<TTexture> label = RenderEntryLabel(name, templateSet);
        auto* item = new SceneListItem(name);
        if (label)
            item->SetImage(new Image(label));
        // Name and template set are kept on the item because OnTexturesRestored needs both to
        // render the label again.
        item->entryName = name;
        item->templateSet = templateSet;
        m_items.push_back(item);
        auto* set = new VisualItemSet(name);
        set->AddItem(item);
        set->SetPosition(point);
        items.AddSet(set, nullptr);
        // The button bears the surface's name, which OnEntryClicked reads back to know where to
        // go. The same set is passed for the button's several set arguments.
        GetButtons().AddButton(name, true, {set}, {set}, {set}, {set}, {}, set, str(),
                               new EntryHandler(this, &SceneListSurface::OnEntryClicked));
        point.y += size.y + kEntryGap;
    }
}

// Null means that no texture could be created. If only the drawing fails, the cleared label is
// returned, so the entry still has an image of the right size.
std::shared_ptr<TTexture> SceneListSurface::RenderEntryLabel(const str& name, VisualItemSet* templateSet)
{
    Image& templateImage = FirstImage(*templateSet);
    const TVec2 size = DisplayedSize(templateImage);
    // Fractions are cut off and the result is at least 1: 180.7 becomes 180, and 0.6 becomes 1
    // instead of an empty texture.
    const int width = std::max(int(size.x), 1);
    const int height = std::max(int(size.y), 1);
    std::shared_ptr<TTexture> label = TTexture::Create(width, height, true, 1);
    if (!label)
        return nullptr;
    label->Clear();
    const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
    std::unique_ptr<TTextGraphic> text = TTextGraphic::Create(
        name, width, height, kCentredFlags, GetFontFamily(kTitleFont), GetFontSize(kTitleFont), &black);
    // The overlays are looked up first, so that a missing one is fatal
    // before anything is drawn.
    std::vector<std::pair<Image*, const SceneListOverlay*>> overlays;
    if (const OverlayList* list = GetModification(name, false))
        for (const SceneListOverlay& overlay : *list)
            overlays.emplace_back(&FirstImage(*GetItemManager()->GetSet(overlay.assetName, false)), &overlay);
    TRenderer* renderer = TRenderer::GetInstance();
    // A failure returns before the target has begun, so EndRenderTarget is not called on that
    // path.
    if (renderer == nullptr || !renderer->BeginRenderTarget(label)) {
        LogWarning("SURFACE", Format("The scene list's label of %s could not be drawn", name));
        return label;
    }
    if (renderer->Begin2d()) {
        // Coordinates are relative to the label. On one of 200 by 40 the centre is (100, 20), and
        // an overlay at (-80, 0) is drawn at (20, 20).
        const TVec2 centre(float(width) / 2.0f, float(height) / 2.0f);
        // The order gives the layers: template at the back, overlays over it, and the name last,
        // so that nothing covers it.
        templateImage.DrawAtScaled(centre, 1.0f, 1.0f);
        for (const auto& [image, overlay] : overlays)
            image->DrawAtScaled(TVec2(centre.x + overlay->position.x, centre.y + overlay->position.y),
                                overlay->scale, 1.0f);
        if (text)
            text->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
        renderer->End2d();
    }
    // Outside the Begin2d test, because the target has begun even when 2D drawing has not.
    renderer->EndRenderTarget();
    return label;
}

void SceneListSurface::OnEntryClicked(const std::shared_ptr<ItemButton>& button)
{
    const str name = button->GetName();
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    ScriptHelper* helper = sequence != nullptr ? sequence->GetScriptHelper() : nullptr;
    // Entering a name the block holds no area of would end the game.
    if (helper == nullptr || helper->FindLogicalItem(name, true) == nullptr) {
        LogWarning("SURFACE",
                   Format("The scene list's entry %s is no scene of the current block: not entered", name));
        return;
    }
    if (GameFlowManager* flow = GetGameFlowManager()) {
        // A scene in VisitMap opens the episode of that visit; another takes the episode of its
        // current visit.
        auto visit = m_visits.find(name);
        Episode* episode = visit != m_visits.end() ? flow->FindEpisode(name, visit->second)
                                                   : flow->FindCurrentVisitEpisode(name);
        // The episode is set before the area is entered. If none is found, the current one stays
        // and the area is entered all the same.
        if (episode != nullptr)
            flow->SetCurrentEpisode(*episode);
    }
    helper->EnterArea(name);
}

void SceneListSurface::OnTexturesRestored()
{
    for (SceneListItem* item : m_items) {
        std::shared_ptr<TTexture> label = RenderEntryLabel(item->entryName, item->templateSet);
        // The old picture is replaced even when no new label could be made; the entry is then left
        // without one.
        item->SetImage(label ? new Image(label) : nullptr);
    }
}

void SceneListSurface::DrawContent()
{
    const TRect screen(0, 0, 1024, 768);
    const TColor white(1.0f, 1.0f, 1.0f, 1.0f);
    // The white background goes first, as it would otherwise cover the entries that the base class
    // draws.
    if (TRenderer* renderer = TRenderer::GetInstance())
        renderer->FillRect(&screen, &white);
    GameplaySurface::DrawContent();
}

void SceneListSurface::OnActivating()
{
    // Does nothing when the HUD is not a BasicSurface, since the cast then gives null.
    if (auto surface = std::dynamic_pointer_cast<BasicSurface>(RequireHud()))
        surface->SetVisible(false);
}

// Scrolls the list with the arrow keys, unless the key was already handled. The flag itself is
// left as it is.
void SceneListSurface::OnKeyDown(int key, int, bool& handled)
{
    if (handled)
        return;
    TVec2 move;
    // Only the low byte of the key counts, read as signed: 200 becomes -56.
    switch (static_cast<int8_t>(key)) {
    case kUpKey:
        // The items move against the direction of the key: Up adds to y, which pushes the columns
        // down and brings the entries above into view.
        move = TVec2(0.0f, kScrollStep);
        break;
    case kDownKey:
        move = TVec2(0.0f, -kScrollStep);
        break;
    case kLeftKey:
        move = TVec2(kScrollStep, 0.0f);
        break;
    case kRightKey:
        move = TVec2(-kScrollStep, 0.0f);
        break;
    default:
        return;
    }
    GetItemManager()->MoveItems(move);
}

// Ties the type name "scene_list_surface" to this class; the function makes a new surface for the
// root it is given.
void RegisterSceneListSurfaceType()
{
    RegisterSurfaceType("scene_list_surface",
                        [](const str& root) { return std::make_shared<SceneListSurface>(root); });
}

} // namespace zandor_interactive

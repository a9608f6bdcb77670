/*
 * Shows the state of the session, the game flow and the game window as text rows and turns cheat
 * sets into clickable buttons made at run time. Loading sets up the close button, the rows and the
 * first global column; each change to the shown state then refreshes the rows and replaces both
 * columns. A button, its item and its set share the cheat's name, which is how a click finds the
 * cheat and how removal finds the set. The two button lists record what has to be removed before
 * the next rebuild.
 */
#include "game/dialogs/debug_overlay_surface.h"

#include "game/dialogs/game_window.h"

#include "game/core/cheat_set.h"
#include "game/core/episode.h"
#include "game/core/fatal_error.h"
#include "game/core/font_manager.h"
#include "game/core/game_flow_manager.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/session.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/text/text_graphic.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using ButtonHandler = ParametricHandler<DebugOverlaySurface, const std::shared_ptr<ItemButton>&>;

const char* const kNone = "none";
const char* const kTextStyle = "debug_overlay_text";
constexpr int kCentredText = 5;
constexpr float kButtonGap = 2.0f;
constexpr int kRenderTargetUsage = 1;

// The surface on top of the game window; empty without the window or a
// surface on top.
std::shared_ptr<BasicSurface> GameWindowTopSurface()
{
    GameWindow* window = GameWindow::GetInstance();
    return window != nullptr ? window->GetSurfaceContainer().GetTopSurface() : nullptr;
}

const CheatSet* CheatsOf(const std::shared_ptr<BasicSurface>& surface)
{
    return surface ? surface->GetCheatSet() : nullptr;
}

// Gives the template's first picture, from which the buttons take their size, place and
// background. A template without one is a fatal error, so callers need no null check.
Image& TemplateImage(VisualItemSet& templateSet)
{
    VisualItem* item = templateSet.GetItem(0);
    if (item == nullptr || item->GetImage() == nullptr)
        FatalError(Format("Set with name '%s' has no picture", templateSet.GetName()));
    return *item->GetImage();
}

} // namespace

DebugOverlaySurface::DebugOverlaySurface(const str& root) : ButtonSurfaceTemplate<VisualItemSurface>(root)
{
}

DebugOverlaySurface::~DebugOverlaySurface() = default;

void DebugOverlaySurface::LoadConfig()
{
    ButtonSurfaceTemplate<VisualItemSurface>::LoadConfig();
    VisualItemManager& items = *GetItemManager();
    items.DisableRegionSets();
    // The close button comes first, so that a cheat named like it is
    // turned away like every later clash.
    GetButtons().AddTextButton("close", true, items, "debug_overlay_pr_close", "debug_overlay_pr_close",
                               "debug_overlay_pr_close", str(), str(), "menu_mouse_over",
                               new ButtonHandler(this, &DebugOverlaySurface::OnCloseButton), str());
    // Loaded once and kept for the overlay's life, while the surface's cheats are looked up again
    // whenever they are needed.
    m_globalCheats = CheatSet::Load(kGlobalCheatFile);
    BuildGlobalCheatButtons();
    for (const char* key : kRowKeys)
        SetUpRow(key);
}

void DebugOverlaySurface::SetUpRow(const str& key)
{
    VisualItemManager& items = *GetItemManager();
    items.AdjustTextPosition(Format("txt%skey", key), Format("debug_overlay_rg_%skey", key));
    items.AdjustTextPosition(Format("txt%svalue", key), Format("debug_overlay_rg_%svalue", key));
    // Stays visible until the first RefreshRows, so a row that was never refreshed can be told
    // from one that says "none" or is empty.
    SetRowValue(key, "Undefined");
}

void DebugOverlaySurface::SetRowValue(const str& key, const str& text)
{
    // The configuration must hold a set for the key, such as "txtcmdlinevalue" for "cmdline". A
    // set without an item leaves the row as it is.
    VisualItemSet* set = GetItemManager()->GetSet(Format("txt%svalue", key), false);
    if (VisualItem* item = set->GetItem(0))
        item->SetText(text);
}

str DebugOverlaySurface::GetRowValue(const str& key) const
{
    VisualItemSet* set = GetItemManager()->GetSet(Format("txt%svalue", key), false);
    VisualItem* item = set->GetItem(0);
    return item != nullptr ? item->GetText() : str();
}

void DebugOverlaySurface::RefreshRows()
{
    Session* session = GetSession();
    GameFlowManager* flow = GetGameFlowManager();
    // The count is checked first, so that no current episode is asked of an empty flow. A non-null
    // episode also means a non-null flow, which the progress row relies on.
    Episode* episode = flow != nullptr && flow->GetEpisodeCount() > 0 ? &flow->GetCurrentEpisode() : nullptr;
    const bool cheats = session != nullptr && session->IsCheatMode();
    const std::shared_ptr<BasicSurface> top = GameWindowTopSurface();

    SetRowValue("currentvisit", episode != nullptr ? Format("%d visit", episode->GetVisit()) : str(kNone));
    SetRowValue("cmdline", session != nullptr ? session->GetStartSurfaceName() : str());
    // Debug drawing counts only together with the cheat mode. The order matters too: cheats is
    // false without a session, so the session isn't touched then.
    SetRowValue("debugdraw", cheats && session->IsDebugDraw() ? "ENABLED" : "DISABLED");
    SetRowValue("pausewindow",
                session != nullptr && session->IsPauseOnFocusLossSuppressed() ? "DISABLED" : "ENABLED");
    SetRowValue("currentcharacter", episode != nullptr ? Format("%s (Id=\"%d\")", episode->GetCharacterName(),
                                                                episode->GetCharacter())
                                                       : str(kNone));
    SetRowValue("currentact", episode != nullptr
                                  ? Format("Act %d (%s)", episode->GetAct(), episode->GetName())
                                  : str(kNone));
    // The index is shown as it is, counted from 0: the first of two episodes reads "0/2".
    SetRowValue("flowprogress", episode != nullptr
                                    ? Format("%d/%d", episode->GetIndex(), int(flow->GetEpisodeCount()))
                                    : str(kNone));
    SetRowValue("currentjbcontroller", episode != nullptr ? episode->GetJewelboard() : str(kNone));
    // The current window is the game window while there is no pause window.
    SetRowValue("currentactivesurface", top ? top->GetName() : str(kNone));
    SetRowValue("sceneisempty",
                top ? Format("%s (%s)", top->GetName(),
                             GetSceneLogicInterface().IsAreaEmpty(top->GetName()) ? "True" : "False")
                    : str(kNone));
    SetRowValue("gameflowdebugtype",
                session != nullptr ? str(GetGameFlowDebugTypeName(*session)) : str(kNone));
}

void DebugOverlaySurface::OnVisibleStatusChanged(ElementVisibility::Visibility status)
{
    ButtonSurfaceTemplate<VisualItemSurface>::OnVisibleStatusChanged(status);
    // Phases on the way to shown or hidden are passed over, so the buttons aren't rebuilt in the
    // middle of a transition.
    if (status != ElementVisibility::kShown)
        return;
    RefreshRows();
    // Both columns are emptied before either is filled, or the old buttons would clash with the
    // new ones by name. The surface's column is built first and so wins a shared name: with "Both"
    // on the surface, the global "both" gets no button.
    RemoveCheatButtons(m_surfaceButtons);
    RemoveCheatButtons(m_globalButtons);
    BuildSurfaceCheatButtons();
    BuildGlobalCheatButtons();
}

void DebugOverlaySurface::BuildSurfaceCheatButtons()
{
    if (const CheatSet* cheats = CheatsOf(GameWindowTopSurface()))
        BuildCheatButtons("debug_overlay_pr_surfacebuttontemplate", m_surfaceButtons, *cheats);
}

void DebugOverlaySurface::BuildGlobalCheatButtons()
{
    // Without a loaded global set the column stays empty.
    if (m_globalCheats)
        BuildCheatButtons("debug_overlay_pr_globalbuttontemplate", m_globalButtons, *m_globalCheats);
}

void DebugOverlaySurface::BuildCheatButtons(const str& templateName, ButtonList& buttons,
                                            const CheatSet& cheats)
{
    VisualItemManager& items = *GetItemManager();
    VisualItemSet* templateSet = items.GetSet(templateName, false);
    // The template serves as a pattern and is not to be seen itself, so both the set and its
    // current item are switched off. Its picture can still be read and drawn below.
    templateSet->SetEnabled(false);
    if (VisualItem* current = templateSet->GetCurrentItem())
        current->SetEnabled(false);
    Image& image = TemplateImage(*templateSet);
    const TVec2 size = image.GetSize();
    // The first button takes the very place of the template's picture.
    TVec2 centre = image.GetPosition() + image.GetOffset();
    for (const auto& [name, cheat] : cheats.GetCheats()) {
        // A button or set of the name already there would end the game (the
        // container's names ignore case) or lose that set at the next
        // rebuild: the cheat gets no button.
        if (GetButtons().GetButton(name, false) || items.GetSet(name, true) != nullptr) {
            LogWarning(
                "DEBUG_OVERLAY",
                Format("The cheat '%s' is named like a button or set of the overlay: it gets no button",
                       name));
            continue;
        }
        buttons.push_back(CreateCheatButton(*templateSet, centre, name));
        // Moves down by the picture's height and the gap, for example 24 + 2 = 26 pixels. A cheat
        // that was skipped above doesn't get here and leaves no hole in the column.
        centre.y += size.y + kButtonGap;
    }
}

// Makes an item with a rendered face, wraps it in a set at the given centre and registers the set
// with the item manager before the button refers to it. The same set serves as the look in four
// states and as the hit area. It stays registered until RemoveCheatButtons deletes it by name.
std::shared_ptr<ItemButton> DebugOverlaySurface::CreateCheatButton(VisualItemSet& templateSet,
                                                                   const TVec2& centre, const str& name)
{
    auto* item = new VisualItem(name);
    item->SetImage(new Image(RenderButtonTexture(templateSet, name)));
    auto* set = new VisualItemSet(name);
    set->AddItem(item);
    set->SetPosition(centre);
    GetItemManager()->AddSet(set, nullptr);
    const VisualItemSetList look{set};
    return GetButtons().AddButton(name, true, look, look, look, look, VisualItemSetList(), set, str(),
                                  new ButtonHandler(this, &DebugOverlaySurface::OnCheatButton));
}

// Draws the template's picture with the label over it into a new texture of the picture's size.
// When the target is refused, the texture comes back without a face, or null if it could not be
// created, and the cheat still gets its button.
std::shared_ptr<TTexture> DebugOverlaySurface::RenderButtonTexture(VisualItemSet& templateSet,
                                                                   const str& label)
{
    Image& image = TemplateImage(templateSet);
    const int width = int(image.GetSize().x);
    const int height = int(image.GetSize().y);
    std::shared_ptr<TTexture> texture = TTexture::Create(width, height, false, kRenderTargetUsage);
    // Cleared before drawing, so that places the picture doesn't cover, or a refused target, don't
    // show leftover contents.
    if (texture)
        texture->Clear();
    TRenderer* renderer = TRenderer::GetInstance();
    if (!texture || renderer == nullptr || !renderer->BeginRenderTarget(texture)) {
        LogWarning("DEBUG_OVERLAY",
                   Format("No face for the cheat button '%s': the render target was refused", label));
        return texture;
    }
    const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
    TTextGraphic text(label, width, height, kCentredText, GetFontFamily(kTextStyle), GetFontSize(kTextStyle),
                      &black);
    if (renderer->Begin2d()) {
        // The picture is placed by its centre, hence half the width and height. The text comes
        // second so that it lies on top.
        image.DrawAtScaled(TVec2(width / 2.0f, height / 2.0f), 1.0f, 1.0f);
        text.Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
        renderer->End2d();
    }
    // Has to follow every successful BeginRenderTarget, even if Begin2d failed and nothing was
    // drawn.
    renderer->EndRenderTarget();
    return texture;
}

void DebugOverlaySurface::RemoveCheatButtons(ButtonList& buttons)
{
    VisualItemManager& items = *GetItemManager();
    // The button goes before the set it draws and hit-tests with. The list still holds the button
    // during the loop, and clearing it at the end lets go of these references.
    for (const std::shared_ptr<ItemButton>& button : buttons) {
        const str name = button->GetName();
        GetButtons().RemoveButton(name);
        items.DeleteSet(items.GetSet(name, true));
    }
    buttons.clear();
}

void DebugOverlaySurface::OnCheatButton(const std::shared_ptr<ItemButton>& button)
{
    const str name = button->GetName();
    // The surface on top at the moment of the click is asked first. The global cheats get their
    // turn if it has no cheat set or its RunCheat returns false.
    const CheatSet* surfaceCheats = CheatsOf(GameWindowTopSurface());
    if (surfaceCheats == nullptr || !surfaceCheats->RunCheat(name))
        if (m_globalCheats)
            m_globalCheats->RunCheat(name);
    // The rows alone are refreshed: rebuilding the columns here would remove the button whose
    // click is being handled.
    RefreshRows();
}

void DebugOverlaySurface::OnCloseButton(const std::shared_ptr<ItemButton>&)
{
    SetVisible(false);
}

void DebugOverlaySurface::OnMouseMove(const TPoint& point, bool& handled)
{
    // The base class comes first, with the caller's flag, so the overlay's own buttons still
    // react; the event is then marked as handled even where there is no button. The press and the
    // release below work the same way.
    ButtonSurfaceTemplate<VisualItemSurface>::OnMouseMove(point, handled);
    handled = true;
}

void DebugOverlaySurface::OnMouseDown(const TPoint& point, bool& handled)
{
    ButtonSurfaceTemplate<VisualItemSurface>::OnMouseDown(point, handled);
    handled = true;
}

void DebugOverlaySurface::OnMouseUp(const TPoint& point, bool& handled)
{
    ButtonSurfaceTemplate<VisualItemSurface>::OnMouseUp(point, handled);
    handled = true;
}

} // namespace zandor_interactive

/*
 * Builds three portrait buttons and composes their hover, pressed and disabled looks from a
 * portrait and a mask. Load measures the nine looks first, lays their cells in one row, draws them
 * onto one page and makes sets that show the cells through proxy textures. The cells and items
 * stay in m_characterLooks, so RefreshCharacterButtons can redraw the same layout into a new page
 * without remaking the buttons. A click reaches OnCharacterChosen, which switches to the current
 * episode's first scene. Load has to run before the buttons are shown, reset or refreshed.
 */
#include "game/hud/hud_character_buttons.h"

#include "game/hud/hud_helpers.h"
#include "game/hud/hud_inventory_bar.h"

#include "game/core/episode.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/session.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"
#include "core/renderer/proxy_texture.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

HudCharacterButtons::HudCharacterButtons(VisualItemSurface& hud) : m_hud(hud)
{
}

HudCharacterButtons::~HudCharacterButtons()
{
    // The buttons hold handlers bound to this object, so they are dropped while its members still
    // exist.
    characterButtons.Clear();
}

VisualItemSet* HudCharacterButtons::Set(const str& name) const
{
    return m_hud.GetItemManager()->GetSet(name, false);
}

void HudCharacterButtons::Load()
{
    using ButtonHandler = void (HudCharacterButtons::*)(const std::shared_ptr<ItemButton>&);
    // The state masks only serve as sources of the composed looks.
    VisualItemSet* masks[] = {Set("hud_ef_charactermaskhovered"), Set("hud_ef_charactermaskclicked"),
                              Set("hud_ef_charactermaskdisabled")};
    for (VisualItemSet* mask : masks)
        mask->SetEnabled(false);
    // The index k picks both a mask and a suffix, so the two lists must keep the same order, and
    // the sets made further down rely on it too.
    const char* const suffixes[] = {"mo", "cl", "disabled"};
    const std::pair<const char*, ButtonHandler> characters[] = {
        {"roland", &HudCharacterButtons::OnRolandButtonClicked},
        {"edith", &HudCharacterButtons::OnEdithButtonClicked},
        {"silas", &HudCharacterButtons::OnSilasButtonClicked}};
    // The cells lie side by side, two transparent pixels apart.
    m_characterLooks.clear();
    int right = 0, bottom = 1;
    for (const auto& character : characters) {
        VisualItemSet* picture = Set(Format("hud_pr_character%s", character.first));
        for (int k = 0; k < 3; ++k) {
            Image* portrait = picture->GetItem(0) != nullptr ? picture->GetItem(0)->GetImage() : nullptr;
            Image* cover = masks[k]->GetItem(0) != nullptr ? masks[k]->GetItem(0)->GetImage() : nullptr;
            if (portrait == nullptr || cover == nullptr)
                FatalError(Format("The character picture %s or its mask %s has no picture",
                                  picture->GetName(), masks[k]->GetName()));
            const TRect a = portrait->GetScreenRect(), b = cover->GetScreenRect();
            // The cell takes the larger of both sizes so that neither picture is cut off, and at
            // least 1 so that it is not empty. A portrait 100 wide with a mask 120 wide gives 120:
            // with right at 0 the cell spans 0 to 120 and the next one starts at 122.
            const int width = std::max(std::max(a.right - a.left, b.right - b.left), 1);
            const int height = std::max(std::max(a.bottom - a.top, b.bottom - b.top), 1);
            CharacterLook look;
            look.picture = picture;
            look.mask = masks[k];
            look.cell = TRect(right, 0, right + width, height);
            look.name = Format("%s_%s", character.first, suffixes[k]);
            m_characterLooks.push_back(look);
            right += width + 2;
            bottom = std::max(bottom, height);
        }
    }
    m_characterPageSize = TPoint(std::max(right, 1), bottom);
    const std::shared_ptr<TTexture> page = DrawCharacterLooks();
    size_t index = 0;
    for (const auto& character : characters) {
        VisualItemSet* picture = Set(Format("hud_pr_character%s", character.first));
        // The looks are taken in the order they were pushed: hover, pressed, disabled, one
        // character after another. The stored element itself is passed, because CreateMaskedSet
        // fills in its item.
        VisualItemSet* hover = CreateMaskedSet(m_characterLooks[index++], page);
        VisualItemSet* pressed = CreateMaskedSet(m_characterLooks[index++], page);
        VisualItemSet* off = CreateMaskedSet(m_characterLooks[index++], page);
        characterButtons.AddButton(
            character.first, true, {picture}, {pressed}, {hover}, {off}, {}, picture, str(),
            new ParametricHandler<HudCharacterButtons, const std::shared_ptr<ItemButton>&>(this,
                                                                                           character.second));
    }
}

// Wraps a look in an item and a set of its own and registers the set with the item manager. The
// item pointer stays in the look for later redraws. Without a page the item gets no image here,
// but the set still exists and a refresh can fill it.
VisualItemSet* HudCharacterButtons::CreateMaskedSet(CharacterLook& look,
                                                    const std::shared_ptr<TTexture>& page)
{
    look.item = new VisualItem(look.name);
    ShowCharacterLook(look, page);
    auto* set = new VisualItemSet(look.name);
    set->AddItem(look.item);
    const Image* portrait = look.picture->GetItem(0)->GetImage();
    set->SetPosition(TVec2(portrait->GetPosition().x + portrait->GetOffset().x,
                           portrait->GetPosition().y + portrait->GetOffset().y));
    return m_hud.GetItemManager()->AddSet(set, look.picture);
}

void HudCharacterButtons::ShowCharacterLook(const CharacterLook& look, const std::shared_ptr<TTexture>& page)
{
    // With no page the item keeps the image it has, so a failed refresh does not blank a button.
    if (!page || look.item == nullptr)
        return;
    if (std::shared_ptr<TProxyTexture> cell = TProxyTexture::Create(
            Format("hud_character_looks/%s", look.name.c_str()), look.cell, page, false))
        look.item->SetImage(new Image(cell));
}

std::shared_ptr<TTexture> HudCharacterButtons::DrawCharacterLooks()
{
    std::shared_ptr<TTexture> page = TTexture::Create(m_characterPageSize.x, m_characterPageSize.y, true, 1);
    if (!page)
        return nullptr;
    page->Clear();
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr || !renderer->BeginRenderTarget(page)) {
        // The looks stay transparent; the portraits' own looks are unharmed.
        LogWarning("HUD", "The character buttons' looks could not be drawn");
        return page;
    }
    if (renderer->Begin2d()) {
        for (const CharacterLook& look : m_characterLooks) {
            // Both pictures are centred on the cell, so the smaller lies in the middle of the
            // larger. A cell from 122 to 222 has its centre at 122 + 100 / 2 = 172. The mask is
            // drawn second to lie on top.
            const TVec2 centre(float(look.cell.left) + float(look.cell.right - look.cell.left) / 2.0f,
                               float(look.cell.top) + float(look.cell.bottom - look.cell.top) / 2.0f);
            look.picture->GetItem(0)->GetImage()->DrawAt(TVec2(1.0f, 1.0f), centre, 1.0f, 0.0f, 0);
            look.mask->GetItem(0)->GetImage()->DrawAt(TVec2(1.0f, 1.0f), centre, 1.0f, 0.0f, 0);
        }
        renderer->End2d();
    }
    // Needed even when Begin2d failed, since the render target has been opened by then.
    renderer->EndRenderTarget();
    return page;
}

void HudCharacterButtons::RefreshCharacterButtons()
{
    const std::shared_ptr<TTexture> page = DrawCharacterLooks();
    for (const CharacterLook& look : m_characterLooks)
        ShowCharacterLook(look, page);
}

void HudCharacterButtons::SetCharacterButtonsVisible(bool visible)
{
    for (const std::shared_ptr<ItemButton>& button : characterButtons.GetButtons())
        button->SetVisibility(visible);
    Set("hud_pr_charactersbg")->SetEnabled(visible);
}

void HudCharacterButtons::ResetToBaseState()
{
    characterButtons.locked = true;
    // An episode character other than 0, 1 or 2 leaves all three buttons disabled.
    const int character = GetCurrentEpisodeCharacter();
    for (const auto& [name, who] : {std::pair<const char*, int>{"roland", 0}, {"edith", 1}, {"silas", 2}})
        characterButtons.GetButton(name, true)->SetEnabled(character == who);
}

// The argument matters for the check alone: with the inventory bar out a click on Roland does
// nothing, while the other two go on. The scene comes from the current episode. Without a flow
// manager the guides are still triggered, but no scene changes.
void HudCharacterButtons::OnCharacterChosen(Character::Type character)
{
    if (character == Character::Roland && HudInventoryBar::IsOut())
        return;
    hud::TriggerGuides("HudCharacterHide");
    if (GameFlowManager* flow = GetGameFlowManager())
        flow->GetCurrentEpisode().SwitchToFirstScene();
}

} // namespace zandor_interactive

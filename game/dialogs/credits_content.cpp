/*
 * Builds the credits page from a fixed table that pairs a text item with the region it is fitted
 * into. The base class sets up the visual items, then the table is applied to them in one pass.
 * The title comes from the localized texts.
 */
#include "game/dialogs/credits_content.h"

#include "game/core/script_utilities.h"
#include "game/surfaces/visual_item_manager.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// The sections' headings, then their names, each in section order. The
// names are the configuration's as they are spelled there.
const FittedText kCreditsTexts[] = {
    {"txtMainHead", "credits_rg_mainhead"},
    {"txtEngieneeringHead", "credits_rg_engienneeringhead"},
    {"txtArtTeamHead", "credits_rg_artteamhead"},
    {"txtThanksHead", "credits_rg_thankshead"},
    {"txtMusicHead", "credits_rg_musichead"},
    {"txtImagesHead", "credits_rg_imageshead"},
    {"txtMainContent", "credits_rg_maincontent"},
    {"txtEngieneeringContent", "credits_rg_engieneeringcontent"},
    {"txtArtTeamContent", "credits_rg_artteamcontent"},
    {"txtThanksContent", "credits_rg_thankscontent"},
    {"txtMusicContent", "credits_rg_musiccontent"},
    {"txtImagesContent", "credits_rg_imagescontent"},
};

} // namespace

CreditsContent::CreditsContent() : ButtonDialogueTemplate<VisualItemContent>("dialog/kinds/credits/")
{
}

str CreditsContent::GetTitle() const
{
    return GetLocalizedText("credits@dlt@title");
}

void CreditsContent::Build()
{
    // The base class builds before the items are touched; the region sets are then disabled ahead
    // of fitting the texts into their regions.
    VisualItemContent::Build();
    VisualItemManager& items = GetItemManager();
    items.DisableRegionSets();
    FitTexts(items, kCreditsTexts);
}

} // namespace zandor_interactive

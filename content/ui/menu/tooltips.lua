-- The title screen's guides: a balloon over the extras button while the
-- extras are still locked.
return {
  { Publisher = 3, TextualValue = "sample@tlp@premium",
    Position = { AssetName = "ui_menu_pr_buttoncontentna", Surface = 1, PositionOffset = { x = 0, y = -50 } },
    StartTrigger = { { { Type = 9, Name = "PremiumMenuBlockedTooltip" } } } },
}

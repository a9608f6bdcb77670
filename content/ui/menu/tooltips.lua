-- The title screen's guides: a balloon over the extras button while the
-- extras are still locked, gone again five seconds after the click that
-- showed it (else it stays over the title screen and every window opened
-- on it).
return {
  { Publisher = 3, TextualValue = "sample@tlp@premium",
    Position = { AssetName = "ui_menu_pr_buttoncontentna", Surface = 1, PositionOffset = { x = 0, y = -50 } },
    StartTrigger = { { { Type = 9, Name = "PremiumMenuBlockedTooltip" } } },
    FinishTrigger = { { { Type = 7, Name = "PremiumMenuBlockedTooltip", Duration = 5000 } } } },
}

-- The HUD's guides: the status line shown when a hint finds nothing to point
-- at.
return {
  { Publisher = 1, TextualValue = "sample@tlp@nohint",
    StartTrigger = { { { Type = 9, Name = "NoHintTooltip" } } } },
}

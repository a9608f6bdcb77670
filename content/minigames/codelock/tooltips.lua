-- The code lock's guide: on the status line, where the code is written (the
-- journal's page of the second visit), when a wrong code is entered and when
-- the hint finds nothing here to point at.
return {
  { Publisher = 1, TextualValue = "sample@tlp@codelock",
    StartTrigger = { { { Type = 9, Name = "CodeLockWrong" } }, { { Type = 9, Name = "NoHintTooltip" } } } },
}

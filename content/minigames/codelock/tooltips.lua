-- The code lock's guide on the status line: what the puzzle asks when a
-- player first opens it (Sample_HowTo in scripts/global_lo_script.lua names
-- it); where the code is written (the journal's page of the second visit),
-- when a wrong code is entered and when the hint finds nothing here to point
-- at.
return {
  { Publisher = 1, TextualValue = "sample@howto@ag_codelock_zoomin",
    StartTrigger = { { { Type = 9, Name = "HowTo_ag_codelock_zoomin" } } } },
  { Publisher = 1, TextualValue = "sample@tlp@codelock",
    StartTrigger = { { { Type = 9, Name = "CodeLockWrong" } }, { { Type = 9, Name = "NoHintTooltip" } } } },
}

-- What the puzzle asks, on the status line when a player first opens it
-- (Sample_HowTo in scripts/global_lo_script.lua names it).
return {
  { Publisher = 1, TextualValue = "sample@howto@mg_circuit",
    StartTrigger = { { { Type = 9, Name = "HowTo_mg_circuit" } } } },
}

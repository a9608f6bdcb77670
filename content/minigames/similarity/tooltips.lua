-- What the puzzle asks, on the status line when a player first opens it
-- (Sample_HowTo in scripts/global_lo_script.lua names it).
return {
  { Publisher = 1, TextualValue = "sample@howto@ag_similar_zoomin",
    StartTrigger = { { { Type = 9, Name = "HowTo_ag_similar_zoomin" } } } },
}

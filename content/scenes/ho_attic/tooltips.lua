-- The attic's guides: the status line that says what the attic wants (its
-- cubes open before the clock shows), and the one that tells the player the
-- story is over, shown when the attic's list ends it.
return {
  { Publisher = 1, TextualValue = "sample@tlp@attic",
    StartTrigger = { { { Type = 9, Name = "AtticWantsTheCubes" } } } },
  { Publisher = 1, TextualValue = "sample@tlp@finished",
    StartTrigger = { { { Type = 9, Name = "StudyFinished" } } } },
}

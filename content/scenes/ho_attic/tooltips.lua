-- The attic's guide: the status line that tells the player the story is
-- over, shown when the attic's list ends it.
return {
  { Publisher = 1, TextualValue = "sample@tlp@finished",
    StartTrigger = { { { Type = 9, Name = "StudyFinished" } } } },
}

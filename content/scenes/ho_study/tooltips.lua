-- The study's guides: the lamp's status line with its voice-over, the
-- balloon on the lock while the player has nothing to open it with (it ends
-- once the key is made: the key in the bar opens it), and the status line
-- that tells the player the story is over.
return {
  { Publisher = 1, TextualValue = "sample@tlp@lamp",                  -- status line and the voice-over of that name
    StartTrigger = { { { Type = 10, Clickable = "study_lamp" } } } },
  { Publisher = 3, TextualValue = "sample@tlp@lock",                  -- balloon pointing at the lock
    Position = { AssetName = "ho_study_pr_lock", Surface = 1, PositionOffset = { x = 0, y = -40 } },
    StartTrigger = { { { Type = 5, Item = "study_lock" } } },         -- the lock clicked with nothing in hand
    FinishTrigger = { { { Type = 2, LogicalName = "study_lock", LogicalState = 2 } },        -- the lock opened,
                      { { Type = 2, LogicalName = "inv_key", LogicalState = 1004 } } } },  -- or the key made
  { Publisher = 1, TextualValue = "sample@tlp@finished",              -- status line at the story's end
    StartTrigger = { { { Type = 9, Name = "StudyFinished" } } } },
}

-- The study's guides: the lamp's status line with its voice-over, the
-- balloons on the lock when it is clicked with nothing in hand (before the
-- key is whole, to find its pieces; once it is, to take it from the bar;
-- scripts/global_lo_script.lua's Sample_LockClicked chooses), and the
-- status line that tells the player the story is over.
return {
  { Publisher = 1, TextualValue = "sample@tlp@lamp",                  -- status line and the voice-over of that name
    StartTrigger = { { { Type = 10, Clickable = "study_lamp" } } } },
  { Publisher = 3, TextualValue = "sample@tlp@lock",                  -- balloon pointing at the lock
    Position = { AssetName = "ho_study_pr_lock", Surface = 1, PositionOffset = { x = 0, y = -40 } },
    StartTrigger = { { { Type = 9, Name = "LockWantsThePieces" } } }, -- the lock clicked before the key is whole
    FinishTrigger = { { { Type = 2, LogicalName = "study_lock", LogicalState = 2 } },        -- the lock opened,
                      { { Type = 2, LogicalName = "inv_key", LogicalState = 1004 } } } },  -- or the key made
  { Publisher = 3, TextualValue = "sample@tlp@lock_key",              -- the same balloon once the key is whole
    Position = { AssetName = "ho_study_pr_lock", Surface = 1, PositionOffset = { x = 0, y = -40 } },
    StartTrigger = { { { Type = 9, Name = "LockWantsTheKey" } } },
    FinishTrigger = { { { Type = 2, LogicalName = "study_lock", LogicalState = 2 } },        -- the lock opened,
                      { { Type = 2, LogicalName = "inv_key", LogicalState = 1003 } } } },  -- or the key taken
  { Publisher = 1, TextualValue = "sample@tlp@finished",              -- status line at the story's end
    StartTrigger = { { { Type = 9, Name = "StudyFinished" } } } },
}

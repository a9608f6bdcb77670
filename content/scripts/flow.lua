-- The story of "The Study": one character, one act, one scene visited twice,
-- and the epilogue's movie after it.
-- The game reads this file in a Lua state of its own; it returns the list of
-- episodes in story order.
return {
    {
        EpisodeName = "Study - visit 1",
        Character = 1,
        Visit = 1,
        Act = 1,
        EnteringScene = "ho_study",
        Scenes = {"ho_study", "ag_study_box_zoomin", "mg_jigsaw"},
        FinishJumpDestination = 2,
    },
    {
        EpisodeName = "Study - visit 2",
        Character = 1,
        Visit = 2,
        Act = 1,
        EnteringScene = "ho_study",
        Scenes = {"ho_study", "ag_codelock_zoomin", "mg_spotdiff", "jb_study"},
        FinishJumpDestination = 2,
        UseJournalAsEnteringScene = true,
        -- The last episode ends with the act's tally, which writes the
        -- chapter score into the high scores.
        ShowStatistics = true,
        -- Runs once the study's visit counter has moved on: the first
        -- visit's stored object list goes, so the second deals its own.
        OnSwitchToFirstSceneCallback = "RoundEnded('ho_study')",
    },
    {
        -- The movie after the story; its end (or a press, or Escape) ends
        -- the last episode, and the flow returns to the title screen.
        EpisodeName = "Epilogue",
        Character = 1,
        Visit = 3,
        Act = 1,
        EnteringScene = "ui_epilogue",
        Scenes = {"ui_epilogue"},
        FinishJumpDestination = 2,
    },
}

-- The logical items of the sample game's scenes, one block per group of
-- scenes. The logical sequence of the game window runs this file and keeps
-- its table as LoGlobalLuaTable; only "DuringInit" and "SpawnParticles" exist
-- while it runs, the other scene functions by the time callbacks run.
return {
  {
    LogicalItems = {
      -- The screens outside the scenes are areas too, so the player can be
      -- "in" them.
      { item = "ui_menu", states = { { state = 3500 } } },
      { item = "ui_journal", states = { { state = 3500 } } },

      -- The study: a hidden-object scene with a lamp that hums while lit.
      { item = "ho_study", items = { "study_lamp" }, states = { { state = 3500 } } },
      {
        item = "study_lamp",
        states = {
          { state = 2000, callback = "SetLOState('study_lamp', 2001)" },
          { state = 2001, looped_sound = "lamp_hum", sound_volume = 0.6,
            callback = "SetLOState('study_lamp', 2000)" },
        },
      },
      -- Counts the visits of the study; the flow completes it.
      {
        item = "ho_study_timekeeper",
        items = { "ho_study" },
        states = { { state = 4001 }, { state = 4002 }, { state = 5000 } },
      },
      -- The versions of the study: the second leaves 4001 when the second
      -- visit begins.
      { item = "ho_study_v1", states = { { state = 4001 }, { state = 5000 } } },
      { item = "ho_study_v2", states = { { state = 4001 }, { state = 5000 } } },

      -- The box on the study's desk, seen close up.
      { item = "ag_study_box_zoomin", states = { { state = 3501 } } },
    },
    -- How loud the items' loops are in each area; silent elsewhere.
    SoundDistances = {
      {
        sound_name = "lamp_hum",
        areas = {
          { area_name = "ho_study", sound_volume = 0.6 },
          { area_name = "ag_study_box_zoomin", sound_volume = 0.15 },
        },
      },
    },
  },
}

-- The main menu's question before it resets the game; the exit question's
-- layout, with a purple screen-ID swatch.
return SampleKit.Question("game_reset", "purple", "sample@txt@reset_question")

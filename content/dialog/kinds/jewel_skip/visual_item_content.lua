-- The jewel board's offer after its third time-up: skip the board (Yes) or
-- play it again (No). The exit question's layout, with a pink swatch.
return SampleKit.Question("jewel_skip", "pink", "sample@txt@jewel_skip_question")

-- The jewel board's question before it is left by its Back: the exit
-- question's layout, with an orange screen-ID swatch.
return SampleKit.Question("jewel_exit", "orange", "sample@txt@jewel_exit_question")

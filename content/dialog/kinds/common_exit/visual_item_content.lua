-- The exit question (also the root of the general yes/no question): a white
-- screen-ID swatch at its top-left corner; centred, the panel stands at
-- (312,284), Yes at (432,429) and No at (592,429).
return SampleKit.Question("common_exit", "white", "sample@txt@exit_question")

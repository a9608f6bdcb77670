if not SampleKit then dofile("scripts/kit.lua") end
-- Every dialogue content runs this script; its root tells them apart.
-- Always assigned, so that a root without data gets an empty table.
content = SampleContentData()

-- The symbol cards' level: the game deals all twelve cards; none is locked.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return { configuration_table = SampleAttic.EveryVisit({
  colors = { "red", "green", "blue" },
  fillings = { "full", "striped", "open" },
  symbols = { "oval", "wave", "diamond" },
  deal_cards = {},
  -- The deck's cards side by side, each whole: a card is 60 wide.
  space_between_cards = 64,
  visit2 = { locked_cards = {}, lua_on_end = SampleAttic.End("mg_cards") },
}) }

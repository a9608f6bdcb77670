-- The bonus grid puzzle's one painting: data/house.lua.
return { config = { "house" } }

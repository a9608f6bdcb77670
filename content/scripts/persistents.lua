-- Sets of visual items loaded once at start-up and shared by name for the
-- whole run. Each entry of ManagerMap is {name = ..., directory = ...,
-- items = {...}}. "auxilary" holds what the inventory draws besides its
-- icons: the plate under an item's piece counter.
if not SampleKit then dofile("scripts/kit.lua") end
local K = SampleKit
PersistentAssets = {
    ManagerMap = {
        { name = "auxilary", directory = "gui/auxilary/images/",
          items = K.Items({ { name = "auxilary_pr_inventorycounter", image = { image = "counter.png" } } },
                          { { image = "counter.png", width = 40, height = 24 } }) },
    },
}

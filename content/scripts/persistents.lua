-- Sets of visual items loaded once at start-up and shared by name for the
-- whole run. Each entry of ManagerMap is {name = ..., directory = ...,
-- items = {...}}; the HUD's "auxilary" joins once the HUD is here.
PersistentAssets = {
    ManagerMap = {},
}

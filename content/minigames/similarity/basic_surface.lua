-- The twins close only when both drawers hold a pair: closing marks the
-- fifth cube's face done.
return { config = { LuaCallbackOnCloseSurface = "SetLOState('ag_similar_zoomin_done', 5000)" } }

-- The twins solved mark the fifth cube's face done; closed by the frame's
-- Close they stay as they were.
return { config = { LuaCallbackOnSolved = "SetLOState('ag_similar_zoomin_done', 5000)" } }

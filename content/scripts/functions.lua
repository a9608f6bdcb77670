-- Helpers for the scripts the game reads in Lua states of their own (cheat
-- sets, guide scripts).

-- The table that the script file returns, or an empty table when the file is
-- missing, fails or returns something else.
function LoadOptionalScriptTable(path)
    local ok, result = pcall(dofile, path)
    if ok and type(result) == "table" then
        return result
    end
    return {}
end

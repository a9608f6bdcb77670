-- The functions that asset list scripts are written with. They run in the
-- list script's own state, beside the loader's functions "_AddFiles",
-- "SetFlags", "Start", "GetNextFile", "_StartAtlas" and "_EndAtlas".

-- Adds (or with exclude removes) every file that the mask gives, one by one.
function DoAddFiles(mask, exclude, recursive)
    file = ""
    repeat
        file = GetNextFile(mask, file, recursive)
        if file ~= "" then
            _AddFiles(file, exclude, false)
        end
    until file == ""
end

function CleanFiles(mask)
    if string.sub(mask, -1) == "*" then
        return string.sub(mask, 1, -2)
    end
    return mask
end

function Add(mask)
    DoAddFiles(CleanFiles(mask), false, false)
end

function AddTree(mask)
    DoAddFiles(CleanFiles(mask), false, true)
end

function Exclude(mask)
    DoAddFiles(CleanFiles(mask), true, false)
end

function ExcludeTree(mask)
    DoAddFiles(CleanFiles(mask), true, true)
end

-- A group of the list whose images become one atlas.
function AsAtlas(t)
    return function()
        _StartAtlas(t.name or "")
        Load(t)
        _EndAtlas()
    end
end

-- A mask of a list: recursive; a leading "-" excludes.
function HandleMask(mask)
    exclude = false
    if string.sub(mask, 1, 1) == "-" then
        mask = string.sub(mask, 2)
        exclude = true
    end
    DoAddFiles(CleanFiles(mask), exclude, true)
end

function Load(list)
    for _, entry in ipairs(list) do
        if type(entry) == "table" then
            Load(entry)
        elseif type(entry) == "function" then
            entry()
        else
            HandleMask(entry)
        end
    end
end

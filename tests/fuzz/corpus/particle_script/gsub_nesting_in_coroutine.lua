local function nest() return (string.gsub('x', 'x', function() return nest() end)) end
coroutine.resume(coroutine.create(function() pcall(nest) end))

a = function(a) coroutine.wrap(a)(a) end
pcall(a, a)

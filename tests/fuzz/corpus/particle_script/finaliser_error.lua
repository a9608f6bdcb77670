keep = newproxy(true)
getmetatable(keep).__gc = function() error('finaliser failed') end

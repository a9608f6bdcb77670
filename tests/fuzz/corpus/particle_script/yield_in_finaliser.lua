coroutine.resume(coroutine.create(function()
  local p = newproxy(true)
  getmetatable(p).__gc = function() coroutine.yield() end
  p = nil
  pcall(collectgarbage, 'collect')
end))

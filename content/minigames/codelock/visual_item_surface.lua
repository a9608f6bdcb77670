-- The code lock, relative to its corner, drawn (tools/sample_art/codelock.svg):
-- a safe's steel door with the yellow screen-ID swatch, the five star lamps
-- lit in their sockets along the top and the ten digit keys (at rest, lit
-- under the pointer) with their captions, 1 to 9
-- in three rows and 0 below the middle column. The right code plays
-- "SecretContent": a green glass band fades in below the stars and stays, the lock
-- open; a wrong code leaves the stars lit until the next press.
local K = SampleKit
local items = {
  K.Sprite("codelock_ef_bg", "codelock.png", 0, 0, 0, 0, 400, 460),
  K.Box("codelock_ef_swatch", "yellow", 0, 0, 16, 16),
}
for i = 1, 5 do
  items[#items + 1] = K.Sprite("codelock_pr_starletter" .. i, "codelock.png", 408, 148, 40 + 70 * (i - 1), 35, 40, 40)
end
-- The rows stand 80 apart so that the 0 key ends at y 424, whole above the
-- frame's lower edge (it reaches 8 pixels into the door) and the Close plate
-- that rises from it.
for d = 0, 9 do
  local x, y = 150, 354
  if d > 0 then
    local col = (d - 1) % 3
    local row = (d - 1 - col) / 3
    x, y = 50 + 100 * col, 114 + 80 * row
  end
  items[#items + 1] = K.Sprite("codelock_pr_button" .. d .. "na", "codelock.png", 408, 0, x, y, 80, 70)
  items[#items + 1] = K.Sprite("codelock_pr_button" .. d .. "mo", "codelock.png", 408, 74, x, y, 80, 70)
  items[#items + 1] = K.Text("codelock_tx_digit" .. d, "sample@txt@digit" .. d, x, y, 80, 70)
end
items[#items + 1] = K.Sprite("codelock_ef_open", "codelock.png", 0, 464, 20, 80, 360, 28)
return {
  surface_items = K.Items(items, { { image = "codelock.png", width = 512, height = 496 } }),
  surface_items_animations = {
    { name = { "codelock_ef_open" }, type = "transparency", animation_name = "SecretContent", animation_duration = 600,
      one_shot = true, paused = true, { time = 0, x = 0 }, { time = 600, x = 1 } },
  },
}

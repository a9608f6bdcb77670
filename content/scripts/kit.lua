-- The content's Lua kit: builders of palette boxes, regions, texts and item
-- tables, and the loaders of per-root data files. Scripts that use it run it
-- once in the window manager's state, where it stays:
--   if not SampleKit then dofile("scripts/kit.lua") end
-- Content states have no math library: sizes divide, they never round.
SampleKit = {}

local SWATCH = { black = 0, white = 1, grey = 2, light = 3, dark = 4, red = 5, green = 6, blue = 7, yellow = 8,
                 brown = 9, navy = 10, teal = 11, purple = 12, orange = 13, pink = 14, cyan = 15 }

SampleKit.PaletteTexture = { image = "palette.png", width = 256, height = 16 }

-- A picture cut from the palette: the inner 8 x 8 texels of the swatch,
-- scaled to w x h with its top-left corner at (x, y), so that every pixel
-- has the swatch's exact colour.
function SampleKit.Box(name, colour, x, y, w, h, extra)
  local i = SWATCH[colour]
  local e = { name = name, image = { image = "palette.png", x = x, y = y, scale_x = w / 8, scale_y = h / 8,
              source_rectangle = { x = 16 * i + 4, y = 4, width = 8, height = 8 } } }
  for k, v in pairs(extra or {}) do e[k] = v end
  return e
end

-- A picture cut from a drawn sheet: the w x h texels at (sx, sy) of the
-- texture, unscaled, with its top-left corner at (x, y). Sheets leave no
-- gap between cells, so pictures are drawn at whole pixels and scale 1:
-- every texel lands on one pixel and no neighbour bleeds in.
function SampleKit.Sprite(name, texture, sx, sy, x, y, w, h, extra)
  local e = { name = name, image = { image = texture, x = x, y = y,
              source_rectangle = { x = sx, y = sy, width = w, height = h } } }
  for k, v in pairs(extra or {}) do e[k] = v end
  return e
end

-- A region is a grey box; its name carries "_rg_".
function SampleKit.Region(name, x, y, w, h) return SampleKit.Box(name, "grey", x, y, w, h) end

function SampleKit.Text(name, label, x, y, w, h, colour, size, extra)
  local e = { name = name, text = { text = label, x = x, y = y, width = w, height = h, align = 5,
              color = colour or { 1, 1, 1, 1 }, font_size = size } }
  for k, v in pairs(extra or {}) do e[k] = v end
  return e
end

-- An item table over the palette and any further textures.
function SampleKit.Items(items, textures)
  local t = { SampleKit.PaletteTexture }
  for _, tex in ipairs(textures or {}) do t[#t + 1] = tex end
  return { Textures = t, Items = items }
end

-- A pattern-half animation: hidden at 0, shown and paused at the middle,
-- hidden at the end.
function SampleKit.HalfPattern(animName, sets, ms, kind)
  ms = ms or 400
  return { name = sets, type = kind or "transparency", animation_name = animName,
           animation_duration = ms, one_shot = true, paused = true, { time = 0, x = 0 },
           { time = ms / 2, x = 1, name = "visible", action_pause = { animName } },
           { time = ms, x = 0, name = "hidden" } }
end

-- A question dialog's data (a 400 x 200 sheet of paper in a wooden frame
-- with its screen-ID swatch, the question's region, "Yes" and "No" as
-- wooden plaques: normal, pressed, lit; drawn in the root's question.png,
-- tools/sample_art/question.svg), its set names beginning with the prefix.
-- The question's region starts below the frame's header, which hangs 41
-- pixels into the sheet with the question's title, and ends at the rule
-- above the plaques: two lines of text stand clear of both.
function SampleKit.Question(prefix, swatch, question)
  local K, p = SampleKit, prefix
  local items = { K.Sprite(p .. "_ef_panel", "question.png", 0, 0, 0, 0, 400, 200),
                  K.Box(p .. "_ef_swatch", swatch, 0, 0, 16, 16),
                  K.Region(p .. "_rg_text", 20, 44, 360, 56) }
  for _, b in ipairs({ { "yes", 60 }, { "no", 220 } }) do
    local name = p .. "_pr_" .. b[1] .. "button"
    items[#items + 1] = K.Sprite(name, "question.png", 0, 204, b[2], 120, 120, 50)
    items[#items + 1] = K.Sprite(name .. "cl", "question.png", 124, 204, b[2], 120, 120, 50)
    items[#items + 1] = K.Sprite(name .. "mo", "question.png", 248, 204, b[2], 120, 120, 50)
  end
  local ink = { 0.24, 0.14, 0.08, 1 }
  return { content_items = K.Items(items, { { image = "question.png", width = 512, height = 256 } }),
           content_texts = { Items = {
    K.Text("txtContent", question, 20, 44, 360, 56, ink),
    K.Text("txtYes", "sample@txt@yes", 60, 120, 120, 50),
    K.Text("txtNo", "sample@txt@no", 220, 120, 120, 50),
  } } }
end

-- A jewel board's pictures, drawn (tools/sample_art/jewelboard.svg): the desk
-- with the board's tray in its frame and its screen-ID swatch, the
-- 5 x 5 cell tiles (52 x 52 slabs of grey stone, the top-left centred at
-- (408,226), the middle one at (512,330)), and the templates the board
-- copies: the tile, the gold tile of a won cell, the selection's brass
-- ring. The ice covers are drawn where the clear 4 x 4 overshade anchor
-- stands in the draw list: after the tiles, before the jewels. The shape
-- bonus's previews of its three patterns (plus, hook, tee; 156 x 156, three
-- by three cells, the pressed cell marked with the HUD's bomb) follow the
-- mouse while the bonus is held. The score template comes after the tiles:
-- its clones land just before it.
-- Its set names begin with the prefix; the cream label above the tray
-- carries the title, the label of a text.
function SampleKit.JewelBoard(prefix, swatch, title)
  local K, p = SampleKit, prefix
  local sheet = { image = "board.png", width = 1024, height = 892 }
  local items = {
    K.Sprite(p .. "_ef_bg", "board.png", 0, 0, 0, 0, 1024, 668),
    K.Box(p .. "_ef_swatch", swatch, 0, 0, 16, 16),
  }
  for r = 1, 5 do
    for c = 1, 5 do
      items[#items + 1] = K.Sprite(p .. "_pr_blr" .. r .. "s" .. c, "board.png", 0, 672,
                                   382 + 52 * (c - 1), 200 + 52 * (r - 1), 52, 52)
    end
  end
  items[#items + 1] = K.Sprite(p .. "_pr_policko", "board.png", 0, 672, 0, 0, 52, 52)
  items[#items + 1] = K.Sprite(p .. "_pr_goldtile", "board.png", 56, 672, 0, 0, 52, 52)
  items[#items + 1] = K.Sprite(p .. "_ef_overshade", "board.png", 172, 672, 0, 0, 4, 4)
  for n = 1, 3 do
    items[#items + 1] = K.Sprite(p .. "_ef_bonus" .. n, "board.png", 160 * (n - 1), 732, 0, 0, 156, 156)
  end
  items[#items + 1] = K.Sprite(p .. "_ef_preselect", "board.png", 112, 672, 0, 0, 56, 56)
  return {
    surface_items = K.Items(items, { sheet }),
    surface_texts = { Items = { K.Text("BlockScoreGained", "", 0, 0, 52, 52),
                                K.Text(p .. "_txt_title", title, 392, 520, 240, 28, { 0.24, 0.14, 0.08, 1 }, 15) } },
  }
end

-- The ways a tangram's figure may be laid. The two large triangles (pieces
-- 1 and 2) look alike, and so do the two small ones (6 and 7), but each is
-- lacquered its own colour, and either of a pair goes in either of its
-- places: each way is a figure of its own, "<name>_<the pieces in the places
-- of slots 1, 2, 6 and 7>" (house_1267 as the slots lie, house_2167 with
-- the large ones the other way round), so that its finished picture shows
-- each piece where the player laid it. A level of these figures turns both
-- commutativity flags off: there a piece fills only the slot of its own
-- number. Each slot is { kind, turn, slot_x, slot_y }.
SampleKit.TangramWays = { { 1, 2, 6, 7 }, { 1, 2, 7, 6 }, { 2, 1, 6, 7 }, { 2, 1, 7, 6 } }
function SampleKit.TangramWayName(name, way) return name .. "_" .. way[1] .. way[2] .. way[3] .. way[4] end
function SampleKit.TangramLevel(name, slots)
  local figures = {}
  for _, way in ipairs(SampleKit.TangramWays) do
    local figure = { name = SampleKit.TangramWayName(name, way) }
    for place, piece in ipairs({ way[1], way[2], 3, 4, 5, way[3], way[4] }) do
      local s = slots[place]
      figure[piece] = { piece_type = s[1], piece_orientation = s[2], slot_x = s[3], slot_y = s[4] }
    end
    figures[#figures + 1] = figure
  end
  return { solutions = figures, big_triangles_commutative = false, small_triangles_commutative = false }
end

-- Per-root data files return their table; a root without one gets {}.
local function RootData(path) if FileExists(path) then return dofile(path) end return {} end
function SampleSurfaceData(class) return RootData(GetSurfaceRoot() .. class .. ".lua") end
function SampleContentData() return RootData(GetContentRoot() .. "visual_item_content.lua") end

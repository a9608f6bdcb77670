-- The HUD: a wooden band along the bottom with the pause and menu buttons,
-- the hidden-object list, the inventory bar's slots and arrows, the journal
-- and hint buttons; the counters along the top; the mini-game buttons top
-- left; the character buttons over the band's right end; the bonus buttons
-- top right. The pictures are cut from hud.png (tools/sample_art/hud.svg):
-- wooden faces with a brass rim, normal, pressed (sunk), hover (lit) and
-- disabled (grey); regions and the unseen holders of the animations that
-- drive no picture of their own are palette boxes.
local K = SampleKit
local function Cut(name, sx, sy, x, y, w, h) return K.Sprite(name, "hud.png", sx, sy, x, y, w, h) end

local items = {
  Cut("hud_ef_band", 0, 0, 0, 668, 1024, 100),
}

-- The status line's plate, between the puzzles' own texts above it and the
-- band below, and the region the HUD lays the line's text out in: clear of
-- the plate's rounded brass rim, room for two lines at the line's size.
local STATUS = { x = 212, y = 620, w = 600, h = 46, size = 16 }
local STATUS_TEXT = { x = STATUS.x + 16, y = STATUS.y + 4, w = STATUS.w - 32, h = STATUS.h - 8 }

-- A button's looks at one place: cells of the sheet side by side, normal,
-- pressed, hover and, when it has one, disabled.
local function Looks(base, sx, sy, step, x, y, w, h, disabled)
  items[#items + 1] = Cut(base, sx, sy, x, y, w, h)
  items[#items + 1] = Cut(base .. "cl", sx + step, sy, x, y, w, h)
  items[#items + 1] = Cut(base .. "mo", sx + 2 * step, sy, x, y, w, h)
  if disabled then items[#items + 1] = Cut(base .. disabled, sx + 3 * step, sy, x, y, w, h) end
end

for _, b in ipairs({ { "pause", 16, 684 }, { "menu", 16, 724 }, { "reset", 16, 16 }, { "skip", 96, 16 },
                     { "back", 176, 16 } }) do
  Looks("hud_pr_" .. b[1], 0, 104, 80, b[2], b[3], 72, 32)
end

items[#items + 1] = K.Region("hud_rg_hocontainer", 100, 676, 400, 84)
for i = 1, 3 do
  items[#items + 1] = K.Region("hud_rg_caseslot" .. i, 452 + 80 * i, 684, 72, 72)
end
items[#items + 1] = K.Region("hud_rg_inventoryshowregion", 528, 676, 240, 84)
items[#items + 1] = K.Region("hud_rg_inventoryhideregion", 504, 668, 292, 100)
Looks("hud_pr_inventoryarrowleft", 240, 104, 24, 508, 700, 20, 40, "disabled")
items[#items + 1] = Cut("hud_ef_inventoryarrowleftbg", 506, 30, 506, 698, 24, 44)
Looks("hud_pr_inventoryarrowright", 336, 104, 24, 772, 700, 20, 40, "disabled")
items[#items + 1] = Cut("hud_ef_inventoryarrowrightbg", 770, 30, 770, 698, 24, 44)

for i, look in ipairs({ "na", "cl", "mo", "disabled" }) do
  items[#items + 1] = Cut("hud_pr_journalclosed" .. look, 76 * (i - 1), 148, 848, 684, 72, 72)
end
items[#items + 1] = Cut("hud_pr_journalopenedna", 304, 148, 848, 684, 72, 72)
items[#items + 1] = Cut("hud_pr_journalopenedcl", 380, 148, 848, 684, 72, 72)
items[#items + 1] = Cut("hud_pr_journalopenedmo", 456, 148, 848, 684, 72, 72)
-- Where a journal page flies to; never drawn itself.
items[#items + 1] = K.Box("hud_pr_journalanim", "white", 874, 662, 4, 4, { visible = false })

items[#items + 1] = Cut("hud_pr_hintbg", 840, 148, 932, 680, 80, 80)
items[#items + 1] = Cut("hud_pr_hintbgshade", 924, 150, 934, 682, 76, 76)
Looks("hud_pr_hint", 532, 148, 76, 936, 684, 72, 72, "disabled")
items[#items + 1] = Cut("hud_ef_hintmask", 0, 356, 936, 684, 72, 72)

items[#items + 1] = K.Region("hud_rg_txtscorevalue", 412, 8, 200, 28)
items[#items + 1] = K.Region("hud_rg_txttimevalue", 412, 38, 200, 24)
items[#items + 1] = K.Region("hud_rg_txtjewelvalue", 640, 8, 96, 28)
-- The jewel beside the jewel count, shown and hidden with it.
items[#items + 1] = Cut("hud_ef_jewelicon", 80, 356, 646, 7, 22, 22)
items[#items + 1] = K.Region("hud_rg_txtshardvalue", 300, 8, 96, 28)
items[#items + 1] = K.Region("hud_rg_txtstatusmessage", STATUS_TEXT.x, STATUS_TEXT.y, STATUS_TEXT.w, STATUS_TEXT.h)
-- The status line's backing, shown and hidden with the line.
items[#items + 1] = Cut("hud_ef_statusplate", 112, 360, STATUS.x, STATUS.y, STATUS.w, STATUS.h)
items[#items + 1] = K.Region("hud_rg_txtinventoryvalue", 528, 652, 240, 16)

for i = 1, 3 do
  items[#items + 1] = Cut("hud_pr_coins" .. i, 480, 292, 740 + 20 * i, 40, 16, 16)
  items[#items + 1] = Cut("hud_pr_gcoin" .. i, 498, 292, 740 + 20 * i, 40, 16, 16)
end

items[#items + 1] = Cut("hud_pr_charactersbg", 0, 292, 848, 608, 160, 56)
for i, name in ipairs({ "roland", "edith", "silas" }) do
  items[#items + 1] = Cut("hud_pr_character" .. name, 112 + 52 * i, 292, 800 + 52 * i, 612, 48, 48)
end
-- The looks laid over a portrait: not met yet, hovered, pressed.
items[#items + 1] = Cut("hud_ef_charactermaskdisabled", 330, 292, 852, 612, 48, 48)
items[#items + 1] = Cut("hud_ef_charactermaskhovered", 380, 292, 852, 612, 48, 48)
items[#items + 1] = Cut("hud_ef_charactermaskclicked", 430, 292, 852, 612, 48, 48)

for n = 1, 4 do
  local x = 784 + 60 * (n - 1)
  Looks("hud_pr_jbbonus" .. n, 240 * (n - 1), 232, 60, x, 8, 56, 56)
  items[#items + 1] = Cut("hud_pr_jbbonus" .. n .. "grayed", 240 * (n - 1) + 180, 232, x, 8, 56, 56)
end

for i = 0, 2 do
  items[#items + 1] = K.Region("hud_rg_journalballoonuser" .. i, 820, 480 + 40 * i, 160, 36)
end
items[#items + 1] = K.Region("hud_rg_hubregionedith", 1016, 760, 4, 4)
items[#items + 1] = K.Region("hud_rg_hubregionroland", 1016, 760, 4, 4)
items[#items + 1] = K.Region("hud_rg_hubregionsilas", 1016, 760, 4, 4)
-- Off screen until a tip moves it.
items[#items + 1] = K.Box("hud_pr_tooltipdot", "yellow", -32, -32, 16, 16)

-- Holders of the animations that show nothing of their own, off screen.
for _, name in ipairs({ "hud_ef_badclick", "hud_ef_journalfx", "hud_ef_journalglow", "hud_ef_inventoryframe",
                        "hud_ef_journalframe", "hud_ef_inventoryshift", "hud_ef_premiumframe" }) do
  items[#items + 1] = K.Box(name, "grey", -32, -32, 4, 4)
end

local white = { 1, 1, 1, 1 }
local texts = {
  K.Text("hud_txt_pause", "sample@hud@pause", 16, 684, 72, 32),
  K.Text("hud_txt_menu", "sample@hud@menu", 16, 724, 72, 32),
  K.Text("hud_txt_reset", "sample@hud@reset", 16, 16, 72, 32),
  K.Text("hud_txt_skip", "sample@hud@skip", 96, 16, 72, 32),
  K.Text("hud_txt_back", "sample@hud@back", 176, 16, 72, 32),
  K.Text("hud_txt_inventory", "", 528, 652, 240, 16, white, 12),
  K.Text("hud_txt_score_value", "", 412, 8, 200, 28),
  K.Text("hud_txt_time_value", "", 412, 38, 200, 24),
  K.Text("hud_txt_location_value", "", 412, 38, 200, 24),
  K.Text("hud_txt_jewel_value", "", 640, 8, 96, 28),
  -- The count before a reward, kept for the reward's effect; the counter
  -- draws only the store's count, so it never shows two numbers at once.
  K.Text("hud_txt_jewel_value2", "", 640, 8, 96, 28, nil, nil, { visible = false }),
  K.Text("hud_txt_jbshard_value", "", 300, 8, 96, 28),
  K.Text("hud_txt_status_message", "", STATUS_TEXT.x, STATUS_TEXT.y, STATUS_TEXT.w, STATUS_TEXT.h, nil, STATUS.size),
  K.Text("hud_txt_hint", "", 936, 684, 72, 72),
}
-- The hints left, at the right of the hint's face, clear of its lens.
texts[#texts].text.align = 6
-- How many of each bonus the player holds, under its button, clear of the
-- bonus's picture.
for n = 1, 4 do
  texts[#texts + 1] = K.Text("txt_hud_jbbonus" .. n, "", 784 + 60 * (n - 1), 66, 56, 18, { 0.96, 0.92, 0.83, 1 }, 14)
end
local characters = { [0] = "roland", [1] = "edith", [2] = "silas" }
for i = 0, 2 do
  for _, state in ipairs({ "na", "mo", "down", "disabled" }) do
    texts[#texts + 1] = K.Text("txt_hud_journalpicker" .. i .. state, "sample@hud@picker_" .. characters[i],
                               820, 480 + 40 * i, 160, 36)
  end
end

-- A timeline that shows nothing of its own.
local function Timeline(holder, name, ms, keys, extra)
  local t = { name = holder, type = "transparency", animation_name = name, animation_duration = ms,
              one_shot = true, paused = true }
  for _, key in ipairs(keys) do t[#t + 1] = key end
  for k, v in pairs(extra or {}) do t[k] = v end
  return t
end

local slots = { "hud_rg_caseslot1", "hud_rg_caseslot2", "hud_rg_caseslot3" }
local pickers = { "hud_rg_journalballoonuser0", "hud_rg_journalballoonuser1", "hud_rg_journalballoonuser2" }

return {
  surface_items = K.Items(items, { { image = "hud.png", width = 1024, height = 432 } }),
  surface_texts = { Items = texts },
  surface_items_animations = {
    Timeline("hud_ef_badclick", "BadClickEffect", 600, { { time = 0, x = 0 }, { time = 300, x = 1 }, { time = 600, x = 0 } }),
    K.HalfPattern("StatusMessageAnimation", { "hud_ef_statusplate", "hud_txt_status_message" }),
    -- The journal's progress: a new page plays on from "journal_closed" to
    -- "journal_opened", which shows the glowing button; opening the journal
    -- plays from the start to "journal_closed", which shows the plain button
    -- and stops there, short of the glow.
    Timeline("hud_ef_journalfx", "JournalProgress", 1500,
             { { time = 0, x = 0, name = "journal_closed_begin_appear" },
               { time = 750, x = 0, name = "journal_closed", action_pause = { "JournalProgress" } },
               { time = 1500, x = 0, name = "journal_opened" } }),
    Timeline("hud_ef_journalglow", "JournalOpenedGlow", 1000, { { time = 0, x = 0 }, { time = 1000, x = 0 } },
             { one_shot = false }),
    K.HalfPattern("AdvHud", slots),
    K.HalfPattern("HoHud", { "hud_rg_hocontainer" }),
    Timeline("hud_ef_inventoryshift", "InventoryItemsShift", 400,
             { { time = 0, x = 0 }, { time = 200, x = 0, name = "Invisible" }, { time = 400, x = 0 } }),
    K.HalfPattern("TimeCounterVisibility", { "hud_txt_time_value" }),
    K.HalfPattern("LocationNameVisibility", { "hud_txt_location_value" }),
    K.HalfPattern("ScoreCounterVisibility", { "hud_txt_score_value" }),
    K.HalfPattern("JewelCounterVisibility", { "hud_txt_jewel_value", "hud_ef_jewelicon" }),
    K.HalfPattern("JBShardCounterVisibility", { "hud_txt_jbshard_value" }),
    K.HalfPattern("InventoryVisible", { "hud_ef_inventoryframe" }),
    K.HalfPattern("JournalVisible", { "hud_ef_journalframe" }),
    K.HalfPattern("HudJournalBalloon", pickers),
    K.HalfPattern("HudStatePremiumGridDifference", { "hud_ef_premiumframe" }),
    K.HalfPattern("HudStatePremiumTangram", { "hud_ef_premiumframe" }),
    K.HalfPattern("HudStatePremiumJewelboard", { "hud_ef_premiumframe" }),
    Timeline("hud_txt_jewel_value2", "JewelRewardEffect", 500, { { time = 0, x = 1 }, { time = 500, x = 1 } }),
    Timeline("hud_txt_hint", "HintGained", 500, { { time = 0, x = 1 }, { time = 500, x = 1 } }),
    Timeline("hud_txt_time_value", "FlashTimer", 500, { { time = 0, x = 1 }, { time = 500, x = 1 } }),
  },
}

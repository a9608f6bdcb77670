-- The scrolling puzzle's evaluation: a 400 x 300 dialog with the caption,
-- the description and counter, the bill's bonus and total lines, Continue
-- on the left and Restart on the right (the central place between them),
-- and the bill's and the payment's timelines, as palette boxes. The code
-- writes the texts. The sample's scrolling puzzle ends without it; the
-- puzzle builds it as it loads.
local K = SampleKit
local P = "scrolling_puzzle_evaluation_"
local items = { K.Box(P .. "ef_panel", "dark", 0, 0, 400, 300),
                K.Region(P .. "rg_dimensions", 0, 0, 400, 300),
                K.Region(P .. "rg_caption", 20, 10, 360, 30),
                K.Region(P .. "rg_text", 20, 50, 360, 60),
                K.Region(P .. "rg_bonustext", 20, 120, 360, 30),
                K.Region(P .. "rg_totaltext", 20, 170, 360, 30),
                K.Region(P .. "rg_centralbutton", 140, 230, 120, 50),
                K.Box(P .. "pr_line", "white", 20, 160, 360, 4) }
for k, b in ipairs({ { "continue", 20 }, { "restart", 260 } }) do
  local name = P .. "pr_" .. b[1] .. "button"
  items[#items + 1] = K.Box(name, "grey", b[2], 230, 120, 50)
  items[#items + 1] = K.Box(name .. "cl", "dark", b[2], 230, 120, 50)
  items[#items + 1] = K.Box(name .. "mo", "light", b[2], 230, 120, 50)
end
local texts = {}
for _, t in ipairs({ { "evaluation_title", 20, 10, 360, 30 }, { "evaluation_description", 20, 50, 360, 30 },
                     { "evaluation_counter", 20, 80, 360, 30 }, { "evaluation_bonus", 20, 120, 200, 30 },
                     { "evaluation_bonus_count", 220, 120, 160, 30 }, { "evaluation_total", 20, 170, 200, 30 },
                     { "evaluation_total_count", 220, 170, 160, 30 }, { "evaluation_continue", 20, 230, 120, 50 },
                     { "evaluation_restart", 260, 230, 120, 50 } }) do
  texts[#texts + 1] = K.Text(t[1], "", t[2], t[3], t[4], t[5])
end
local function Timeline(holder, name, ms)
  return { name = holder, type = "transparency", animation_name = name, animation_duration = ms,
           one_shot = true, paused = true, { time = 0, x = 1 }, { time = ms, x = 1 } }
end
return { content_items = K.Items(items), content_texts = { Items = texts },
         content_items_animations = { Timeline(P .. "pr_line", "FinalBill", 400),
                                      Timeline(P .. "ef_panel", "AddJewels", 300) } }

-- The players window, opened by the title screen's "Player: <name>" as the
-- dialog "profile". Inside a modal window of its own, "profile_dialog", the
-- ProfilesWindow lists the players one row each (a check and the name; a
-- click on the check makes that player the current one), with New (asks
-- for a name and makes the player), Delete (asks first, deletes the current
-- player; the last one stays) and OK (closes) below the last row. The class
-- lays the rows out and slides the window in from above.
local D = "gui/profile/images/"
local function Face(name) return { D .. name .. "_na.png", D .. name .. "_cl.png", D .. name .. "_mo.png" } end
-- White lettering on the drawn wood: headings in the serif, labels centred.
local HEADING = { "fonts/serif.mvec", 22, { 1, 1, 1, 1 } }
local LABEL = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } }
local NAME = { "fonts/bold.mvec", 20, { 0.96, 0.92, 0.83, 1 } }
local CENTRED = kHAlignCenter + kVAlignCenter + kNoWrap

-- A small yes/no question over the window, in a modal window of its own;
-- true for Yes.
local function Ask(label)
  local answer = false
  local modal = PushModal("profile_question")
  MakeDialog {
    Window { name = "profile_question_panel", x = 362, y = 284, w = 300, h = 200,
      Bitmap { name = "bg", x = 0, y = 0, image = "gui/really_exit/images/panel.png" },
      Text { name = "question", x = 20, y = 16, w = 260, h = 96, label = label, font = HEADING },
      Button { name = "yes", x = 30, y = 120, w = 100, h = 50,
        graphics = { "gui/really_exit/images/yes_na.png", "gui/really_exit/images/yes_cl.png",
                     "gui/really_exit/images/yes_mo.png" },
        command = function() answer = true; StartFadeout() end,
        Text { name = "label", x = 0, y = 0, w = 100, h = 50, label = "sample@txt@yes", flags = CENTRED, font = LABEL } },
      Button { name = "no", x = 170, y = 120, w = 100, h = 50, cancel = true,
        graphics = { "gui/really_exit/images/no_na.png", "gui/really_exit/images/no_cl.png",
                     "gui/really_exit/images/no_mo.png" },
        command = function() StartFadeout() end,
        Text { name = "label", x = 0, y = 0, w = 100, h = 50, label = "sample@txt@no", flags = CENTRED, font = LABEL } } },
  }
  WaitForCloseMessage(modal)
  return answer
end

local function NewPlayer()
  if ProfilesDialogNew() == 1 then
    Ask("sample@txt@profiles_full")
    return
  end
  DisplayDialog { "scripts/new_profile_dialog.lua", name = "new_profile_dialog" }
  ProfilesDialogUpdateView()
end

-- The name of the ticked row: the player Delete removes.
local function TickedName()
  for n = 0, 9 do
    if GetButtonToggleState("check_" .. n) then return GetLabel("label_" .. n) end
  end
  return ""
end

local function DeletePlayer()
  if not Ask("#" .. GetString("sample@txt@profiles_delete", TickedName())) then return end
  ProfilesDialogDeleteRememberYesNo(1)
  ProfilesDialogDelete()
  ProfilesDialogDeleteRememberYesNo(0)
end

-- Ten rows of 40 from y 60, each over its own middle strip.
local rows = {}
for n = 0, 9 do
  local y = 60 + 40 * n
  rows[#rows + 1] = Bitmap { name = "background_middle_" .. (n + 1), x = 0, y = y, image = D .. "list_middle.png" }
end
for n = 0, 9 do
  local y = 60 + 40 * n
  rows[#rows + 1] = Button { name = "check_" .. n, type = kToggle, x = 30, y = y + 8, w = 24, h = 24,
    graphics = { D .. "check_off.png", D .. "check_on.png", D .. "check_offmo.png", D .. "check_onmo.png" } }
  rows[#rows + 1] = Text { name = "label_" .. n, x = 70, y = y + 4, w = 300, h = 32, label = "#", font = NAME }
end

local modal = PushModal("profile_dialog")
MakeDialog {
  ProfilesWindow { name = "profiles", x = 312, y = 100, w = 400, h = 580,
    Bitmap { name = "background_top", x = 0, y = 0, image = D .. "list_top.png" },
    Text { name = "caption", x = 20, y = 14, w = 360, h = 32, label = "sample@txt@profiles_caption",
           flags = CENTRED, font = HEADING },
    Group(rows),
    Bitmap { name = "background_bottom", x = 0, y = 460, image = D .. "list_bottom.png" },
    Button { name = "button_new", x = 20, y = 490, w = 100, h = 40, graphics = Face("button"),
      command = NewPlayer, Text { name = "label", x = 0, y = 0, w = 100, h = 40, label = "sample@txt@profiles_new",
                   flags = CENTRED, font = LABEL } },
    Button { name = "button_delete", x = 150, y = 490, w = 100, h = 40, graphics = Face("button"),
      command = DeletePlayer,
      Text { name = "label", x = 0, y = 0, w = 100, h = 40, label = "sample@txt@profiles_delete_button",
                   flags = CENTRED, font = LABEL } },
    Button { name = "button_ok", x = 280, y = 490, w = 100, h = 40, graphics = Face("ok"), default = true, cancel = true,
      command = function() StartFadeout() end,
      Text { name = "label", x = 0, y = 0, w = 100, h = 40, label = "#OK",
                   flags = CENTRED, font = LABEL } } },
}
WaitForCloseMessage(modal)
-- The dialog's own modal window goes with it.
StartFadeout()

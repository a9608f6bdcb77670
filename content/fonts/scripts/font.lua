-- Font family and size of every text style. Runs in a Lua state of its own:
-- no game globals are defined here.

SIZES = {
    default = 18,
    collect_entry = 16,
    inventory_counter = 12,
    inventory_tooltip = 14,
    debug_overlay_text = 12,
    score_content = 16,
    journal_content_char1 = 16,
    journal_title_char1 = 22,
    journal_content_char1_index = 16,
    journal_title_char1_index = 22,
    balloon_font = 16,
}

-- Headings are set in DejaVu Serif, everything else in DejaVu Sans.
HEADINGS = { journal_title_char1 = true, journal_title_char1_index = true }

function GetFontFamily(style)
    if HEADINGS[style] then return "fonts/serif.mvec" end
    return "fonts/default.mvec"
end

function GetFontSize(style)
    return SIZES[style] or 18
end

-- How the inventory items' pictures are made. The game runs it as
-- icon_script = dofile('icons/icons.lua'), so it returns its list. Each
-- definition names an item and the kinds of its standard icon (on the bar)
-- and its large icon: 0 the picture icons/images/icons_pr_<name>.png,
-- 1 icons_pr_<name>large.png, 2 the item in the "bag" frame and 3 in the
-- "polaroid" frame of the auxilary items. An item not listed here shows
-- kind 0 for both.
return {
    { name = "inv_key", standard = 0, large = 0 },
    { name = "finamecardvic1", standard = 0, large = 0 },
}

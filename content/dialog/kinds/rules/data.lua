-- The rules' pages, run as "data = dofile(...)" in a Lua state of its own:
-- the file returns them. Titles and texts are shown as written; "Image" is a
-- file under the rules' root, drawn centred on the picture's region.
return {
  { Title = "Finding things", Records = { { Text = "Click each object the list names.", Image = "images/palette.png" } } },
  { Title = "Hints", Records = { { Text = "The hint button points at one object.", Image = "" } } },
}

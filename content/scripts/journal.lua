-- The journal's pages: each character's articles in paging order, the
-- groups of pages that unlock together and the page each character starts
-- with. The game reads this file in a Lua state of its own and keeps the
-- table it returns.
return {
  Articles = {
    {
      Name = "study_intro",
      Character = 1,
      Title = "The study",
      Data = {
        { Type = 1, Text = "The study smells of old paper and candle wax." },
        { Type = 2, Image = "study", Margin = 8 },
        { Type = 3, Space = 12 },
        { Type = 1, Text = "Somewhere in here my grandfather hid his notes." },
      },
    },
    {
      Name = "ho_study",
      Character = 1,
      Title = "Back in the study",
      Data = {
        { Type = 1, Text = "The box is open. The code lock is next." },
        { Type = 3, Space = 12 },
        { Type = 1, Text = "In the box lay grandfather's note: \"The lock on the wall: 6 4 1 2 7.\"" },
      },
    },
    {
      Name = "attic_cube1",
      Character = 1,
      Title = "Cube 1",
      Data = {
        { Type = 1, Text = "The first cube opened: arrows, wires and cards." },
      },
    },
    {
      Name = "attic_cube2",
      Character = 1,
      Title = "Cube 2",
      Data = {
        { Type = 1, Text = "The second cube opened: shapes, pipes and tokens." },
      },
    },
    {
      Name = "attic_cube3",
      Character = 1,
      Title = "Cube 3",
      Data = {
        { Type = 1, Text = "The third cube opened: the lanterns, the molecule and the blocks." },
      },
    },
    {
      Name = "attic_cube4",
      Character = 1,
      Title = "Cube 4",
      Data = {
        { Type = 1, Text = "The fourth cube opened: the dials, the grid and the clockwork." },
      },
    },
    {
      Name = "attic_cube5",
      Character = 1,
      Title = "Cube 5",
      Data = {
        { Type = 1, Text = "The fifth cube opened: the snakes, the twins and the two pictures." },
      },
    },
  },
  Equivalents = {},
  DefaultArticles = {
    { Character = 1, Article = "study_intro" },
  },
}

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
        { Type = 1, Text = "The box is open. The codelock is next." },
      },
    },
  },
  Equivalents = {},
  DefaultArticles = {
    { Character = 1, Article = "study_intro" },
  },
}

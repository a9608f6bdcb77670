-- The guide's pages, in book order: the grid puzzle, the jewel board.
return { config = { "page1.png", "page2.png" } }

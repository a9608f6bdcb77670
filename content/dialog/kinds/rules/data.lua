-- The rules' pages, run as "data = dofile(...)" in a Lua state of its own:
-- the file returns them. Titles and texts are shown as written; "Image" is a
-- file under the rules' root, drawn centred on the picture's region (the
-- puzzles' cards: tools/sample_art/rules_puzzles.svg). A page without a
-- picture shows no text. Each puzzle's page says what its status line
-- says when it first opens (strings.xml, "sample@howto@...").
return {
  { Title = "Finding things", Records = { { Text = "Click each object the list names. Something used elsewhere goes into the bar below: drag it onto its place.", Image = "images/finding.png" } } },
  { Title = "Hints", Records = { { Text = "The hint button points at one thing to find or do. It fills again before the next hint.", Image = "images/hints.png" } } },
  { Title = "Arrows", Records = { { Text = "Drag the pieces onto the board so its arrows match the card; double-click a piece to turn it. The piece marked red lies the wrong way round.", Image = "images/arrows.png" } } },
  { Title = "The circuit", Records = { { Text = "Double-click the tiles to turn them until green current runs from left to right, and no red.", Image = "images/circuit.png" } } },
  { Title = "Symbol cards", Records = { { Text = "Drag the cards into the ring: each two neighbours share exactly two of colour, filling, shape and count.", Image = "images/cards.png" } } },
  { Title = "Tangram", Records = { { Text = "Fill the outline with the seven pieces; double-click a piece to turn it.", Image = "images/tangram.png" } } },
  { Title = "Water pipes", Records = { { Text = "Turn the pipes into one path from the valve to the drain, then turn the valve.", Image = "images/pipes.png" } } },
  { Title = "Tokens", Records = { { Text = "Drag each stack of tokens over the board and let go where its tokens fit their cells.", Image = "images/tokens.png" } } },
  { Title = "Lanterns", Records = { { Text = "Click each lantern as it drifts by, before the clock runs out. The count shows how many are found.", Image = "images/lanterns.png" } } },
  { Title = "The molecule", Records = { { Text = "Build the card's molecule: click an atom, then an arrow to slide it.", Image = "images/molecule.png" } } },
  { Title = "Sliding blocks", Records = { { Text = "Slide the blocks aside until the red block can leave through the gap on the right.", Image = "images/blocks.png" } } },
  { Title = "Rings", Records = { { Text = "Click a ring to turn it. A pointer turns green when the two studs in its line share two of shape, colour, number and pattern, ivory when not.", Image = "images/rings.png" } } },
  { Title = "The grid", Records = { { Text = "Click the tiles of the copy that differ from the painting.", Image = "images/grid.png" } } },
  { Title = "Clockwork", Records = { { Text = "Take the gears from the bar below and put each on the axle it fits.", Image = "images/clockwork.png" } } },
  { Title = "The viper pit", Records = { { Text = "Lead the water to the balls: put the pipes from the bar below onto the spouts.", Image = "images/viperpit.png" } } },
  { Title = "Twins", Records = { { Text = "Pick things up with the tweezers; put each pair of twins into one case.", Image = "images/twins.png" } } },
  { Title = "Spot the difference", Records = { { Text = "Click the differences between the two pictures.", Image = "images/spotdiff.png" } } },
  { Title = "Jigsaw", Records = { { Text = "Drag the piece onto its place. Double-click it to turn it.", Image = "images/jigsaw.png" } } },
  { Title = "The code lock", Records = { { Text = "Enter the five keys of the code; each press lights a star, a wrong code puts them out.", Image = "images/codelock.png" } } },
  { Title = "The jewel board", Records = { { Text = "Swap two neighbouring jewels to make a line of three or more: the line turns its cells to gold. Make every cell gold before the time runs out.", Image = "images/jewelboard.png" } } },
  { Title = "Leaving a puzzle", Records = { { Text = "Back leads out of a puzzle as it stands; Skip, once you agree, counts it as done.", Image = "images/finding.png" } } },
}

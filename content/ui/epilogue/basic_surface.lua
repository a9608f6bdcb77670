-- The movie the epilogue plays (made by tools/make_sample_content). Without
-- a player nothing stands in for it: the episode ends at once.
return {
  config = {
    flash_movie = "movies/epilogue.swf",
    flash_substitute = "",
  },
}

-- Developer shortcuts of the showcase.
return {
  { name = "shake", callback = "ShowcaseShaken = true" },
}

-- The two pictures side by side. Every digit of a difference set's name is
-- part of its number, so no other name here holds one. Difference 1 has its
-- object on side B only, difference 2 on side A only; the regions catch the
-- clicks (hidden, they still do), the red markers show what was found.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Box("spot_ef_sidea", "light", 0, 0, 512, 668),
    K.Box("spot_ef_sideb", "light", 512, 0, 512, 668),
    K.Box("spot_ef_swatch", "purple", 0, 0, 16, 16),
    K.Region("spot_pr_difference1aregion", 150, 200, 80, 80),
    K.Region("spot_pr_difference1bregion", 662, 200, 80, 80),
    K.Box("spot_pr_difference1bobject", "blue", 672, 210, 60, 60),
    K.Box("spot_pr_difference1atarget", "red", 150, 200, 80, 80),
    K.Box("spot_pr_difference1btarget", "red", 662, 200, 80, 80),
    K.Region("spot_pr_difference2aregion", 300, 420, 80, 80),
    K.Region("spot_pr_difference2bregion", 812, 420, 80, 80),
    K.Box("spot_pr_difference2aobject", "blue", 310, 430, 60, 60),
    K.Box("spot_pr_difference2atarget", "red", 300, 420, 80, 80),
    K.Box("spot_pr_difference2btarget", "red", 812, 420, 80, 80),
  }),
  surface_texts = { Items = {
    K.Text("txtStatus", "", 462, 630, 100, 30, { 0, 0, 0, 1 }),
  } },
}

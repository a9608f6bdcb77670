-- The study's pictures; the scene's logical items show and hide them and
-- take their clicks. The orange swatch at the top-left is the screen's ID.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Box("ho_study_ef_bg", "black", 0, 0, 1024, 668),
    K.Box("ho_study_ef_swatch", "orange", 0, 0, 16, 16),
    K.Box("ho_study_pr_cup", "white", 200, 300, 64, 64),
    K.Box("ho_study_pr_quill", "light", 600, 420, 64, 64),
    K.Box("ho_study_pr_book", "blue", 350, 500, 64, 64),
    K.Box("ho_study_pr_candle", "yellow", 780, 300, 64, 64),
    K.Box("ho_study_pr_key_a", "yellow", 120, 560, 48, 48),
    K.Box("ho_study_pr_key_b", "yellow", 880, 560, 48, 48),
    K.Box("ho_study_pr_lock", "dark", 470, 220, 80, 80),
    K.Box("ho_study_pr_lock_open", "green", 470, 220, 80, 80),
    K.Box("ho_study_pr_box", "brown", 460, 330, 100, 60),
    K.Box("ho_study_pr_box_open", "teal", 460, 330, 100, 60),
    K.Box("ho_study_pr_jigsaw", "teal", 60, 120, 120, 90),
    K.Box("ho_study_pr_jigsaw_done", "grey", 60, 120, 120, 90),
    K.Box("ho_study_pr_spotdiff", "purple", 320, 120, 120, 90),
    K.Box("ho_study_pr_spotdiff_done", "grey", 320, 120, 120, 90),
    K.Box("ho_study_pr_spotdiff_locked", "dark", 320, 120, 120, 90),
    K.Box("ho_study_pr_board", "green", 600, 120, 120, 90),
    K.Box("ho_study_pr_board_done", "grey", 600, 120, 120, 90),
    K.Box("ho_study_pr_board_locked", "dark", 600, 120, 120, 90),
    K.Box("ho_study_pr_codelock", "yellow", 850, 120, 120, 90),
    K.Box("ho_study_pr_codelock_done", "grey", 850, 120, 120, 90),
    K.Box("ho_study_pr_codelock_locked", "dark", 850, 120, 120, 90),
    K.Box("ho_study_pr_lamp_off", "dark", 40, 380, 60, 100),
    K.Box("ho_study_pr_lamp_on", "yellow", 40, 380, 60, 100),
  }),
  sound = { { name = "study_ambience", variants = { { probability = 1, sound_file = "sounds/ambience_loop.ogg" } },
              looped = true, minimal_volume = 0.3, maximal_volume = 0.3 } },
}

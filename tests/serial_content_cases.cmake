# Content cases that start an X server and a program of their own on it
# (the bonus menu's screensaver): one at a time, as every real-X test runs.
# With an X display set, the session bus library keeps a buffer to the end
# of the process: it is not the game's, so the leak check passes over it.
set_tests_properties(
    SampleContent.AfterTheEndTheBonusMenuPlaysItsLevelsInstallsAWallpaperRunsTheScreensaverAndShowsTheGuide
    PROPERTIES RUN_SERIAL TRUE
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan_third_party.supp")

# Content cases that start an X server and a program of their own on it
# (the bonus menu's screensaver): one at a time, as every real-X test runs.
set_tests_properties(
    SampleContent.AfterTheEndTheBonusMenuPlaysItsLevelsInstallsAWallpaperRunsTheScreensaverAndShowsTheGuide
    PROPERTIES RUN_SERIAL TRUE)

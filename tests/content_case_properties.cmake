# Properties of single content cases, set once the program's cases are
# known.
#
# Content cases that start an X server and a program of their own on it
# (the bonus menu's screensaver) hold the real-X lock, as the real-X tests
# do. With an X display set, the session bus library keeps a buffer to the
# end of the process: it is not the game's, so the leak check passes over it.
set_tests_properties(
    SampleContent.AfterTheEndTheBonusMenuPlaysItsLevelsInstallsAWallpaperRunsTheScreensaverAndShowsTheGuide
    PROPERTIES RESOURCE_LOCK real_x
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan_third_party.supp")
# A clean clone has no record of earlier runs' times, so ctest starts cases
# by their cost alone. The longest cases (minutes on two cores, against
# seconds to a minute for most) start first: begun last, one of them would
# run on alone while the other core waits.
set_tests_properties(
    SampleContent.TheAtticsCubesLeadToEveryPuzzleWhichLeadsBackAndItsListEndsTheGame
    SampleContent.EveryPuzzleOfTheAtticCanBeLeftUnsolved
    PROPERTIES COST 3000)
set_tests_properties(
    SamplePlayThrough.RunTwoResumesFinishesBothVisitsStartsAgainAndLeaves
    SampleContent.AFinishedStoryStartedAgainInTheSameRunPlaysBothVisitsAsTheFirstTime
    SampleContent.ThePlayersWindowMakesSwitchesAndDeletesAPlayerAndTheTitleScreenStaysAlive
    SampleContent.FocusLostThroughThePlatformPausesTheStudy
    SampleContent.TheCodeLockShowsAWrongAndTheRightCodeApart
    ChildProgram.SigtermEndsTheGameWithExitCodeZeroAndItsSaves
    PROPERTIES COST 2000)

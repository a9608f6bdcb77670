# Content cases whose end-of-run leak check crashes inside the leak
# checker itself ("Tracer caught signal 11" while it reads the main thread's
# thread-local storage) after every check of the case has passed. It is the
# crash the program run as a child shows at its exit (see RunProgram in
# tests/sample_content_fixture.h): the tracer's walk of the dynamically loaded
# GL driver's thread-local blocks, not a fault of the game. These cases run
# with the address checks but without the leak check.
set_tests_properties(
    SampleContent.TheTitleScreenMakesTheFirstPlayerAndStartsTheStoryAndItsExitEndsTheGame
    SampleContent.ProgressIsSavedOnReturningToTheTitleScreenSoAKilledGameResumesThere
    SampleContent.TheStudysGuidesPointAtTheLockAndSpeakForTheLampOnTheWayToTheGem
    SampleContent.TheOptionsCreditsRulesAndBonusShopWorkOnTheGameWindowsDialogue
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")

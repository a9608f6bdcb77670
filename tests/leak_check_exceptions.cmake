# Three content cases whose end-of-run leak check crashes inside the leak
# checker itself ("Tracer caught signal 11" while it reads the main thread's
# thread-local storage) after every check of the case has passed. Until the
# cause is found they run with the address checks but without the leak check.
set_tests_properties(
    SampleContent.TheTitleScreenMakesTheFirstPlayerAndStartsTheStoryAndItsExitEndsTheGame
    SampleContent.ProgressIsSavedOnReturningToTheTitleScreenSoAKilledGameResumesThere
    SampleContent.TheStudysGuidesPointAtTheLockAndSpeakForTheLampOnTheWayToTheGem
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")

#pragma once

// The scenes, sets and logical items that a few mechanical puzzle rules are
// tied to, in one place.
namespace zandor_interactive::mechanical_puzzle_names {

// The castle scene with the turning sun dial and its two secrets.
constexpr const char* kCastle = "rg_ottoman_castle";
constexpr const char* kDialSet = "rg_ottoman_castle_pr_metalbrasssun";
constexpr const char* kController1 = "rg_ottoman_castle_rg_controller1";
constexpr const char* kController2 = "rg_ottoman_castle_rg_controller2";
constexpr const char* kStoryItem = "rg_ottoman_castle_v2";
constexpr const char* kJewelBoardSecret = "rg_ottoman_castle_secret_jewelboard";
constexpr const char* kMiniGameSecret = "rg_ottoman_castle_secret_minigame";
constexpr const char* kJewelBoardSwitch = "rg_ottoman_castle_secret_jewelboard_switch";
// The sand clock target that stays silent at one story stage.
constexpr const char* kSandClockTarget = "sandclock3placement";
// Story stages of the castle.
constexpr int kOnlyJewelBoardStage = 4001;
constexpr int kSilentSandClockStage = 5000;
// The secrets' dial angles and states.
constexpr int kJewelBoardAngle = 150;
constexpr int kMiniGameAngle = 240;
constexpr int kSecretWaiting = 1;
constexpr int kSecretFound = 3;

// The dig site, which shows a back button.
constexpr const char* kDigSite = "rg_dig_site_underground";
// The target that always gives its part back.
constexpr const char* kGivesBackTarget = "socha";

} // namespace zandor_interactive::mechanical_puzzle_names

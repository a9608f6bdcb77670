#pragma once

// The kind numbers that BasicSurface::IsOfKind answers, one per surface
// class of the surface table (surfaces_installer.cpp and the installers of
// the libraries above): a surface answers its own class's kind and those of
// its bases. Code tests a surface's kind by these names before it casts.
namespace zandor_interactive::SurfaceKind {

constexpr int kBasic = 0;
constexpr int kVisualItem = 1;
constexpr int kGameplay = 2;
constexpr int kZoomin = 3;
constexpr int kImageOverlay = 4;
constexpr int kBorder = 5;
constexpr int kMainMenu = 6;
constexpr int kDialogue = 7;
constexpr int kHoPick = 9;
constexpr int kHud = 10;
constexpr int kFlash = 13;
constexpr int kPuzzle = 14;
constexpr int kSimilarity = 15;
constexpr int kPause = 16;
constexpr int kParalax = 18;
constexpr int kScrollingPuzzle = 19;
constexpr int kJewelBoard = 20;
constexpr int kMiniGame = 21;
constexpr int kPipe = 22;
constexpr int kAtomix = 23;
constexpr int kToken = 24;
constexpr int kHiddenObjectGameplay = 25;
constexpr int kBalloon = 26;
constexpr int kStrategyGuide = 27;
constexpr int kMechanicalPuzzle = 29;
constexpr int kDifferences = 30;
constexpr int kElectricalCircuit = 31;
constexpr int kSymbolCards = 32;
constexpr int kTangram = 33;
constexpr int kMinigameCube = 34;
constexpr int kArrowPuzzle = 35;
constexpr int kUnblockMe = 36;
constexpr int kActHub = 37;
constexpr int kViperPit = 38;
constexpr int kAdventureGameplay = 39;

} // namespace zandor_interactive::SurfaceKind

#pragma once

// The viper pit's fixed names and water points, in one place: the content
// names its surface, spouts, water pictures and logical items so.
namespace zandor_interactive::viper_pit_names {

// The surface's instance name; the delayed work queued by the pit runs on
// its motions.
constexpr const char* kSurface = "rg_viper_pit";

// Water points.
constexpr int kNoWater = 0;
constexpr int kEntry = 1;
constexpr int kFirstBall = 4;
constexpr int kAfterFirstBall = 5;
constexpr int kSecondBall = 9;
constexpr int kUpperSpouts = 10;

// The five spouts: the point each stands for and its placement.
struct Spout
{
    int point;
    const char* placement;
};
constexpr Spout kSpouts[5] = {
    {1, "rightspout2placement"}, {2, "rightspout1placement"}, {5, "leftspout1placement"},
    {6, "leftspout2placement"},  {7, "leftspout3placement"},
};

// The pictured points: water and circle sets with their logical item.
struct WaterPoint
{
    int point;
    const char* water;
    const char* circles;
    const char* item;
};
constexpr WaterPoint kWaterB = {3, "WaterB", "CirclesB", "rg_viper_pit_b"};
constexpr WaterPoint kWaterC = {8, "WaterC", "CirclesC", "rg_viper_pit_c"};
constexpr WaterPoint kWaterD = {4, "WaterD", "CirclesD", "rg_viper_pit_d"};
constexpr WaterPoint kWaterF = {9, "WaterF", "CirclesF", "rg_viper_pit_f"};

// The upper spouts, lit together at the end.
constexpr const char* kUpperWater[6] = {"WaterU1", "WaterU2", "WaterU3", "WaterU4", "WaterU5", "WaterU6"};
constexpr const char* kUpperItem = "rg_viper_pit_u";

// The balls and their splashes.
constexpr const char* kFirstSplash = "WaterDSplash";
constexpr const char* kSecondSplash = "WaterFSplash";
constexpr const char* kFirstBallAnimation = "BallAnim1";
constexpr const char* kSecondBallAnimation = "BallAnim2";
constexpr const char* kFirstBallSet = "rg_viper_pit_pr_animball1";
constexpr const char* kSecondBallSet = "rg_viper_pit_pr_animball2";
constexpr const char* kFirstBallItem = "rg_viper_pit_ballc";

// What the balls queue on the surface's motions.
constexpr const char* kResumeWater = "RepickableResumeWater()";
constexpr const char* kResumeAtUpperSpouts = "RepickableResumeWater(EnumViperPit.UpperSpouts)";
constexpr const char* kSucceeded = "RepickableMechanismSucceeded()";

// The render-layer markers.
constexpr const char* kMovingLayer = "_rg_movingpartsrenderlayer";
constexpr const char* kPlacedLayer = "_rg_placedpartsrenderlayer";

} // namespace zandor_interactive::viper_pit_names

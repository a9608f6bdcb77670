#pragma once

#include "game/minigames_board/rotational_set.h"

#include "game/surfaces/mini_game_surface.h"

#include "core/platform/color.h"
#include "core/platform/vec.h"

#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class Image;
class Sequencer;

// The rotating rings. Their configuration is the "config" table of the
// "basic_surface" script: "NumOfItemsOnCyrcle", "RotationStepLen",
// "Cyrcles" (each "GraphicsSet", "Rotation" 1 clockwise, 2 counter-clockwise,
// 3 blocked, "Radius"), "InnerMarkers" and "OuterMarkers" (each "CenterSet",
// "Radius", "MarkerSet", "ParcialCheckingRange" and "Positions") and the
// catalogue "Items" (each "Set", "Shape", "Color", "Number", "Pattern").
// A release on a ring turns it one slot. A marker is drawn green where the
// rings agree, blue where only those of its own range do, red otherwise;
// when every marker is green the animation "RotationalSetFinish" plays and
// the puzzle completes.
class RotationalSetSurface : public MiniGameSurface
{
public:
    static constexpr const char* kFinishAnimation = "RotationalSetFinish";

    explicit RotationalSetSurface(const QL50::str& root);
    ~RotationalSetSurface() override;

    void Update() override;
    void DrawContent() override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void Restart() override;
    void Skip() override;
    void ReadConfiguration() override {}
    void ReadLevel() override {}
    void BuildVisuals() override;

    // Where the puzzle's random numbers come from; the platform's generator
    // unless set (empty puts that back).
    static void SetRandomRange(RotationalSet::RandomRange random);

    const RotationalSet& GetSet() const { return *m_set; }
    RotationalSet& GetSetForTests() { return *m_set; }
    bool IsFinished() const { return m_finished; }
    bool IsSkipped() const { return m_skipped; }
    const QL50::TVec2& GetMarkerPosition(size_t marker) const { return m_markers[marker].screenPosition; }
    // The game clock's time now, in ms.
    static uint32_t Now();
    // How a marker of the state is tinted: as drawn wrong, blue its own range
    // agreeing, green right; fatal for any other state.
    static QL50::TColor MarkerTint(int32_t state);

private:
    struct RingPicture
    {
        Image* image = nullptr;
        float radius = 0.0f;
    };
    struct MarkerPicture
    {
        Image* image = nullptr;
        QL50::TVec2 screenPosition;
        float angle = 0.0f;
    };

    void ReadPuzzleConfig();
    void ReadCyrcle(QL50::TLuaTable& entry);
    void ReadMarkers(QL50::TLuaTable& group);
    void ReadItemPrototypes(QL50::TLuaTable& items);
    Image* TakePicture(const QL50::str& setName);
    void BuildPuzzle();
    void TurnRing(size_t ring);
    void StartFinish();
    void OnFinishAnimationEnded(std::shared_ptr<Sequencer> sequencer);
    void DrawMarker(size_t marker);
    void DrawRing(size_t ring, uint32_t now);

    std::unique_ptr<RotationalSet> m_set;
    std::vector<RingPicture> m_rings;
    std::vector<MarkerPicture> m_markers;
    std::vector<Image*> m_itemPictures;
    std::weak_ptr<Sequencer> m_finishSequencer;
    bool m_finished = false;
    bool m_skipped = false;
};

} // namespace zandor_interactive

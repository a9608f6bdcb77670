#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zandor_interactive {

// The rules of the rotating rings, without pictures. Every ring has the same
// number of slots, each holding a copy of a catalogue item (four attributes:
// shape, colour, number, pattern). Markers stand at slot positions; a marker
// is fully correct when the items the rings show there agree on at least two
// attributes, partly correct when the rings of its own range do. A ring turns
// one slot a click in its fixed direction; a turn takes the step's time, but
// the offset changes at the click.
class RotationalSet
{
public:
    // Draws an integer from lo to hi, both included.
    using RandomRange = std::function<int(int lo, int hi)>;

    static constexpr float kTwoPi = 6.2831855f;

    enum Direction : int32_t
    {
        kClockwise = 1,
        kCounterClockwise = 2,
        kBlocked = 3,
    };

    enum MarkerState : int32_t
    {
        kWrong = 0,
        kPartial = 1,
        kCorrect = 2,
    };

    enum class Turn
    {
        Blocked,
        Started,
        // Taken, but the ring is still turning: no second step.
        Busy,
    };

    struct Item
    {
        int32_t shape = 0;
        int32_t color = 0;
        int32_t number = 0;
        int32_t pattern = 0;
    };

    struct Ring
    {
        // Catalogue indices; -1 for an empty slot.
        std::vector<int32_t> slots;
        int32_t offset = 0;
        int32_t direction = kClockwise;
        bool turning = false;
        uint32_t rotationStart = 0;
    };

    struct Marker
    {
        int32_t state = kWrong;
        int32_t position = 0;
        std::vector<int32_t> checkingRange;
    };

    // The slot count must be at least 2 and the step at least 1 ms; the
    // reader of the configuration checks both.
    RotationalSet(int32_t itemsPerRing, uint32_t stepMs) : m_itemsPerRing(itemsPerRing), m_stepMs(stepMs) {}

    void AddItem(const Item& item) { m_catalogue.push_back(item); }
    void AddRing(int32_t direction);
    void AddMarker(int32_t position, std::vector<int32_t> checkingRange);

    int32_t GetItemsPerRing() const { return m_itemsPerRing; }
    uint32_t GetStepMs() const { return m_stepMs; }
    const std::vector<Item>& GetCatalogue() const { return m_catalogue; }
    const std::vector<Ring>& GetRings() const { return m_rings; }
    const std::vector<Marker>& GetMarkers() const { return m_markers; }
    // For tests and restarts: the ring as it stands.
    Ring& GetRing(size_t ring) { return m_rings[ring]; }

    // Fills every ring: at each marker's position the rings get items agreeing
    // on two attributes drawn at random, every other slot a random item; then
    // the turnable rings get random offsets, the first never 0 and each
    // differing from the turnable ring before it. Turning every turnable
    // ring back to offset 0 solves the puzzle; the start dealt needs at least
    // three turns to any position that holds every marker wherever the rings
    // allow one. Colours the markers.
    void Build(const RandomRange& random);
    // Whether at most that many turns, from the offsets now, reach a position
    // that holds every marker. The offsets stay; the markers' colours do not.
    bool SolvableWithin(int turns);
    // Empties every slot.
    void ClearItems();
    // The first catalogue entry with those attributes, each 0 drawn anew;
    // fatal when there is none.
    int32_t FindItem(const RandomRange& random, Item wanted) const;

    // The slot that the ring shows at the position.
    int32_t ShownSlot(size_t ring, int32_t position) const;
    // Whether the items the listed rings show at the position differ in at
    // most two attributes; an attribute counts once however many rings
    // differ in it. An empty slot fails; an empty list holds.
    bool CheckMarker(const std::vector<int32_t>& rings, int32_t position) const;
    // Colours every marker; true when every one is fully correct.
    bool CheckAllMarkers();
    // Turns every ring straight to its solved offset, stopping any step, and
    // colours the markers: the solution a skip shows.
    void LaySolution();

    Turn Rotate(size_t ring, uint32_t now);
    // Ends the steps that have run their time.
    void Update(uint32_t now);
    // Radians, clockwise from straight up: the offset's angle, or on the way
    // to it while turning.
    float GetAngle(size_t ring, uint32_t now) const;
    float GetSlotAngle(int32_t slot) const { return float(slot) / float(m_itemsPerRing) * kTwoPi; }

private:
    // One deal of Build into empty slots.
    void Deal(const RandomRange& random);

    int32_t m_itemsPerRing;
    uint32_t m_stepMs;
    std::vector<Item> m_catalogue;
    std::vector<Ring> m_rings;
    std::vector<Marker> m_markers;
};

} // namespace zandor_interactive

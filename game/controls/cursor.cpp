/*
 * Draws the game's mouse pointer as an overlay: the picture of the current class, a secondary
 * picture that grows in and shrinks away beside it, and a tooltip. LoadConfiguration reads
 * families, classes and secondaries from a Lua table; their records point into sets held by
 * m_items. The static functions work on the one instance, which Create makes and
 * AttachToWindowManager puts on the screen. Draw first advances the timelines, then paints around
 * the last mouse position. While a class's one-shot animation runs, m_frozen refuses changes of
 * family, class and secondary picture.
 */
#include "game/controls/cursor.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/window_classes.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/renderer/renderer.h"
#include "core/script/lua_table.h"
#include "core/script/modal_window.h"
#include "core/script/script.h"
#include "core/script/window_manager.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kScript = "scripts/cursor.lua";
constexpr const char* kTableName = "ConfigurationCursorTable";
constexpr const char* kItemsKey = "cursor_items";
constexpr const char* kTooltipSet = "cursors_pr_tooltip";
constexpr const char* kDefaultName = "default";
constexpr const char* kShrinkAnimation = "PrimaryCursorShrink";
constexpr uint32_t kTransitionMs = 190;
// Immediate clearing puts the transition where the old picture is gone.
constexpr float kImmediateProgress = 0.99f;
// The old picture shrinks three times as fast as the new one grows.
constexpr float kShrinkSpeed = 3.0f;

Cursor* g_cursor = nullptr;
// Kept outside the object, so the setting can be made before a cursor exists and outlasts its
// deletion.
bool g_tooltipVisible = false;

// Elements 1 and 2 of the sub-table; anything that is no number reads 0.
bool ReadPair(TLuaTable& table, const char* key, TVec2& out)
{
    // A missing key leaves out untouched, so the caller's starting value stands.
    std::unique_ptr<TLuaTable> pair = table.GetTable(key);
    if (!pair)
        return false;
    out = TVec2(float(pair->GetNumberAt(1, 0.0)), float(pair->GetNumberAt(2, 0.0)));
    return true;
}

// Finds the one animation that decides about freezing. A null result means the class has nothing
// to play and is not frozen.
std::shared_ptr<Sequencer> ClassAnimationSequencer(const VisualItemSet* set)
{
    return set != nullptr ? set->GetAnimationSequencer(kAnimationFramesExtended) : nullptr;
}

// Ends the 2D drawing the cursor began, also when drawing throws.
class Scope2d
{
public:
    // Remembers whether Begin2d succeeded, because End2d may only answer a Begin2d that did.
    explicit Scope2d(TRenderer* renderer) : m_renderer(renderer), m_entered(renderer->Begin2d()) {}
    ~Scope2d()
    {
        if (m_entered)
            m_renderer->End2d();
    }
    Scope2d(const Scope2d&) = delete;
    Scope2d& operator=(const Scope2d&) = delete;

private:
    TRenderer* m_renderer;
    bool m_entered;
};

} // namespace

SecondaryCursor* CursorClass::FindSecondary(const str& name) const
{
    const auto found = secondaries.find(name);
    return found != secondaries.end() ? found->second.get() : nullptr;
}

CursorClass* CursorFamily::FindClass(const str& name) const
{
    const auto found = classes.find(name);
    return found != classes.end() ? found->second.get() : nullptr;
}

// Statics.

void Cursor::Create()
{
    // A second Create replaces the cursor instead of leaking the first.
    Destroy();
    g_cursor = new Cursor();
    g_cursor->LoadConfiguration();
}

void Cursor::Destroy()
{
    Cursor* cursor = g_cursor;
    // Cleared before the delete, so a static call that arrives during the destructor finds no
    // cursor rather than a half-destroyed one.
    g_cursor = nullptr;
    delete cursor;
}

Cursor* Cursor::GetInstance()
{
    return g_cursor;
}

void Cursor::AttachToWindowManager()
{
    TWindowManager* manager = GetWindowManager();
    if (g_cursor == nullptr || manager == nullptr)
        return;
    g_cursor->m_removed = false;
    // Removing first keeps a repeated call from entering the cursor twice.
    manager->RemoveOverlay(g_cursor);
    manager->AddOverlay(g_cursor);
}

void Cursor::RemoveFromOverlays()
{
    if (g_cursor == nullptr)
        return;
    // With m_removed set, mouse moves are ignored and nothing is drawn until the cursor is
    // attached again. Because m_mouseOutside is set as well, it then stays hidden until the first
    // mouse move.
    g_cursor->m_removed = true;
    g_cursor->m_mouseOutside = true;
    if (TWindowManager* manager = GetWindowManager()) {
        manager->RemoveOverlay(g_cursor);
        // OnMouseMove adds the cursor to whichever modal window is on top at that moment, so after
        // several windows have opened more than one may hold it. The whole stack is gone through.
        for (TWindow* window : manager->GetModalStack())
            if (TModalWindow* modal = AsModalWindow(window))
                modal->HoverRemove(g_cursor);
        manager->Invalidate();
    }
}

bool Cursor::SetCursorClass(const str& name)
{
    return g_cursor != nullptr && g_cursor->ApplyClass(name);
}

bool Cursor::SetSecondaryCursor(const str& name, bool immediate)
{
    return g_cursor != nullptr && g_cursor->ApplySecondary(name, immediate);
}

void Cursor::SetTooltipText(const str& text)
{
    if (g_cursor == nullptr || g_cursor->m_tooltipSet == nullptr)
        return;
    if (VisualItem* item = g_cursor->m_tooltipSet->GetCurrentItem())
        item->SetText(text);
}

void Cursor::SetTooltipVisible(bool visible)
{
    g_tooltipVisible = visible;
}

bool Cursor::IsTooltipVisible()
{
    return g_tooltipVisible;
}

void Cursor::RestoreSystemArrow()
{
    if (g_cursor == nullptr || !UsesSystemCursor())
        return;
    if (TPlatform* platform = TPlatform::Instance())
        platform->ApplyCursor();
}

str Cursor::GetCursorClassName()
{
    return g_cursor != nullptr && g_cursor->m_class != nullptr ? g_cursor->m_className : str();
}

str Cursor::GetSecondaryName()
{
    return g_cursor != nullptr ? g_cursor->m_secondaryName : str();
}

// The window.

Cursor::Cursor()
{
    SetName("Cursor");
}

Cursor::~Cursor()
{
    // The sequencer is shared and may outlive the cursor, so the subscription has to end before
    // the object does.
    StopWatchingClassAnimation();
    if (g_cursor == this)
        g_cursor = nullptr;
    // The class records hold plain pointers to sets owned by m_items, so they are dropped before
    // the sets.
    m_families.clear();
    m_items.reset();
}

bool Cursor::OnAttach()
{
    // Takes the size of the root window as it is at this moment; without a manager or a root the
    // size stays as it was.
    if (TWindowManager* manager = GetWindowManager())
        if (TWindow* root = manager->GetRoot())
            SetSize(root->GetWidth(), root->GetHeight());
    return true;
}

void Cursor::LoadConfiguration()
{
    // Every timeline made here, the items' animations and the transition's,
    // runs on the music clock, which goes on while the game stands.
    const ClockScope music(kMusicClock);
    m_items = std::make_unique<VisualItemManager>();

    TScript* script = GetGameScript();
    std::unique_ptr<TLuaTable> table;
    if (script != nullptr) {
        // A script that fails leaves no table behind, not an earlier run's.
        script->DoLuaString(Format("%s = nil", str(kTableName)));
        script->DoLuaString(Format("%s = dofile(\"%s\");", str(kTableName), str(kScript)));
        table = script->GetGlobalTable(kTableName);
    }
    // Also reached when there is no script at all. The lines below dereference the table, so they
    // rely on FatalError not returning.
    if (!table)
        FatalError(Format("Can not load cursor configuration from %s", str(kScript)));

    const str directory = table->GetString("cursor_items_directory", str());
    LoadVisualItemsFromTable(*m_items, *table, kItemsKey, directory, -1, true);
    // The second key is built from the first: cursor_items_texts.
    LoadVisualItemsFromTable(*m_items, *table, str(kItemsKey) + "_texts", directory, -1, true);
    LoadVisualItemAnimations(*m_items, *table, kItemsKey, false, nullptr);
    // The pointer is drawn from the first frame on, so its few pictures load
    // now rather than in the background.
    m_items->GetTextures().LoadAllNow();

    m_tooltipSet = m_items->GetSet(kTooltipSet, false);
    // Being disabled does not hide the tooltip, because DrawPictures draws its item with
    // kDrawWhenDisabled. Whether it shows depends on g_tooltipVisible.
    m_tooltipSet->SetEnabled(false);

    ReadFamilies(*table);
    m_transition = CreateBasicSequencer(kTransitionMs, true, true);

    // Choosing the family also applies the class named in m_className, so both results can be
    // looked at right after. A missing family or class is only logged, and the program goes on
    // without a pointer picture.
    SetCursorFamily(kDefaultName);
    if (m_family == nullptr)
        LogWarning("CURSOR", Format("There is no cursor family '%s': the game's cursor draws nothing",
                                    str(kDefaultName)));
    else if (m_class == nullptr)
        LogWarning("CURSOR",
                   Format("The cursor family '%s' has no class '%s': the game's cursor draws nothing",
                          str(kDefaultName), str(kDefaultName)));

    if (TPlatform* platform = TPlatform::Instance())
        platform->ShowCursor(false);
    // Must agree with the ShowCursor call above, because FollowSystemCursorFlag calls the platform
    // only when the wanted state differs from this one.
    m_systemArrowShown = false;
    if (script != nullptr)
        script->DoLuaString(Format("%s = nil", str(kTableName)));
}

void Cursor::ReadFamilies(TLuaTable& table)
{
    std::unique_ptr<TLuaTable> families = table.GetTable("cursors");
    if (!families)
        return;
    const unsigned count = families->GetLength();
    // Lua lists count from 1, so the last index is the length itself.
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = families->GetTableAt(double(i));
        if (!entry)
            FatalError("Malformed entry within cursor families table");
        ReadFamily(*entry);
    }
}

void Cursor::ReadFamily(TLuaTable& entry)
{
    const str familyName = entry.GetString("family_name", str());
    CursorFamily* family = nullptr;
    // Entries with the same family name are merged into one family. A class name that comes up
    // again in it replaces the earlier record.
    for (const std::unique_ptr<CursorFamily>& known : m_families)
        if (known->name == familyName) {
            family = known.get();
            break;
        }
    if (family == nullptr) {
        m_families.push_back(std::make_unique<CursorFamily>());
        family = m_families.back().get();
        family->name = familyName;
    }

    // The entry is both a record and a list: family_name is a named field, and the classes are its
    // numbered elements. Class entries hold their secondaries in the same way.
    const unsigned classCount = entry.GetLength();
    for (unsigned i = 1; i <= classCount; ++i) {
        std::unique_ptr<TLuaTable> classEntry = entry.GetTableAt(double(i));
        if (!classEntry)
            FatalError("Malformed entry within cursor class table.");
        const str className = classEntry->GetString("class_name", str());
        const str setName = classEntry->GetString("set_name", str());
        if (className.IsEmpty() || setName.IsEmpty())
            FatalError("Malformed entry within class table, 'class_name' or 'set_name' missing.");
        VisualItemSet* set = m_items->GetSet(setName, false);

        // The hot spot counts from the picture's top-left corner, which lies
        // half the picture's size from its centre.
        const VisualItem* first = set->GetItem(0);
        const Image* image = first != nullptr ? first->GetImage() : nullptr;
        if (image == nullptr)
            FatalError(Format("Cursor class '%s' uses the set '%s', whose first item has no image", className,
                              setName));
        // Without a hotspot the offset stays zero and the picture's centre is the hot spot. For a
        // 32 by 32 picture with hotspot 4,2 it is 4 - 16 = -12 and 2 - 16 = -14. DrawPictures
        // subtracts it, so the centre lies 12 to the right of the mouse and 14 below.
        TVec2 offset;
        TVec2 hotSpot;
        if (ReadPair(*classEntry, "hotspot", hotSpot)) {
            const TVec2 size = image->GetSize();
            offset = TVec2(hotSpot.x - 0.5f * size.x, hotSpot.y - 0.5f * size.y);
        }
        // A set that several classes share moves once, by its first class.
        if (m_movedSets.insert(setName).second)
            set->Move(offset);

        auto record = std::make_unique<CursorClass>();
        record->set = set;
        record->offset = offset;
        const unsigned secondaryCount = classEntry->GetLength();
        for (unsigned j = 1; j <= secondaryCount; ++j) {
            std::unique_ptr<TLuaTable> secondaryEntry = classEntry->GetTableAt(double(j));
            if (!secondaryEntry)
                FatalError("Malformed entry within cursor secondary table.");
            auto secondary = std::make_unique<SecondaryCursor>();
            secondary->set = m_items->GetSet(secondaryEntry->GetString("set_name", str()), false);
            // The result is ignored on purpose: a secondary without an offset keeps the one its
            // record starts with.
            ReadPair(*secondaryEntry, "offset", secondary->offset);
            record->secondaries[secondaryEntry->GetString("secondary_name", str())] = std::move(secondary);
        }
        family->classes[className] = std::move(record);
    }
}

bool Cursor::SetCursorFamily(const str& name)
{
    // Unlike ApplyClass, this does not lift the freeze of a looping animation first, so a looping
    // class refuses a change of family too.
    if (m_frozen)
        return false;
    if (m_family != nullptr && m_family->name == name)
        return true;
    for (const std::unique_ptr<CursorFamily>& family : m_families)
        if (family->name == name) {
            // The family is switched before its class is looked up. If it has no class of the
            // current name, the result is false but the new family stays, with no class chosen.
            m_family = family.get();
            return ApplyClass(m_className);
        }
    return false;
}

bool Cursor::ApplyClass(const str& name)
{
    if (m_family == nullptr)
        return false;
    // Has to come before the check: a looping animation gives way to the new class, a one-shot one
    // still refuses it.
    ReleaseLoopingFreeze();
    if (m_frozen)
        return false;
    CursorClass* found = m_family->FindClass(name);
    // A change of class drops the secondary picture at once, without the shrinking transition.
    m_secondarySet = nullptr;
    m_secondaryName = str();
    // An unknown name does not keep the old class. Everything is cleared, and with m_primarySet
    // null Draw paints nothing until a known class is applied.
    if (found == nullptr) {
        m_class = nullptr;
        m_className = str();
        m_primarySet = nullptr;
        m_hotSpotOffset = TVec2();
        return false;
    }
    m_class = found;
    m_className = name;
    m_primarySet = found->set;
    m_hotSpotOffset = found->offset;
    RestartClassAnimation();
    return true;
}

bool Cursor::ApplySecondary(const str& name, bool immediate)
{
    // The primary picture shrinks while the player holds something to pick,
    // and whatever happens next.
    if (AnimationManager* animations = GetAnimationManager()) {
        // Compared without regard to case, and done before the checks below, so the shrinking
        // follows the request even if the change is then refused.
        if (name.Compare("pick", str::kIgnoreCase) == 0)
            animations->PatternHalfAnimShow(kShrinkAnimation);
        else
            animations->PatternHalfAnimHide(kShrinkAnimation);
    }
    if (m_family == nullptr)
        return false;
    ReleaseLoopingFreeze();
    if (m_frozen)
        return false;

    const SecondaryCursor* found =
        m_class != nullptr && !name.IsEmpty() ? m_class->FindSecondary(name) : nullptr;
    // Remembered so that DrawPictures can shrink the old picture while the new one grows. Applying
    // the same name again puts one set in both roles.
    m_previousSecondarySet = m_secondarySet;
    if (found != nullptr && found->set != nullptr) {
        m_secondarySet = found->set;
        m_secondaryName = name;
        m_secondaryOffset = found->offset;
        // Starts the class's animation over, which freezes the cursor again if the class has one.
        RestartClassAnimation();
        m_transition->Restart();
        return true;
    }
    // An empty or unknown name ends here: the old picture goes away and the result is false,
    // although the clearing was done. m_secondaryOffset is left alone because the shrinking
    // picture is still drawn with it.
    m_secondarySet = nullptr;
    m_secondaryName = str();
    m_transition->Restart();
    // At 0.99 the old picture's scale is 1 - 3 * 0.99, which is below 0 and is cut to 0, so it is
    // not drawn again. About 2 of the 190 ms are left to run.
    if (immediate)
        m_transition->Seek(kImmediateProgress);
    return false;
}

void Cursor::RestartClassAnimation()
{
    // The sequencer watched so far may belong to another class, so it is let go before the current
    // set is asked for its own.
    StopWatchingClassAnimation();
    m_frozen = false;
    const std::shared_ptr<Sequencer> sequencer = ClassAnimationSequencer(m_primarySet);
    if (!sequencer)
        return;
    sequencer->Restart();
    // The freeze lasts until a one-shot animation finishes or, for a looping one, until the next
    // request for a class or secondary picture.
    m_frozen = true;
    // A one-shot animation ends the freeze when it ends; whether it then
    // stands at its end or rewinds to its start does not matter.
    if (sequencer->IsOneShot())
        WatchClassAnimation(sequencer);
}

// A looping animation is not watched for an end that could lift the freeze, so the next change
// pauses and rewinds it here. A running one-shot animation is left alone, and the caller sees
// m_frozen still set.
void Cursor::ReleaseLoopingFreeze()
{
    if (!m_frozen)
        return;
    const std::shared_ptr<Sequencer> sequencer = ClassAnimationSequencer(m_primarySet);
    if (!sequencer || sequencer->IsOneShot())
        return;
    sequencer->Pause();
    Thaw();
}

// Puts the class back to its resting look, with the timeline at 0 and the set's current index
// reset, so its next run starts from there.
void Cursor::Thaw()
{
    if (const std::shared_ptr<Sequencer> sequencer = ClassAnimationSequencer(m_primarySet))
        sequencer->Seek(0.0f);
    if (m_primarySet != nullptr)
        m_primarySet->ResetCurrentIndex();
    m_frozen = false;
}

void Cursor::WatchClassAnimation(const std::shared_ptr<Sequencer>& sequencer)
{
    // Keeps the sequencer itself and not just the fact of watching, because m_primarySet may point
    // to another set by the time the subscription must end.
    m_watched = sequencer;
    Subscribe(
        new ParametricHandler<Cursor, std::shared_ptr<Sequencer>>(this, &Cursor::OnClassAnimationFinished),
        sequencer->Finished);
}

void Cursor::StopWatchingClassAnimation()
{
    if (!m_watched)
        return;
    // No pointer to the first handler is kept; a second one with the same object and method names
    // the subscription to remove.
    Unsubscribe(
        new ParametricHandler<Cursor, std::shared_ptr<Sequencer>>(this, &Cursor::OnClassAnimationFinished),
        m_watched->Finished);
    m_watched.reset();
}

void Cursor::OnClassAnimationFinished(std::shared_ptr<Sequencer> sequencer)
{
    // An end reported by a sequencer that is no longer watched must not thaw the class that is
    // current now.
    if (sequencer != m_watched)
        return;
    StopWatchingClassAnimation();
    // The class stays: the finished animation leads back to nothing else.
    if (m_frozen)
        Thaw();
}

void Cursor::FollowSystemCursorFlag()
{
    const bool wanted = UsesSystemCursor();
    // Runs with every frame, so the platform is called only when the flag has changed.
    if (wanted == m_systemArrowShown)
        return;
    m_systemArrowShown = wanted;
    TPlatform* platform = TPlatform::Instance();
    if (platform == nullptr)
        return;
    platform->ShowCursor(wanted);
    if (wanted)
        platform->ApplyCursor();
}

bool Cursor::OnTaskAnimate()
{
    FollowSystemCursorFlag();
    // The primary set's animations are applied only while its class is frozen; after Thaw the
    // picture rests.
    if (m_frozen && m_primarySet != nullptr)
        m_primarySet->ApplyAnimations();
    if (m_items)
        m_items->Update();
    if (m_transition)
        m_transition->Update();
    return true;
}

void Cursor::Draw()
{
    // Comes before the checks, so the timelines, the end of a freeze and the system arrow keep
    // going while the pointer is off the screen or outside the window.
    OnTaskAnimate();
    if (m_removed || m_mouseOutside || m_primarySet == nullptr)
        return;
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr)
        return;
    m_primarySet->Update();
    const Scope2d drawing(renderer);
    DrawPictures();
}

void Cursor::DrawPictures()
{
    // The hot spot offset is taken off once here, and the primary picture, the secondary one and
    // the tooltip are all placed from the result.
    const TVec2 anchor = m_mouse - m_hotSpotOffset;
    // With the system's arrow in use only the primary picture is left out; the secondary one and
    // the tooltip still follow the mouse.
    if (!UsesSystemCursor())
        m_primarySet->GetCurrentImage()->DrawAtScaled(anchor + m_primarySet->GetAnimatedOffset(), 1.0f, 1.0f);

    const TVec2 base = anchor + m_secondaryOffset;
    // Both the old and the new picture are drawn at the same base, so during a change the old one
    // shrinks at the new one's offset. A scale of 0 or less skips the set altogether.
    auto drawSecondary = [&base](VisualItemSet* set, float scale) {
        if (set == nullptr || scale <= 0.0f)
            return;
        set->Update();
        set->GetCurrentImage()->DrawAtScaled(base, scale, 1.0f);
    };
    if (m_transition && m_transition->IsRunning()) {
        // At progress 0.2 the old picture has scale 1 - 3 * 0.2 = 0.4 and the new one 0.2. From
        // one third on, about 63 of the 190 ms, the old one is gone. It is drawn first, so the new
        // one lies on top.
        const float t = float(m_transition->GetProgress());
        drawSecondary(m_previousSecondarySet, std::max(0.0f, 1.0f - kShrinkSpeed * t));
        drawSecondary(m_secondarySet, t);
    } else {
        drawSecondary(m_secondarySet, 1.0f);
    }

    if (g_tooltipVisible && m_tooltipSet != nullptr) {
        // The position is set before Update and drawing, so the tooltip stands at this frame's
        // anchor.
        m_tooltipSet->SetPosition(anchor);
        m_tooltipSet->Update();
        if (VisualItem* item = m_tooltipSet->GetCurrentItem())
            item->Draw(0xFFFFFFFFu, true, VisualItem::kDrawWhenDisabled | VisualItem::kDrawWhenInvisible);
    }
}

bool Cursor::OnMouseMove(const TPoint& point)
{
    if (m_removed)
        return false;
    // The counterpart of the HoverRemove calls in OnMouseLeave and RemoveFromOverlays. It is
    // repeated with each move because another modal window may have come to the top since.
    if (TWindowManager* manager = GetWindowManager())
        if (TModalWindow* modal = AsModalWindow(manager->GetTopModal()))
            modal->HoverAdd(this);
    m_mouse = TVec2(float(point.x), float(point.y));
    m_mouseOutside = false;
    return false;
}

bool Cursor::OnMouseLeave()
{
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr)
        return false;
    if (TModalWindow* modal = AsModalWindow(manager->GetTopModal()))
        modal->HoverRemove(this);
    // Hides the pointer until the next OnMouseMove; the Invalidate below asks for the redraw that
    // takes it off the screen.
    m_mouseOutside = true;
    // The game window hears of it too: the pointer left the game.
    for (TWindow* window : manager->GetModalStack())
        if (TWindow* game = FindChildWindow(window, "GameWindow")) {
            // Only the first match is told: the loop ends with the first modal window that has a
            // GameWindow.
            game->OnMouseLeave();
            break;
        }
    manager->Invalidate();
    return false;
}

TPoint Cursor::GetPoint() const
{
    // The cast cuts towards zero. Positions set by OnMouseMove come from whole pixels, so nothing
    // is lost for them.
    return TPoint(int(m_mouse.x), int(m_mouse.y));
}

TVec2 Cursor::GetPosition() const
{
    return m_mouse;
}

} // namespace zandor_interactive

/*
 * Runs an act's map, where one location is current and leads into the current episode. LoadConfig
 * subscribes to the activity stack's events and fills the lookup tables from the script: scene to
 * animation and region to animation. The current location is found by taking the episode's
 * entering scene to its animation, and from there to the region that shares this animation.
 * Activate stores that animation name for the later hiding of highlights, while presses and
 * hovering look it up afresh. A region press, an arrow press and the Lua call all end in the
 * episode's SwitchToFirstScene.
 */
#include "game/surfaces/act_hub_surface.h"

#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/item_button_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/episode.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/lua_functions.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kLocationClick = "LocationClick";
const char* const kLocationPointer = "hub_act1_pr_locationpointer";
const char* const kArrowSuffix = "_ef_picture";
const char* const kArrowPicture = "assets/gui/character_arrows/images/character_arrows_pr_%s%s%s.png";
const char* const kMenuButton = "menu";
// Regions take hover and clicks, and are hit while disabled and not
// selectable: they are hit areas, never drawn.
constexpr uint32_t kRegionActivity = ActivityStack::kHover | ActivityStack::kClick;
constexpr uint32_t kRegionHitFlags = VisualItem::kHitWhenDisabled | VisualItem::kHitWhenNotSelectable;
constexpr uint32_t kArrowFadeSteps = 100;
// The arrow stands this far from the region's centre, toward the middle of
// the screen.
constexpr int kArrowOffsetX = 76;
constexpr int kArrowOffsetY = 70;
constexpr float kMiddleX = 512.0f;
constexpr float kMiddleY = 360.0f;
const TVec2 kPointerOffset(170.0f, -10.0f);

// "LocationClick" is the newest hub's.
LuaFunctionBinding g_locationClick(kLocationClick);

Episode* CurrentEpisode()
{
    // The count is checked first because GetCurrentEpisode hands out a reference, which needs an
    // episode to exist. Callers get null both without a flow and with an empty one.
    GameFlowManager* flow = GetGameFlowManager();
    return flow != nullptr && flow->GetEpisodeCount() != 0 ? &flow->GetCurrentEpisode() : nullptr;
}

// Works on the current episode directly and uses the hub only as proof that the binding still has
// an owner. A script that kept the function after its hub was destroyed therefore calls it without
// effect. The 0 tells Lua that no results are returned.
int LocationClickThunk(lua_State* L)
{
    // Whatever location is current.
    if (g_locationClick.GetOwner(L) != nullptr) {
        if (Episode* episode = CurrentEpisode())
            episode->SwitchToFirstScene();
    }
    return 0;
}

void ShowHalfAnimation(const str& name)
{
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimShow(name);
}

void HideHalfAnimation(const str& name)
{
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimHide(name);
}

// Null when the set has no first item or that item has no picture, so callers need a single check.
Image* FirstPicture(const VisualItemSet& set)
{
    VisualItem* item = set.GetItem(0);
    return item != nullptr ? item->GetImage() : nullptr;
}

} // namespace

ActHubSurface::ActHubSurface(const str& root) : ParalaxSurface(root)
{
    SetInputEverywhere(true);
}

ActHubSurface::~ActHubSurface()
{
    UnsubscribeLocations();
    // A newer hub's binding stays.
    g_locationClick.Release(m_binding);
}

bool ActHubSurface::IsOfKind(int kind) const
{
    return kind == kKind || GameplaySurface::IsOfKind(kind);
}

void ActHubSurface::LoadConfig()
{
    ParalaxSurface::LoadConfig();
    VisualItemManager& items = *GetItemManager();
    items.DisableRegionSets();
    // Dropping earlier subscriptions first keeps a second LoadConfig from leaving two handlers on
    // each event, which would enter the episode twice for one press.
    UnsubscribeLocations();
    ActivityStack& activity = *GetActivityStack();
    Subscribe(new ParametricHandler<ActHubSurface, VisualItemSet*>(this, &ActHubSurface::OnLocationPressed),
              activity.PressEvent);
    Subscribe(new ParametricHandler<ActHubSurface, VisualItemSet*>(this, &ActHubSurface::OnLocationEntered),
              activity.EnterEvent);
    Subscribe(new ParametricHandler<ActHubSurface, VisualItemSet*>(this, &ActHubSurface::OnLocationLeft),
              activity.LeaveEvent);
    m_subscribed = true;
    ReadLocations();
    m_locationPointer = items.GetSet(kLocationPointer, true);
    m_characterArrow = items.GetSet(GetName() + kArrowSuffix, true);
    if (m_characterArrow != nullptr) {
        // Hit while hidden, so the press that shows it is not lost.
        m_characterArrow->SetEnabled(false);
        m_characterArrow->SetSelectable(true);
    }
    // The number returned is kept so that the destructor can release exactly this binding and not
    // one made later by another hub.
    m_binding = g_locationClick.Bind(this, &LocationClickThunk);
}

void ActHubSurface::ReadLocations()
{
    std::unique_ptr<TLuaTable> surface = LoadConfigScript(*this, "basic_surface");
    std::unique_ptr<TLuaTable> config = surface ? surface->GetTable("config") : nullptr;
    if (!config)
        return;
    VisualItemManager& items = *GetItemManager();
    ActivityRecord region;
    region.activityType = kRegionActivity;
    region.hitFlags = kRegionHitFlags;
    // Lua arrays start at 1, so the loop runs from 1 to count inclusive. An element that is not a
    // table is passed over and the rest are still read.
    const unsigned count = config->GetLength();
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = config->GetTableAt(i);
        if (!entry)
            continue;
        const str animation = entry->GetString("animation_name", str());
        const str mouseRegion = entry->GetString("mouse_region", str());
        // emplace leaves an existing key alone, which is how the first listing wins, here for
        // regions and below for scenes. If "dig" is listed under "loc_dig" and later under
        // "loc_harbour", it stays with "loc_dig".
        m_regionLocations.emplace(mouseRegion, animation);
        GetActivityStack()->PushActivity(region, items.GetSet(mouseRegion, true));
        if (std::unique_ptr<TLuaTable> scenes = entry->GetTable("scenes")) {
            const unsigned sceneCount = scenes->GetLength();
            for (unsigned j = 1; j <= sceneCount; ++j) {
                m_sceneLocations.emplace(scenes->GetStringAt(j, str()), animation);
                // The animation is added per scene, so a location with no scenes never enters this
                // set and is neither rewound nor hidden with the others.
                m_locationAnimations.insert(animation);
            }
        }
    }
}

void ActHubSurface::UnsubscribeLocations()
{
    // Both LoadConfig and the destructor come through here, and the flag turns the call into
    // nothing when no subscription is held.
    if (!m_subscribed)
        return;
    ActivityStack& activity = *GetActivityStack();
    // Each handler built here has to name the same object and method as the one subscribed in
    // LoadConfig; an event added there needs its counterpart here.
    Unsubscribe(new ParametricHandler<ActHubSurface, VisualItemSet*>(this, &ActHubSurface::OnLocationPressed),
                activity.PressEvent);
    Unsubscribe(new ParametricHandler<ActHubSurface, VisualItemSet*>(this, &ActHubSurface::OnLocationEntered),
                activity.EnterEvent);
    Unsubscribe(new ParametricHandler<ActHubSurface, VisualItemSet*>(this, &ActHubSurface::OnLocationLeft),
                activity.LeaveEvent);
    m_subscribed = false;
}

void ActHubSurface::Activate()
{
    ParalaxSurface::Activate();
    std::shared_ptr<HudInterface> hud = RequireHud();
    // A HUD without a button container gets this empty one, so the lookup of the menu button fails
    // in the same way as in a container that lacks it, instead of dereferencing null.
    static const ItemButtonContainer kNoButtons;
    const ItemButtonContainer* buttons = hud->GetHudButtons();
    (buttons != nullptr ? *buttons : kNoButtons).GetButton(kMenuButton, true)->SetVisibility(true);
    hud->RefreshJournalPickers();
    hud->ClearActHubFlag();
    // HideLocationHighlights spares this stored name, so it has to be set before the mouse can
    // leave a region. It is empty when no location lists the scene, and then every highlight is
    // hidden.
    m_currentLocation = GetCurrentLocationAnimation();
    ShowHalfAnimation(m_currentLocation);
    if (m_characterArrow != nullptr)
        ShowCharacterArrow();
}

void ActHubSurface::ResetStart()
{
    ParalaxSurface::ResetStart();
    if (AnimationManager* animations = GetAnimationManager()) {
        for (const str& name : m_locationAnimations) {
            std::shared_ptr<KeyedAnimation> animation = animations->GetAnimation(name, true);
            // A missing animation costs one warning and the loop goes on, so the remaining
            // locations are still rewound.
            if (!animation) {
                LogWarning("ANIMATION",
                           Format("Can not reset location animation '%s' of act_hub '%s' because it "
                                  "does not exist",
                                  name, GetRoot()));
                continue;
            }
            animation->GetSequencer()->Seek(0.0f);
            animation->Update(true);
        }
    }
    if (m_locationPointer == nullptr)
        return;
    // With a picture at (600, 300) and no picture offset, the pointer goes to (770, 290). Without
    // a current region, or when the region has no picture, the pointer keeps its previous
    // position.
    VisualItemSet* region = GetCurrentRegionSet();
    Image* picture = region != nullptr ? FirstPicture(*region) : nullptr;
    if (picture != nullptr)
        m_locationPointer->SetPosition(picture->GetPosition() + picture->GetOffset() + kPointerOffset);
}

void ActHubSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (handled)
        return;
    ParalaxSurface::OnMouseDown(point, handled);
    // The arrow is not among the regions pushed onto the activity stack by ReadLocations, so its
    // press raises no location event and has to be tested by hand.
    if (m_characterArrow != nullptr && m_characterArrow->HitTest(point, 0)) {
        EnterEpisode();
        m_characterArrow->FadeOut(kArrowFadeSteps);
    }
}

void ActHubSurface::OnMouseLeave()
{
    ParalaxSurface::OnMouseLeave();
    HideLocationHighlights();
}

// The output is written only on success. Callers start with an empty string, so a failed lookup
// leaves them with "".
bool ActHubSurface::FindSceneLocation(const str& scene, str& animation) const
{
    const auto found = m_sceneLocations.find(scene);
    if (found == m_sceneLocations.end())
        return false;
    animation = found->second;
    return true;
}

void ActHubSurface::LogMissingScene(const str& scene) const
{
    LogError("SURFACE",
             Format("Can not find scene '%s' which is required in act_hub '%s'", scene, GetRoot()));
}

str ActHubSurface::GetCurrentLocationAnimation() const
{
    Episode* episode = CurrentEpisode();
    const str scene = episode != nullptr ? episode->GetEnteringScene() : str();
    str animation;
    if (!FindSceneLocation(scene, animation))
        LogMissingScene(scene);
    return animation;
}

// Searches backwards from animation to region, so when two regions share an animation the first in
// map order is taken. Unlike GetCurrentLocationAnimation, it writes no error line when the scene
// is unlisted.
VisualItemSet* ActHubSurface::GetCurrentRegionSet() const
{
    Episode* episode = CurrentEpisode();
    str animation;
    if (episode == nullptr || !FindSceneLocation(episode->GetEnteringScene(), animation))
        return nullptr;
    for (const auto& [region, regionAnimation] : m_regionLocations) {
        if (regionAnimation == animation)
            return GetItemManager()->GetSet(region, true);
    }
    return nullptr;
}

bool ActHubSurface::IsCurrentLocation(VisualItemSet* set) const
{
    if (set == nullptr)
        return false;
    // A set that is not a location's region is turned away before the current location is looked
    // up, so it cannot cause the missing-scene error line.
    const auto found = m_regionLocations.find(set->GetName());
    if (found == m_regionLocations.end())
        return false;
    // Without a current location no region is current, not even one whose
    // animation is unnamed.
    const str current = GetCurrentLocationAnimation();
    return !current.IsEmpty() && found->second == current;
}

void ActHubSurface::HideLocationHighlights()
{
    for (const str& name : m_locationAnimations) {
        if (name != m_currentLocation)
            HideHalfAnimation(name);
    }
}

// Looks the location up afresh instead of using the name stored by Activate, so it follows an
// episode that has changed since. Only the disappearing status works from the stored name.
void ActHubSurface::ShowCurrentLocation(int status)
{
    if (status == kDisappearing) {
        HideLocationHighlights();
        return;
    }
    const str current = GetCurrentLocationAnimation();
    for (const str& name : m_locationAnimations) {
        if (name != current)
            HideHalfAnimation(name);
    }
    ShowHalfAnimation(current);
}

void ActHubSurface::ShowCharacterArrow()
{
    Episode* episode = CurrentEpisode();
    const str scene = episode != nullptr ? episode->GetEnteringScene() : str();
    str animation;
    if (!FindSceneLocation(scene, animation)) {
        LogMissingScene(scene);
        return;
    }
    // This is null whenever there is no episode, so the return below also guards the use of
    // episode further down, even if a location lists an empty scene name.
    VisualItemSet* region = GetCurrentRegionSet();
    if (region == nullptr || m_characterArrow == nullptr)
        return;
    const TVec2 centre = region->GetCenter();
    // The offset starts out for a region in the upper left and is mirrored per axis. A centre at
    // (600, 300) is right of 512 and above 360, giving "up", "right" and an arrow at (524, 370). A
    // centre at (512, 500) gives "down", "left" and (588, 430), because exactly 512 still counts
    // as left.
    TVec2 offset{float(kArrowOffsetX), float(kArrowOffsetY)};
    const char* vertical = "up";
    const char* horizontal = "left";
    if (centre.x > kMiddleX) {
        horizontal = "right";
        offset.x = -offset.x;
    }
    if (centre.y > kMiddleY) {
        vertical = "down";
        offset.y = -offset.y;
    }
    // A picture that does not load draws nothing; the arrow still takes
    // clicks where it stands.
    if (VisualItem* item = m_characterArrow->GetItem(0))
        item->SetImage(
            LoadArrowPicture(Format(kArrowPicture, episode->GetCharacterName(), vertical, horizontal)));
    m_characterArrow->SetPosition(centre + offset);
    // Undoes the disabling done in LoadConfig, so the arrow becomes enabled only once it has a
    // place to stand.
    m_characterArrow->SetEnabled(true);
    m_characterArrow->FadeIn(kArrowFadeSteps);
}

// Virtual so that a subclass can note the file name or supply a picture without loading one.
Image* ActHubSurface::LoadArrowPicture(const str& file)
{
    return new Image(file, str());
}

void ActHubSurface::OnLocationPressed(VisualItemSet* set)
{
    if (!IsCurrentLocation(set))
        return;
    EnterEpisode();
    if (m_characterArrow != nullptr)
        m_characterArrow->FadeOut(kArrowFadeSteps);
}

void ActHubSurface::OnLocationEntered(VisualItemSet* set)
{
    if (IsCurrentLocation(set))
        ShowHalfAnimation(GetCurrentLocationAnimation());
}

// Which region was left does not matter: everything but the stored current location is hidden, so
// the current glow survives the mouse moving off it.
void ActHubSurface::OnLocationLeft(VisualItemSet*)
{
    HideLocationHighlights();
}

void ActHubSurface::EnterEpisode()
{
    if (Episode* episode = CurrentEpisode())
        episode->SwitchToFirstScene();
}

} // namespace zandor_interactive

/*
 * Shows the player profiles as rows of a check button and a name, lets the player switch to or
 * delete one, and slides the window into place from above. Presses on the rows arrive in
 * OnMessage, while the dialog's script calls the window through four Lua bindings that find the
 * window bound at the time. Changes made here end in UpdateView, which reads the profile manager
 * again and has LayOut fit the window to the rows. PostChildrenInit must have run before the timer
 * ticks, since it sets the home position and start time that OnTimer slides by.
 */
#include "game/dialogs/profiles_window.h"

#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/lua_functions.h"
#include "game/core/profile_manager.h"
#include "game/core/session.h"

#include "core/platform/format.h"
#include "core/script/button_interface.h"
#include "core/script/message.h"
#include "core/script/window_manager.h"
#include "core/widgets/text_window.h"

#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

// The limit that OnNew tests: with 9 profiles it answers 0, with 10 it answers 1.
constexpr int kMaxProfiles = 10;
// The background's bottom strip lies this far below the last row's check;
// the window ends 120 pixels below that.
constexpr int kBottomBelowRow = 40;
constexpr int kHeightBelowBottom = 120;

LuaFunctionBinding g_new("ProfilesDialogNew");
LuaFunctionBinding g_delete("ProfilesDialogDelete");
LuaFunctionBinding g_updateView("ProfilesDialogUpdateView");
LuaFunctionBinding g_remember("ProfilesDialogDeleteRememberYesNo");

// Without a bound window the script gets 0, the same answer as when there is room for a new
// profile.
int NewThunk(lua_State* L)
{
    auto* window = static_cast<ProfilesWindow*>(g_new.GetOwner(L));
    lua_pushnumber(L, window != nullptr ? window->OnNew() : 0);
    return 1;
}

int DeleteThunk(lua_State* L)
{
    auto* window = static_cast<ProfilesWindow*>(g_delete.GetOwner(L));
    lua_pushnumber(L, window != nullptr ? window->OnDelete() : 0);
    return 1;
}

int UpdateViewThunk(lua_State* L)
{
    if (auto* window = static_cast<ProfilesWindow*>(g_updateView.GetOwner(L)))
        window->UpdateView();
    return 0;
}

// Takes the player's answer from the script as a number, where anything but 0 means yes. OnDelete
// reads it later, so the script has to call this first.
int RememberThunk(lua_State* L)
{
    if (auto* window = static_cast<ProfilesWindow*>(g_remember.GetOwner(L)))
        window->SetDeleteConfirmed(lua_dispatch::Read<int>(L, 1) != 0);
    return 0;
}

// The two arrays go together by index, and m_bindings follows the same order. A new binding needs
// an entry in both and a higher count in the constructor and destructor loops.
LuaFunctionBinding* const kBindings[] = {&g_new, &g_delete, &g_updateView, &g_remember};
const lua_CFunction kThunks[] = {&NewThunk, &DeleteThunk, &UpdateViewThunk, &RememberThunk};

void SetVisibleFlag(TWindow& window, bool visible)
{
    const uint32_t flags = window.GetFlags();
    window.SetFlags(visible ? flags | TWindow::kVisible : flags & ~uint32_t(TWindow::kVisible));
}

// Shared edges count as touching: a strip that starts at 100 touches an area that ends at 100.
bool Touches(const TRect& a, const TRect& b)
{
    return a.left <= b.right && a.top <= b.bottom && b.left <= a.right && b.top <= a.bottom;
}

// Where a window of that size stands centred on the screen's length; a
// window larger than the screen starts left of (above) it.
int Centre(int screen, int size)
{
    return (screen - size) / 2;
}

} // namespace

TWindow* ProfilesWindow::Create()
{
    return new ProfilesWindow();
}

TClassId ProfilesWindow::GetClassId()
{
    // The address of the class's own Create function serves as its id, as no other class has the
    // same one.
    return reinterpret_cast<TClassId>(&ProfilesWindow::Create);
}

ProfilesWindow::ProfilesWindow()
{
    for (int i = 0; i < 4; ++i)
        m_bindings[i] = kBindings[i]->Bind(this, kThunks[i]);
    if (Session* session = GetSession())
        Subscribe(new SimpleHandler<ProfilesWindow>(this, &ProfilesWindow::Close), session->ExitEvent);
}

ProfilesWindow::~ProfilesWindow()
{
    for (int i = 0; i < 4; ++i)
        kBindings[i]->Release(m_bindings[i]);
    if (Session* session = GetSession())
        Unsubscribe(new SimpleHandler<ProfilesWindow>(this, &ProfilesWindow::Close), session->ExitEvent);
}

const char* ProfilesWindow::GetClassName() const
{
    return "ProfilesWindow";
}

bool ProfilesWindow::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool ProfilesWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void ProfilesWindow::PostChildrenInit(const TWindowStyle& style)
{
    const ClockScope music(kMusicClock);
    TWindow::PostChildrenInit(style);
    // Comes before the home position is read, because LayOut resizes and centres the window.
    UpdateView();
    m_homeLeft = GetRect().left;
    m_homeTop = GetRect().top;
    // Parks the window away from its home until the first timer tick places it at the top of the
    // slide.
    SetPosition(m_homeLeft + kParkOffset, m_homeTop + kParkOffset);
    m_startTime = GetCurrentGameClock()->GetTime();
    SetTimer(10, 1);
}

bool ProfilesWindow::OnTimer()
{
    // The start time was taken on the music clock, so the elapsed time has to be measured on it
    // too.
    const ClockScope music(kMusicClock);
    const uint32_t elapsed = GetCurrentGameClock()->GetTime() - m_startTime;
    if (elapsed < kSlideMilliseconds) {
        const float perMillisecond = 1.0f / float(kSlideMilliseconds);
        // Runs evenly from -kSlideHeight at the start to 0 at the end; halfway through, the window
        // is half of kSlideHeight above its home.
        const int offset = int(-float(kSlideHeight) * (1.0f - float(elapsed) * perMillisecond));
        SetPosition(m_homeLeft, m_homeTop + offset);
        m_moving = true;
    } else {
        // Sets the final place once. Later ticks leave the window alone, so a new centring by
        // LayOut after the slide stands.
        if (m_moving || m_placementPending) {
            SetPosition(m_homeLeft, m_homeTop);
            m_moving = false;
            m_placementPending = false;
        }
        m_startTime = 0;
    }
    return true;
}

bool ProfilesWindow::OnMessage(TMessage* message)
{
    if (message == nullptr || message->GetType() != TMessage::kButtonPress)
        return false;
    // The row number in the button's name is also the index of the profile to switch to.
    for (int row = 0; row < kRows; ++row) {
        if (message->GetName() != Format("check_%d", row))
            continue;
        if (ProfileManager* profiles = GetProfileManager())
            profiles->SwitchToUser(row);
        UpdateView();
        return true;
    }
    return false;
}

void ProfilesWindow::Close()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->PopModalUntil(kModalName);
}

int ProfilesWindow::OnNew()
{
    ProfileManager* profiles = GetProfileManager();
    return profiles != nullptr && profiles->GetUserCount() >= kMaxProfiles ? 1 : 0;
}

// Answers 1 when the deletion is refused: no manager, a single profile left or no valid current
// one. It answers 0 both after a deletion and when the player has not confirmed, so 0 does not
// prove that a profile is gone.
int ProfilesWindow::OnDelete()
{
    if (!m_deleteConfirmed)
        return 0;
    ProfileManager* profiles = GetProfileManager();
    if (profiles == nullptr)
        return 1;
    const int count = profiles->GetUserCount();
    const int current = profiles->GetCurrentUser();
    // Without a current profile there is nothing to delete.
    if (count <= 1 || current < 0 || current >= count)
        return 1;
    profiles->DeleteUser(current);
    UpdateView();
    return 0;
}

void ProfilesWindow::UpdateView()
{
    ProfileManager* profiles = GetProfileManager();
    // The names first: a hold on the list met while they are read leaves
    // fewer players, and another current one.
    const std::vector<str> names = profiles != nullptr ? profiles->GetProfileNames() : std::vector<str>();
    const int current = profiles != nullptr ? profiles->GetCurrentUser() : -1;
    const int count = int(names.size());
    int visibleRows = 0;
    for (int row = 0; row < kRows; ++row) {
        TButtonInterface* check = AsButton(FindChild(Format("check_%d", row)));
        TWindow* label = FindChild(Format("label_%d", row));
        if (check == nullptr || label == nullptr || !label->IsKindOf(TText::GetClassId()))
            continue;
        // A row past the list shows nothing: the name of a player deleted
        // a moment ago would show its tops above the list's bottom.
        SetVisibleFlag(*check, row < count);
        SetVisibleFlag(*label, row < count);
        if (row >= count) {
            check->SetChecked(false);
            continue;
        }
        static_cast<TText*>(label)->SetLabel(names[size_t(row)]);
        check->SetChecked(row == current);
        // Ends as the number of the last filled row plus one, so LayOut can find that row's check
        // button.
        visibleRows = row + 1;
    }
    LayOut(visibleRows);
}

// With no visible row the size and the strips stay as they are, and the window is just centred.
void ProfilesWindow::LayOut(int visibleRows)
{
    TWindow* bottom = FindChild("background_bottom");
    TWindow* last = visibleRows > 0 ? FindChild(Format("check_%d", visibleRows - 1)) : nullptr;
    if (last != nullptr) {
        TWindow* newButton = FindChild("button_new");
        // Measured before the bottom strip moves, so that the buttons keep their distance from it.
        const int gap =
            newButton != nullptr && bottom != nullptr ? newButton->GetRect().top - bottom->GetRect().top : 0;
        // With the last check at 200, the bottom strip goes to 240 and the window becomes 360
        // high.
        const int y = last->GetRect().top + kBottomBelowRow;
        const TRect own = GetAbsoluteRect();
        const TRect lastRect = last->GetAbsoluteRect();
        const TRect clip(own.left, own.top, lastRect.right, lastRect.bottom);
        bool inside = true;
        for (int i = 1;; ++i) {
            TWindow* strip = FindChild(Format("background_middle_%d", i));
            if (strip == nullptr)
                break;
            // Shown before its own position is tested, so the first strip past the last row still
            // shows and those after it are hidden. The numbering must have no gap, as the loop
            // ends at the first missing name.
            SetVisibleFlag(*strip, inside);
            if (inside)
                inside = Touches(strip->GetAbsoluteRect(), clip);
        }
        if (bottom != nullptr)
            bottom->SetPosition(bottom->GetRect().left, y);
        for (const char* name : {"button_new", "button_delete", "button_ok"})
            if (TWindow* button = FindChild(name))
                button->SetPosition(button->GetRect().left, y + gap);
        SetSize(GetWidth(), y + kHeightBelowBottom);
    }
    // Must follow SetSize, because the centre depends on the new height.
    SetPosition(Centre(kScreenWidth, GetWidth()), Centre(kScreenHeight, GetHeight()));
}

} // namespace zandor_interactive

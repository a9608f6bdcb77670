/*
 * Keeps one table of window class names and creator functions and looks windows up through it.
 * Libraries add their entries first; a later call passes the whole table to the window manager.
 * The search in a window tree turns a class name into its creator's address and compares that with
 * what each window's IsKindOf accepts, so it finds nothing for a name that is not in the table.
 */
#include "game/core/window_classes.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"
#include "core/script/window_spider.h"

#include <algorithm>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

// The order in which the window manager learns the game's own classes.
const char* const kGameClassOrder[] = {"BasicWindow",    "GameWindow",  "AnimatedWindow", "ReallyExitWindow",
                                       "ProfilesWindow", "PauseWindow", "CheatWindow",    "WrapperWindow"};

std::vector<std::pair<str, TWindowCreator>>& Classes()
{
    // Built on first use, so a registration made while static objects are still being constructed
    // finds a ready table.
    static std::vector<std::pair<str, TWindowCreator>> classes;
    return classes;
}

// Depth first, the window before its children.
class ChildWindowFinder : public TWindowSpider
{
public:
    explicit ChildWindowFinder(TClassId id) : m_id(id) {}

    bool Visit(TWindow* window) override
    {
        if (window->IsKindOf(m_id)) {
            m_found = window;
            return false;
        }
        // A hit further down is read from m_found, not from RunSpider's result, so every level
        // above it returns false too.
        window->RunSpider(*this, false);
        return m_found == nullptr;
    }

    TWindow* Found() const { return m_found; }

private:
    TClassId m_id;
    TWindow* m_found = nullptr;
};

} // namespace

void RegisterGameWindowClass(const str& name, TWindowCreator creator)
{
    if (FindGameWindowClass(name) != nullptr)
        FatalError(Format("Window class %s is registered twice", name));
    Classes().emplace_back(name, creator);
}

TWindowCreator FindGameWindowClass(const str& name)
{
    for (const auto& entry : Classes())
        if (entry.first == name)
            return entry.second;
    return nullptr;
}

void RegisterGameWindowClassesWithWindowManager()
{
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr)
        return;
    // Names without a registered creator are skipped. With X, GameWindow and BasicWindow
    // registered in that order, the manager learns BasicWindow, GameWindow, X.
    for (const char* name : kGameClassOrder)
        if (TWindowCreator creator = FindGameWindowClass(name))
            manager->RegisterWindowClass(name, creator);
    for (const auto& entry : Classes()) {
        const bool own = std::any_of(std::begin(kGameClassOrder), std::end(kGameClassOrder),
                                     [&](const char* name) { return entry.first == name; });
        if (!own)
            manager->RegisterWindowClass(entry.first, entry.second);
    }
}

TWindow* FindChildWindow(TWindow* root, const str& className)
{
    const TWindowCreator creator = FindGameWindowClass(className);
    if (root == nullptr || creator == nullptr)
        return nullptr;
    // The same cast of the creator's address as in the classes' GetClassId, so the two match only
    // if the class was registered with that very Create function.
    const TClassId id = reinterpret_cast<TClassId>(creator);
    if (root->IsKindOf(id))
        return root;
    ChildWindowFinder finder(id);
    root->RunSpider(finder, false);
    return finder.Found();
}

void ClearGameWindowClasses()
{
    // Names can be registered again after this without the fatal error.
    Classes().clear();
}

} // namespace zandor_interactive

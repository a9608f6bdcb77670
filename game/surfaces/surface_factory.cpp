/*
 * Turns the content's Lua files into surface objects. Constructing a factory reads the name list
 * into a map; loading a name then looks up its root folder, runs the description there in a new
 * script and hands its Load table to a creator found in the type registry. Linked surfaces recurse
 * through the same creation step, without the name, slot and flags that the outer surface gets.
 * Types must be registered before a surface of theirs is built, but not before the factory is
 * made. The current factory sits in a static slot, from which a catalogue reads its names.
 */
#include "game/surfaces/surface_factory.h"

#include "game/surfaces/basic_surface.h"
#include "game/surfaces/transition_factory.h"

#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/session.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kSurfaceListFile = "scripts/surfaces.lua";
constexpr const char* kLogCategory = "SURFACES";

// A static inside a function is built on the first call, so the map exists however early a library
// registers its types.
std::map<str, SurfaceCreator>& SurfaceTypes()
{
    static std::map<str, SurfaceCreator> types;
    return types;
}

// An empty pointer here means there is no factory, and GetSurfaceFactory then answers null.
std::unique_ptr<SurfaceFactory>& FactorySlot()
{
    static std::unique_ptr<SurfaceFactory> factory;
    return factory;
}

// Content numbers are whole numbers by truncation toward zero; values past
// the 32-bit range saturate rather than wrap.
int ReadWhole(TLuaTable& table, const char* key, int defaultValue)
{
    // Truncation drops the fraction on both sides of zero: 3.9 gives 3 and -3.9 gives -3.
    const double value = std::trunc(table.GetNumber(key, defaultValue));
    // The negated comparison also catches NaN, which compares false with everything and so gives
    // the lowest int. Without it the cast below would be undefined for such a value.
    if (!(value > double(std::numeric_limits<int>::lowest())))
        return std::numeric_limits<int>::lowest();
    if (!(value < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(value);
}

// The factory's names for the game flow's checks.
class FactoryCatalogue : public SurfaceCatalogue
{
public:
    // Looks the factory up on every call, so one catalogue object serves whichever factory is
    // current and answers an empty list when there is none. The names come in the map's key order,
    // not in the order of the list file.
    std::vector<str> GetSurfaceNames() const override
    {
        std::vector<str> names;
        if (SurfaceFactory* factory = GetSurfaceFactory())
            for (const auto& entry : factory->GetDefinitions())
                names.push_back(entry.first);
        return names;
    }
};

} // namespace

void RegisterSurfaceType(const str& typeName, SurfaceCreator creator)
{
    if (typeName.IsEmpty() || !creator)
        FatalError(Format("Surface type '%s' needs a name and a creator", typeName));
    // emplace leaves an existing entry alone, so a refused second registration does not replace
    // the first creator.
    if (!SurfaceTypes().emplace(typeName, std::move(creator)).second)
        FatalError(Format("Surface type %s is registered twice", typeName));
}

bool IsSurfaceTypeRegistered(const str& typeName)
{
    return SurfaceTypes().count(typeName) != 0;
}

void UnregisterSurfaceType(const str& typeName)
{
    SurfaceTypes().erase(typeName);
}

void ClearSurfaceTypes()
{
    SurfaceTypes().clear();
}

SurfaceFactory::SurfaceFactory()
{
    LoadDefinitions();
}

void SurfaceFactory::LoadDefinitions()
{
    // The tables read below belong to this script, so it is declared first and destroyed last.
    TScript script;
    if (!script.RunScript(kSurfaceListFile)) {
        LogError(kLogCategory, Format("%s does not run", str(kSurfaceListFile)));
        FatalError("Can not load file with surface definitions scripts/surfaces.lua");
    }
    std::unique_ptr<TLuaTable> surfaces = script.GetGlobalTable("Surfaces");
    if (!surfaces)
        FatalError(Format("%s leaves no Surfaces table", str(kSurfaceListFile)));
    // Lua arrays start at 1, so the loop runs from 1 up to and including the length.
    const int count = int(surfaces->GetLength());
    for (int i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = surfaces->GetTableAt(i);
        SurfaceDefinition definition;
        // An entry that gives no table leaves both fields empty and so ends at the name check
        // below.
        if (entry) {
            definition.name = entry->GetString("name", str());
            definition.root = entry->GetString("root", str());
        }
        if (definition.name.IsEmpty())
            FatalError("Name of surface can not be empty");
        if (definition.root.IsEmpty())
            FatalError("Configuration script to surface can not be empty");
        // Assignment through the key lets a later entry win: a with x/, then a with y/, leaves one
        // entry whose root is y/.
        m_definitions[definition.name] = definition;
    }
}

bool SurfaceFactory::HasSurface(const str& name) const
{
    return m_definitions.count(name) != 0;
}

str SurfaceFactory::GetDescriptionPath(const str& name) const
{
    const auto found = m_definitions.find(name);
    if (found == m_definitions.end())
        FatalError(Format("Can not locate %s in scripts/surfaces.lua", name));
    // No separator is added, so the root must bring its own slash: "scene/" gives
    // "scene/surface_info.lua".
    return Format("%ssurface_info.lua", found->second.root);
}

str SurfaceFactory::GetSurfaceDirectory(const str& name) const
{
    const str path = GetDescriptionPath(name);
    const std::string text = path.c_str();
    // The cut is made on the finished path, not on the root: "a/b/" gives "a/b", while "a/b"
    // without its last slash makes "a/bsurface_info.lua" and gives "a".
    const std::string::size_type slash = text.rfind('/');
    if (slash == std::string::npos)
        FatalError(Format("Can not find slash configuration path of surface %s, %s", name, path));
    return str(text.substr(0, slash).c_str());
}

// The caller owns the script because the returned table needs it; callers declare the script
// before the table so that the table goes first.
std::unique_ptr<TLuaTable> SurfaceFactory::RunDescription(const str& name, TScript& script)
{
    const str path = GetDescriptionPath(name);
    if (!script.RunScript(path)) {
        LogError(kLogCategory, Format("The description of surface %s does not run", name));
        FatalError(Format("Can not load file with surface definition %s", path));
    }
    std::unique_ptr<TLuaTable> info = script.GetGlobalTable("SurfaceInfo");
    if (!info)
        FatalError(Format("%s leaves no SurfaceInfo table", path));
    // Checked here so that ReadSurfaceType can use the Load table without a test of its own.
    if (!info->GetTable("Load"))
        FatalError(Format("%s has no Load table", path));
    return info;
}

std::shared_ptr<BasicSurface> SurfaceFactory::LoadSurface(const str& name)
{
    // A state of its own: descriptions see none of the game's globals, and
    // what one leaves behind cannot leak into the next.
    TScript script;
    std::unique_ptr<TLuaTable> info = RunDescription(name, script);
    return CreateFromDescription(name, *info);
}

int SurfaceFactory::ReadContainerType(const str& name)
{
    TScript script;
    std::unique_ptr<TLuaTable> info = RunDescription(name, script);
    // A slot that is missing or truncates to 0 comes back as 0; the fatal check for it is in
    // CreateFromDescription.
    return ReadWhole(*info, "ContainerSurfaceType", 0);
}

str SurfaceFactory::ReadSurfaceType(const str& name, str* root)
{
    TScript script;
    std::unique_ptr<TLuaTable> load = RunDescription(name, script)->GetTable("Load");
    if (root != nullptr)
        *root = load->GetString("SurfaceRoot", str());
    return load->GetString("SurfaceType", str());
}

std::shared_ptr<BasicSurface> SurfaceFactory::CreateFromDescription(const str& name, TLuaTable& info)
{
    const int containerType = ReadWhole(info, "ContainerSurfaceType", 0);
    const bool paused = info.GetBool("Paused", false);
    const bool visible = info.GetBool("Visible", true);
    // Zero stands for a missing slot, so 0.5, which truncates to 0, is refused too. The check
    // comes before any creator runs.
    if (containerType == 0)
        FatalError("Please specify \"ContainerSurfaceType\"");
    // Callers may pass a table that did not come through RunDescription, so Load is checked again.
    std::unique_ptr<TLuaTable> load = info.GetTable("Load");
    if (!load)
        FatalError(Format("The description of surface %s has no Load table", name));
    std::shared_ptr<BasicSurface> surface = CreateFromLoadTable(*load);
    surface->SetPaused(paused);
    surface->SetVisibleStatus(visible ? ElementVisibility::kShown : ElementVisibility::kHidden);
    surface->SetContainerType(containerType);
    // Creators receive only the root folder, so the listed name has to be set afterwards.
    surface->SetName(name);
    return surface;
}

std::shared_ptr<BasicSurface> SurfaceFactory::CreateFromLoadTable(TLuaTable& load)
{
    const str typeName = load.GetString("SurfaceType", str());
    if (typeName.IsEmpty())
        FatalError("Every surface with load_type flag set as \"create\" must define SurfaceType");
    std::shared_ptr<BasicSurface> surface = CreateSurface(typeName, load.GetString("SurfaceRoot", str()));

    // Each number is truncated before the sums, as the content expects.
    const int left = ReadWhole(load, "TopLeftX", 0);
    const int top = ReadWhole(load, "TopLeftY", 0);
    const int width = ReadWhole(load, "Width", 1024);
    const int height = ReadWhole(load, "Height", 768);
    // The rectangle takes edges, not sizes: TopLeftX 10.9 and Width 100.7 become 10 and 100, so
    // the right edge is 110, where adding first would give 111.
    surface->SetRect(TRect(left, top, left + width, top + height));

    // An empty name keeps what the surface's constructor chose.
    const str appear = load.GetString("AppearTransition", str());
    const str disappear = load.GetString("DisappearTransition", str());
    // The flag passed with a transition picks which one is set: false the normal one, true the
    // alternative.
    if (appear.IsNotEmpty())
        surface->SetAppearTransition(CreateTransition(appear), false);
    if (disappear.IsNotEmpty())
        surface->SetDisappearTransition(CreateTransition(disappear), false);
    const str altAppear = load.GetString("AltAppearTransition", str());
    const str altDisappear = load.GetString("AltDisappearTransition", str());
    if (altAppear.IsNotEmpty())
        surface->SetAppearTransition(CreateTransition(altAppear), true);
    if (altDisappear.IsNotEmpty())
        surface->SetDisappearTransition(CreateTransition(altDisappear), true);

    // Linked surfaces get only what their own creation table gives.
    if (std::unique_ptr<TLuaTable> under = load.GetTable("UnderSurface"))
        surface->SetUnderSurface(CreateFromLoadTable(*under));
    // The linked table may hold links of its own, which the recursion builds as well. An empty
    // table still counts as a link and fails for want of a SurfaceType.
    if (std::unique_ptr<TLuaTable> over = load.GetTable("OverSurface"))
        surface->SetOverSurface(CreateFromLoadTable(*over));

    // Read from this surface's own table, so a linked surface does not inherit its parent's
    // setting; the same holds for the clock.
    surface->SetPervasive(load.GetBool("Pervasive", false));
    surface->SetClockId(ReadWhole(load, "Clock", 2));
    return surface;
}

std::shared_ptr<BasicSurface> SurfaceFactory::CreateSurface(const str& typeName, const str& root)
{
    const auto found = SurfaceTypes().find(typeName);
    if (found == SurfaceTypes().end())
        FatalError(Format("Unknown surface type %s", typeName));
    std::shared_ptr<BasicSurface> surface = found->second(root);
    // A creator that answers null is reported just like an unregistered type, so callers can use
    // the result without a null check.
    if (!surface)
        FatalError(Format("Unknown surface type %s", typeName));
    return surface;
}

int SurfaceFactory::LoadSurfaceList(TLuaTable& list, const str& substitute,
                                    const std::function<void(const std::shared_ptr<BasicSurface>&)>& add)
{
    std::shared_ptr<BasicSurface> replacement;
    if (substitute.IsNotEmpty()) {
        replacement = LoadSurface(substitute);
        // Set as soon as the substitute has loaded, even if no listed surface turns out to share
        // its slot.
        if (Session* session = GetSession())
            session->SetCheatMode(true);
    }
    if (std::unique_ptr<TLuaTable> names = list.GetTable("Surfaces")) {
        const int count = int(names->GetLength());
        for (int i = 1; i <= count; ++i) {
            // The listed surface is built even when it is about to be replaced, since its slot is
            // compared next; a fault in its description is therefore still fatal.
            std::shared_ptr<BasicSurface> surface = LoadSurface(names->GetStringAt(i, str()));
            // The same replacement object is handed over for every listed surface of its slot.
            if (replacement && replacement->GetContainerType() == surface->GetContainerType())
                surface = replacement;
            if (add)
                add(surface);
        }
    }
    return ReadWhole(list, "ActiveSurface", 0);
}

void CreateSurfaceFactory()
{
    // The old factory goes before the new one reads its list, so the two do not exist side by
    // side.
    FactorySlot().reset();
    FactorySlot() = std::make_unique<SurfaceFactory>();
    // Static because the catalogue is registered by address and must outlive this call.
    static FactoryCatalogue catalogue;
    SetSurfaceCatalogue(&catalogue);
}

void DestroySurfaceFactory()
{
    // The catalogue is withdrawn before the factory it reads from is destroyed.
    SetSurfaceCatalogue(nullptr);
    FactorySlot().reset();
}

SurfaceFactory* GetSurfaceFactory()
{
    return FactorySlot().get();
}

} // namespace zandor_interactive

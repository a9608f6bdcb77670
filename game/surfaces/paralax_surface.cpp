#include "game/surfaces/paralax_surface.h"

#include "game/surfaces/paralax_layer_vector.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/scene_logic_interface.h"

#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kScriptName = "paralax_surface";
const char* const kMapsKey = "paralax_maps";
constexpr unsigned kBackgroundLayers = 2;
constexpr unsigned kForegroundLayers = 4;

using NameHandler = ParametricHandler<ParalaxSurface, str>;
using SetHandler = ParametricHandler<ParalaxSurface, VisualItemSet*>;

} // namespace

ParalaxSurface::ParalaxSurface(const str& root) : GameplaySurface(root)
{
}

ParalaxSurface::~ParalaxSurface()
{
    ReleaseArea();
    ReleaseLayers();
}

bool ParalaxSurface::IsOfKind(int kind) const
{
    return kind == kKind || GameplaySurface::IsOfKind(kind);
}

void ParalaxSurface::LoadConfig()
{
    GameplaySurface::LoadConfig();
    std::unique_ptr<TLuaTable> script = LoadConfigScript(*this, kScriptName);
    LoadLayers(script ? script->GetTable(kMapsKey) : nullptr);
    ReleaseArea();
    // An item of the surface's name that is not a parallax area has no
    // event and is left alone: every scene has a plain area of its name.
    m_areaSetEvent = GetSceneLogicInterface().GetParalaxAreaSetEvent(GetName());
    if (m_areaSetEvent != nullptr)
        Subscribe(new SetHandler(this, &ParalaxSurface::OnAreaSet), *m_areaSetEvent);
}

void ParalaxSurface::LoadLayers(std::unique_ptr<TLuaTable> maps)
{
    ReleaseLayers();
    if (!maps)
        return;
    const unsigned vertical = unsigned(maps->GetInteger("vertical_movement", 0));
    auto layers = std::make_unique<ParalaxLayerVector>(vertical);
    layers->LoadLayers(maps->GetTable("background_layers").release(), *GetItemManager(), kBackgroundLayers);
    layers->LoadLayers(maps->GetTable("foreground_layers").release(), *GetItemManager(), kForegroundLayers);
    if (layers->empty())
        return;
    m_layers = std::move(layers);
    Subscribe(new NameHandler(this, &ParalaxSurface::OnLayerWrapped), m_layers->LayerWrapped);
    Subscribe(new SetHandler(this, &ParalaxSurface::OnLayerUnderPointer), m_layers->LayerUnderPointer);
}

void ParalaxSurface::Update()
{
    GameplaySurface::Update();
    if (m_layers)
        m_layers->Update(false, m_pendingClick);
    // A press is for the frame it came in: one that no picture took is not
    // kept for a layer that drifts there later.
    m_pendingClick.x = -1;
}

void ParalaxSurface::SetLayerTarget()
{
    if (m_layers)
        m_layers->Reset();
}

void ParalaxSurface::OnLayerWrapped(str layer)
{
    if (HasAreaItem())
        GetSceneLogicInterface().OnParalaxLayerWrapped(GetName(), layer);
}

void ParalaxSurface::OnLayerUnderPointer(VisualItemSet* set)
{
    // Only the topmost picture at the point takes the press: a moving one
    // covered there by another set is not clicked. A layer whose box holds
    // the point but whose picture is not the one there (a clear corner over
    // another layer's picture) leaves the press to the layers after it.
    if (GetItemManager()->GetSetAt(m_pendingClick, 0) != set)
        return;
    if (HasAreaItem())
        GetSceneLogicInterface().ClickParalaxArea(GetName(), set);
    m_pendingClick.x = -1;
}

void ParalaxSurface::OnAreaSet(VisualItemSet* set)
{
    if (set != nullptr && m_layers)
        m_layers->ResetLayer(set->GetName());
}

void ParalaxSurface::ReleaseLayers()
{
    if (!m_layers)
        return;
    Unsubscribe(new NameHandler(this, &ParalaxSurface::OnLayerWrapped), m_layers->LayerWrapped);
    Unsubscribe(new SetHandler(this, &ParalaxSurface::OnLayerUnderPointer), m_layers->LayerUnderPointer);
    m_layers.reset();
}

void ParalaxSurface::ReleaseArea()
{
    if (m_areaSetEvent == nullptr)
        return;
    // The area goes with its scene logic; only one that still stands holds
    // the handler.
    SceneLogicInterface& logic = GetSceneLogicInterface();
    if (logic.Exists() && logic.GetParalaxAreaSetEvent(GetName()) == m_areaSetEvent)
        Unsubscribe(new SetHandler(this, &ParalaxSurface::OnAreaSet), *m_areaSetEvent);
    m_areaSetEvent = nullptr;
}

} // namespace zandor_interactive

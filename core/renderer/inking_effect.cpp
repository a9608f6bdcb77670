/*
 * Draws a mesh's ink outline in place of the mesh itself. Apply sets the effect's material and
 * ambient colour to the ink and adjusts the device; Draw then turns the mesh into 2D triangles,
 * through the installed builder or else TSilhouette, and submits them under a pixel projection.
 * The builder is one static shared by all inking effects, while colour and width belong to each
 * effect and travel through WriteParts and ReadMessage.
 */
#include "core/renderer/inking_effect.h"

#include "core/renderer/draw_cache.h"
#include "core/renderer/effect.pb.h"
#include "core/renderer/effect_messages.h"
#include "core/renderer/render_device.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_state.h"
#include "core/renderer/silhouette.h"

namespace QL50 {

namespace {

TInkingEffect::TOutlineBuilder& OutlineBuilder()
{
    // Constructed at the first call, so a builder can be installed even during static
    // initialisation.
    static TInkingEffect::TOutlineBuilder builder;
    return builder;
}

} // namespace

TInkingEffect::TInkingEffect()
{
    SetDefaults3d();
}

void TInkingEffect::SetOutlineBuilder(TOutlineBuilder builder)
{
    OutlineBuilder() = std::move(builder);
}

TClassId TInkingEffect::GetClassId()
{
    // The function's own address serves as the id: distinct for this class, but only meaningful
    // within one run, so it must not be stored.
    return reinterpret_cast<TClassId>(&TInkingEffect::GetClassId);
}

const char* TInkingEffect::GetClassName() const
{
    return "TInkingEffect";
}

bool TInkingEffect::IsKindOf(TClassId id) const
{
    return id == GetClassId() || T3dEffect::IsKindOf(id);
}

bool TInkingEffect::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

std::shared_ptr<TEffect> TInkingEffect::Clone() const
{
    // Plain new because the copy constructor is protected, which std::make_shared could not reach.
    return std::shared_ptr<TEffect>(new TInkingEffect(*this));
}

bool TInkingEffect::Apply(TRenderDevice& device, TRenderer& renderer)
{
    TDeviceMaterial ink;
    ink.diffuse = ink.ambient = ink.specular = ink.emissive = m_inkColor;
    ink.power = 0.0f;
    // These setters act on the effect itself, so they come before the base's Apply, and a material
    // set on it earlier is replaced each time.
    SetMaterial(ink);
    SetAmbient(m_inkColor);
    SetUseOwnAmbient(true);
    T3dEffect::Apply(device, renderer);
    // Set after the base's Apply so that nothing it does to the device can override them.
    device.SetShadeMode(kShadeFlat);
    device.SetCullMode(kCullNone);
    return false;
}

void TInkingEffect::Draw(TRenderer& renderer, int, TVertexArray& vertices, const uint16_t* indices,
                         unsigned indexCount)
{
    // Lives at function scope because outline points into it until the draw is done.
    std::vector<T2dVertex> built;
    T2dVertex* outline = nullptr;
    unsigned count = 0;
    if (const TOutlineBuilder& builder = OutlineBuilder()) {
        builder(m_inkWidth, m_inkColor, renderer, vertices, indices, indexCount, built);
        outline = built.data();
        count = unsigned(built.size());
    } else if (vertices.GetKind() == kMeshVertex && vertices.GetCount() > 0) {
        // Only lit meshes carry the normals the silhouette needs.
        TSilhouette silhouette(m_inkWidth, m_inkColor, renderer);
        // The shared output lives until the next build, past the flush below.
        outline = const_cast<T2dVertex*>(silhouette.Build(static_cast<const TVertex*>(vertices.GetData()),
                                                          unsigned(vertices.GetCount()), indices, indexCount,
                                                          &count));
    }
    // The count is tested too, since data() of an empty vector need not be null.
    if (!outline || count == 0)
        return;

    // Copies taken after the outline is built, as building it reads the mesh's transforms from the
    // renderer, and before the setters below replace them.
    TMat4 world = renderer.GetWorldMatrix();
    TMat4 view = renderer.GetViewMatrix();
    TMat4 projection = renderer.GetProjectionMatrix();
    TRect viewport = renderer.GetViewport();
    TMat4 overViewport;
    // For a viewport of 800 x 600 the bounds are 0, 800, 600, 0: the height comes before the zero,
    // so y grows downwards from the top edge.
    overViewport.SetOrtho(0.0f, float(viewport.Width()), float(viewport.Height()), 0.0f, 0.0f, 1.0f);
    renderer.SetWorldMatrix(TMat4());
    renderer.SetViewMatrix(TMat4());
    renderer.SetProjectionMatrix(overViewport);

    TVertexArray array = TVertexArray::From2dVertices(outline, int(count));
    renderer.GetState().drawCache->Add(kTriangleList, array);

    // Through the front end's setters, which submit the outline before the
    // transforms change back.
    renderer.SetWorldMatrix(world);
    renderer.SetViewMatrix(view);
    renderer.SetProjectionMatrix(projection);
}

void TInkingEffect::WriteParts(QlProtoBuf::Effect& message) const
{
    T3dEffect::WriteParts(message);
    QlProtoBuf::InkingEffect& part = *message.mutable_inking();
    part.set_ink_width(m_inkWidth);
    WriteColorMessage(m_inkColor, *part.mutable_ink_color());
}

void TInkingEffect::ReadMessage(const str& modelPath, const QlProtoBuf::Effect& message)
{
    T3dEffect::ReadMessage(modelPath, message);
    // With no inking part in the message, protobuf hands back its default instance, so width and
    // colour come from there and not from the member initialisers.
    const QlProtoBuf::InkingEffect& part = message.inking();
    m_inkWidth = part.ink_width();
    m_inkColor = ReadColorMessage(part.ink_color());
}

} // namespace QL50

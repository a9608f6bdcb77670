/*
 * Draws one model inside a window, turning it and playing an animation. SetModel records the names
 * and asks for the container files; Resolve looks the objects up once both files have left the
 * not-loaded state, and both Draw and GetModel call it. The first Draw with a model measures its
 * bind pose, and later frames reuse that centre and radius to place the camera. SetModel resets
 * all of this, so the next frame starts over.
 */
#include "core/widgets/model_view.h"

#include "core/models/container_file.h"
#include "core/models/mesh.h"
#include "core/models/model.h"
#include "core/models/skeletal_animation.h"
#include "core/models/skeleton.h"
#include "core/models/skin_mesh.h"
#include "core/platform/clock.h"
#include "core/platform/timer.h"
#include "core/renderer/light.h"
#include "core/renderer/renderer.h"
#include "core/script/modal_window.h"
#include "core/script/window_style.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace QL50 {

namespace {

// The full angle, 45 degrees; Draw uses half of it to find the camera distance.
constexpr float kFieldOfView = float(M_PI / 4.0);

// "models/walker.k3d<walker>" gives the file and the object's own name.
void SplitObjectName(const str& name, str& file, str& object)
{
    const std::string text(name.c_str());
    const size_t open = text.find('<');
    if (open == std::string::npos) {
        file = name;
        object = str();
        return;
    }
    std::string inner = text.substr(open + 1);
    // The closing bracket is optional: "a.k3d<m" and "a.k3d<m>" both give the object "m".
    if (!inner.empty() && inner.back() == '>') {
        inner.pop_back();
    }
    file = str(text.substr(0, open).c_str());
    object = str(inner.c_str());
}

bool IsZero(const TMat4& m)
{
    for (const TVec4& row : m.row) {
        if (row != TVec4()) {
            return false;
        }
    }
    return true;
}

// The renderer's row-vector form of a turn about the vertical.
TMat4 TurnAboutY(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // At 90 degrees the point (1, 0, 0) goes to (0, 0, -1), which is towards the viewer.
    return TMat4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

TMat4 Move(const TVec3& by)
{
    TMat4 m;
    // With row vectors the translation sits in the fourth row; the other rows stay as the
    // identity.
    m.row[3] = TVec4(by, 1.0f);
    return m;
}

} // namespace

TWindow* TModelView::Create()
{
    return new TModelView();
}

TClassId TModelView::GetClassId()
{
    return reinterpret_cast<TClassId>(&TModelView::Create);
}

TModelView::TModelView() = default;
TModelView::~TModelView() = default;

const char* TModelView::GetClassName() const
{
    return "TModelView";
}

bool TModelView::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool TModelView::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TModelView::Init(const TWindowStyle& style)
{
    m_turn = float(style.GetNumber("turn", 30.0));
    // Leaving an option out selects the walker or its walk, so a script that wants neither must
    // pass an empty string.
    SetModel(style.GetString("model", str("models/walker.k3d<walker>")),
             style.GetString("animation", str("models/walker.k3d<walk>")));
    TWindow::Init(style);
}

// Nothing is looked up here. Clearing m_resolved and m_framed makes Resolve search again and Draw
// measure the new model; without that the view would keep the old result and framing.
void TModelView::SetModel(const str& model, const str& animation)
{
    m_modelName = model;
    m_animationName = animation;
    m_model.reset();
    m_animation.reset();
    m_state.reset();
    m_resolved = false;
    m_framed = false;
    str file, object;
    SplitObjectName(model, file, object);
    m_modelFile = file.IsEmpty() ? nullptr : LoadContainerFile(file, false);
    SplitObjectName(animation, file, object);
    m_animationFile = file.IsEmpty() ? nullptr : LoadContainerFile(file, false);
}

void TModelView::Resolve()
{
    if (m_resolved) {
        return;
    }
    // Asking a container for its lists before it has loaded would wait for
    // the load.
    auto ready = [](const std::shared_ptr<TContainerFile>& file) {
        // An empty name leaves a null file, which has nothing to wait for. Any state other than
        // kNotLoaded counts as ready.
        return !file || file->GetLoadState() != TAsset::kNotLoaded;
    };
    // The two files are awaited together, so a model that is ready stays hidden until the
    // animation's file is ready too.
    if (!ready(m_modelFile) || !ready(m_animationFile)) {
        return;
    }
    // Set before the searches, so a name that is not found is not searched for again each frame;
    // only SetModel clears it.
    m_resolved = true;
    str file, object;
    SplitObjectName(m_modelName, file, object);
    if (m_modelFile) {
        m_model = m_modelFile->FindModel(object);
    }
    SplitObjectName(m_animationName, file, object);
    if (m_animationFile) {
        m_animation = m_animationFile->FindAnimation(object);
    }
    if (m_animation) {
        // The animation gets the same modal clock that Now reads for the turn. Without a modal
        // parent it gets a null clock.
        TModalWindow* modal = GetModalParent();
        m_state = std::make_shared<TClockAnimationState>(m_animation, 1.0f,
                                                         modal != nullptr ? modal->GetClock() : nullptr);
    }
}

std::shared_ptr<TModel> TModelView::GetModel()
{
    // Resolving here lets a caller poll for the model without drawing a frame.
    Resolve();
    return m_model;
}

double TModelView::Now() const
{
    TModalWindow* modal = GetModalParent();
    std::shared_ptr<TClock> clock = modal != nullptr ? modal->GetClock() : nullptr;
    // Both sources count milliseconds.
    return double(clock ? clock->GetTime() : PlatformTimer()) / 1000.0;
}

// Needs a resolved model. The bounding box of all vertices gives the centre, and half its diagonal
// the radius: corners (0, 0, 0) and (1, 1, 0) give the centre (0.5, 0.5, 0) and a radius of about
// 0.71.
void TModelView::FrameBindPose()
{
    m_framed = true;
    TVec3 low(FLT_MAX, FLT_MAX, FLT_MAX);
    TVec3 high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    TModel::TMeshDataList& entries = m_model->GetMeshes();
    for (auto it = entries.Begin(); it != entries.End(); ++it) {
        std::shared_ptr<TMesh> mesh = it->mesh;
        if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh)) {
            // A skinned mesh is measured by its base mesh, so the framing does not depend on the
            // pose being played.
            mesh = skin->GetBaseMesh();
        }
        const TVertex* vertices = mesh ? mesh->GetVertices() : nullptr;
        const TLitVertex* lit = mesh ? mesh->GetLitVertices() : nullptr;
        const unsigned count = mesh ? mesh->GetVertexCount() : 0;
        for (unsigned i = 0; i < count; ++i) {
            const TVec3 p = vertices ? TVec3(vertices[i].x, vertices[i].y, vertices[i].z)
                                     : TVec3(lit[i].x, lit[i].y, lit[i].z);
            low = TVec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = TVec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    }
    // Without a single vertex the bounds keep their starting values, low above high; a unit sphere
    // at the origin stands in.
    if (low.x > high.x) {
        m_centre = TVec3();
        m_radius = 1.0f;
        return;
    }
    m_centre = (low + high) * 0.5f;
    // A model whose points all coincide has no extent, and a zero radius would put the camera on
    // its target and collapse the depth range.
    m_radius = std::max((high - low).Length() * 0.5f, 1e-3f);
}

void TModelView::Draw()
{
    Resolve();
    TRenderer* renderer = TRenderer::GetInstance();
    if (!m_model || renderer == nullptr || GetWidth() <= 0 || GetHeight() <= 0) {
        return;
    }
    if (!m_framed) {
        FrameBindPose();
    }
    // When this fails, no 3D pass was opened, so End3d must not be called.
    if (!renderer->Begin3d()) {
        return;
    }
    // Depth left by earlier drawing must not hide parts of this model.
    renderer->ClearZBuffer(1.0f);

    // The bind pose's bounding sphere fills the field of view, seen from the
    // front (the viewer looks along +z).
    const float aspect = float(GetWidth()) / float(GetHeight());
    // A sphere touches the edges of the view at radius / sin(half angle): radius 1 gives about
    // 2.61. In a window narrower than it is tall the width is the tighter limit, so 100 by 200
    // pixels doubles that to about 5.23.
    const float distance = m_radius / std::sin(kFieldOfView * 0.5f) * (aspect < 1.0f ? 1.0f / aspect : 1.0f);
    TMat4 view;
    view.SetLookAt(m_centre - TVec3(0.0f, 0.0f, distance), m_centre, TVec3(0.0f, 1.0f, 0.0f));
    TMat4 projection;
    // The sphere's far side lies at distance plus one radius, so the far plane leaves one more
    // radius to spare.
    projection.SetPerspectiveFov(kFieldOfView, aspect, distance * 0.05f, distance + m_radius * 2.0f);
    renderer->SetViewMatrix(view);
    renderer->SetProjectionMatrix(projection);

    // The model's own transform first (bone layout, so transposed; a file
    // without one holds zeros), then the turn about the vertical through
    // the bind pose's centre.
    TMat4 transform = m_model->GetTransform();
    if (IsZero(transform)) {
        transform = TMat4();
    }
    // The product is formed in double because the clock value can grow large, and a float would
    // make the turn jerky. At 90 degrees a second, 2 seconds give 180 degrees, or pi.
    const float angle = float(double(m_turn) * Now() * M_PI / 180.0);
    const TVec3 axis(m_centre.x, 0.0f, m_centre.z);
    // Row vectors apply the factors from left to right: the model's transform, the shift of the
    // axis to the origin, the turn, and the shift back.
    const TMat4 world = transform.Transpose() * Move(-axis) * TurnAboutY(angle) * Move(axis);

    // The light list belongs to the renderer and is shared, so it is kept here and put back after
    // drawing.
    const std::vector<TLight> sceneLights = renderer->GetSceneLights();
    TLight light;
    light.type = TLight::kDirectional;
    light.diffuse = TColor(1.0f, 1.0f, 1.0f, 1.0f);
    light.direction = TVec3(0.0f, -1.0f, 1.0f);
    light.direction.Normalize();
    renderer->SetSceneLights({light});

    TAnimationStateLinkList states;
    if (m_state) {
        states.PushBack(m_state);
    }
    m_model->Draw(m_model->GetMeshes(), states, world);
    // Flushing before the old lights return keeps any queued drawing under this view's own light.
    renderer->Flush();
    renderer->SetSceneLights(sceneLights);
    renderer->End3d();
}

TModelView* AsModelView(TWindow* window)
{
    return window != nullptr && window->IsKindOf(TModelView::GetClassId()) ? static_cast<TModelView*>(window)
                                                                           : nullptr;
}

} // namespace QL50

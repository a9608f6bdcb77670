/*
 * Converts meshes between protobuf messages and the form the renderer draws. CreateMeshFromMessage
 * validates a message, copies its vertices into a new array and hands that to a TMeshImpl, which
 * owns it from then on; the result is registered under its contained name. WriteToMessage goes the
 * other way. A TMeshImpl holds one of two vertex layouts, and whether m_vertices is null decides
 * which one is drawn or written. Plain vertices get their missing normals in the constructor,
 * before the first draw.
 */
#include "core/models/mesh.h"

#include "core/assets/asset_manager.h"
#include "core/models/mesh.pb.h"
#include "core/models/message_values.h"
#include "core/models/vec.pb.h"
#include "core/platform/log.h"
#include "core/renderer/material.pb.h"
#include "core/renderer/renderer.h"

#include <cmath>

namespace QL50 {

TMesh::TMesh(const str& name) : TSceneObject(name)
{
}

// The address of this function serves as the class id, so ids are compared as pointers and need no
// table of numbers.
TClassId TMesh::GetClassId()
{
    return reinterpret_cast<TClassId>(&TMesh::GetClassId);
}

const char* TMesh::GetClassName() const
{
    return "TMesh";
}

// A mesh also counts as whatever its delegate is. The base GetDelegate returns null, so without an
// override the answer comes from the class chain alone.
bool TMesh::IsKindOf(TClassId id) const
{
    if (id == GetClassId() || TSceneObject::IsKindOf(id)) {
        return true;
    }
    std::shared_ptr<TAsset> delegate = GetDelegate();
    return delegate && delegate->IsKindOf(id);
}

// Same test without the delegate: this is about the object itself.
bool TMesh::IsClass(TClassId id) const
{
    return id == GetClassId() || TSceneObject::IsKindOf(id);
}

void TMesh::WriteToMessage(QlProtoBuf::Mesh*) const
{
}

TMeshImpl::TMeshImpl(const str& name, TVertex* vertices, unsigned count, const std::vector<uint16_t>& indices,
                     int primitiveType)
    : TMesh(name), m_primitiveType(primitiveType), m_vertices(vertices), m_indices(indices),
      m_vertexCount(count)
{
    // Works in place on the caller's array, which must hold count vertices.
    GenerateMissingNormals(m_vertexCount, m_vertices, m_indices, m_primitiveType);
}

TMeshImpl::TMeshImpl(const str& name, TLitVertex* vertices, unsigned count,
                     const std::vector<uint16_t>& indices, int primitiveType)
    : TMesh(name), m_primitiveType(primitiveType), m_litVertices(vertices), m_indices(indices),
      m_vertexCount(count)
{
}

TMeshImpl::~TMeshImpl()
{
    // At least one of the two is null, and delete[] on null does nothing. The arrays must come
    // from new[], as they do in CreateMeshFromMessage.
    delete[] m_vertices;
    delete[] m_litVertices;
}

void TMeshImpl::Draw()
{
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer || m_indices.empty()) {
        return;
    }
    TVertexArray array = m_vertices ? TVertexArray::FromVertices(m_vertices, int(m_vertexCount))
                                    : TVertexArray::FromLitVertices(m_litVertices, int(m_vertexCount));
    renderer->DrawIndexedVertices(m_primitiveType, array, m_indices.data(), unsigned(m_indices.size()));
}

// Vertices and indices are appended, so the message should arrive without them; older entries
// would stay in front and shift what the indices name.
void TMeshImpl::WriteToMessage(QlProtoBuf::Mesh* message) const
{
    message->set_name(GetName().c_str());
    message->set_primitive_type(QlProtoBuf::Mesh::PrimitiveType(PrimitiveTypeToMessage(m_primitiveType)));
    for (uint16_t index : m_indices) {
        message->add_indices(index);
    }
    for (unsigned i = 0; i < m_vertexCount; ++i) {
        if (m_vertices) {
            VertexToMessage(m_vertices[i], *message->add_vertices());
        } else {
            LitVertexToMessage(m_litVertices[i], *message->add_vertices());
        }
    }
    message->set_vertex_type(m_vertices ? QlProtoBuf::POSITION_NORMAL_TEXCOORD
                                        : QlProtoBuf::POSITION_COLOR_TEXCOORD);
}

// 2 lands in the default together with unknown values. An unknown 7 thus becomes a fan and is
// written back as 2.
int PrimitiveTypeFromMessage(int messageValue)
{
    switch (messageValue) {
    case 6:
        return kPointList;
    case 4:
        return kLineList;
    case 5:
        return kLineStrip;
    case 1:
        return kTriangleList;
    case 3:
        return kTriangleStrip;
    default:
        return kTriangleFan;
    }
}

int PrimitiveTypeToMessage(int primitiveType)
{
    switch (primitiveType) {
    case kPointList:
        return 6;
    case kLineList:
        return 4;
    case kLineStrip:
        return 5;
    case kTriangleList:
        return 1;
    case kTriangleStrip:
        return 3;
    default:
        return 2;
    }
}

// Parts the message lacks are read from protobuf's default instances, so no presence check is
// needed.
void VertexFromMessage(const QlProtoBuf::Vertex& message, TVertex& out)
{
    TVec3 position, normal;
    TVec2 uv;
    Vec3FromMessage(message.position(), position);
    Vec3FromMessage(message.normal(), normal);
    Vec2FromMessage(message.tex_coord(), uv);
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
    out.nx = normal.x;
    out.ny = normal.y;
    out.nz = normal.z;
    out.u = uv.x;
    out.v = uv.y;
}

// A normal in the message is ignored, and the colour is copied as one 32-bit value.
void LitVertexFromMessage(const QlProtoBuf::Vertex& message, TLitVertex& out)
{
    TVec3 position;
    TVec2 uv;
    Vec3FromMessage(message.position(), position);
    Vec2FromMessage(message.tex_coord(), uv);
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
    out.color = message.color().argb();
    out.u = uv.x;
    out.v = uv.y;
}

void VertexToMessage(const TVertex& vertex, QlProtoBuf::Vertex& message)
{
    Vec3ToMessage(TVec3(vertex.x, vertex.y, vertex.z), *message.mutable_position());
    Vec3ToMessage(TVec3(vertex.nx, vertex.ny, vertex.nz), *message.mutable_normal());
    Vec2ToMessage(TVec2(vertex.u, vertex.v), *message.mutable_tex_coord());
}

void LitVertexToMessage(const TLitVertex& vertex, QlProtoBuf::Vertex& message)
{
    Vec3ToMessage(TVec3(vertex.x, vertex.y, vertex.z), *message.mutable_position());
    message.mutable_color()->set_argb(vertex.color);
    Vec2ToMessage(TVec2(vertex.u, vertex.v), *message.mutable_tex_coord());
}

void GenerateMissingNormals(unsigned count, TVertex* vertices, const std::vector<uint16_t>& indices,
                            int primitiveType)
{
    if (primitiveType != kTriangleList && primitiveType != kTriangleStrip && primitiveType != kTriangleFan) {
        return;
    }
    if (!vertices) {
        return;
    }
    // Recorded before any face is added: once sums build up in the normals, a half-filled one
    // could not be told from a given one.
    std::vector<bool> given(count);
    bool all = true;
    for (unsigned i = 0; i < count; ++i) {
        given[i] = vertices[i].nx != 0.0f || vertices[i].ny != 0.0f || vertices[i].nz != 0.0f;
        all = all && given[i];
    }
    if (all) {
        return;
    }
    const size_t n = indices.size();
    // Writing i + 2 < n avoids n - 2, which would wrap around for fewer than three indices. A list
    // steps by whole triangles, so 7 indices give faces at 0 and 3 and the last index is left
    // over; strips and fans step by one.
    for (size_t i = 0; i + 2 < n; i += (primitiveType == kTriangleList ? 3 : 1)) {
        // A fan keeps its first index in every face: 0, 1, 2, 3 gives (0, 1, 2) and (0, 2, 3).
        const unsigned a = primitiveType == kTriangleFan ? indices[0] : indices[i];
        const unsigned b = indices[i + 1];
        const unsigned c = indices[i + 2];
        if (a >= count || b >= count || c >= count) {
            continue;
        }
        const TVec3 pa(vertices[a].x, vertices[a].y, vertices[a].z);
        const TVec3 pb(vertices[b].x, vertices[b].y, vertices[b].z);
        const TVec3 pc(vertices[c].x, vertices[c].y, vertices[c].z);
        // The length is twice the triangle's area, which gives the weighting. With a repeated
        // index the product is zero and adds nothing.
        const TVec3 face = Cross(pb - pa, pc - pa);
        for (unsigned v : {a, b, c}) {
            if (!given[v]) {
                vertices[v].nx += face.x;
                vertices[v].ny += face.y;
                vertices[v].nz += face.z;
            }
        }
    }
    for (unsigned i = 0; i < count; ++i) {
        TVertex& v = vertices[i];
        if (given[i]) {
            continue;
        }
        const float length = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
        // The length is zero when no face uses the vertex or its faces cancel out; dividing would
        // give NaN, so the normal stays zero.
        if (length > 0.0f) {
            v.nx /= length;
            v.ny /= length;
            v.nz /= length;
        }
    }
}

str MakeContainedName(const str& containerName, const str& objectName)
{
    return containerName + str("<") + objectName + str(">");
}

void RegisterContained(const str& containerName, const str& objectName, const std::shared_ptr<TAsset>& object)
{
    // Without an asset manager nothing is registered, yet CreateMeshFromMessage still returns its
    // mesh.
    if (TAssetManager* manager = GetAssetManager()) {
        manager->RegisterAsset(MakeContainedName(containerName, objectName), object, false);
    }
}

std::shared_ptr<TMesh> CreateMeshFromMessage(const str& containerName, const QlProtoBuf::Mesh& message)
{
    const str name(message.name().c_str());
    const int primitive = PrimitiveTypeFromMessage(message.primitive_type());
    const int count = message.vertices_size();
    // Comes before the type check, so an empty mesh is dropped without a log line whatever its
    // type.
    if (count == 0) {
        return nullptr;
    }
    const int type = message.vertex_type();
    if (type != QlProtoBuf::POSITION_NORMAL_TEXCOORD && type != QlProtoBuf::POSITION_COLOR_TEXCOORD) {
        LogLine(StrPrintf("TMeshImpl : Attempt to create a mesh with unknown vertex type %d", type));
        return nullptr;
    }
    // Cut to 16 bits, an index would silently name another vertex; beyond the
    // vertices it would be read out of bounds by every draw.
    if (unsigned(count) > kMaxMeshVertices) {
        LogLine(StrPrintf("TMeshImpl : %s<%s> has %d vertices, more than 16-bit indices reach: mesh refused",
                          containerName.c_str(), name.c_str(), count));
        return nullptr;
    }
    std::vector<uint16_t> indices;
    indices.reserve(size_t(message.indices_size()));
    for (uint32_t index : message.indices()) {
        if (index >= uint32_t(count)) {
            LogLine(StrPrintf("TMeshImpl : %s<%s> has index %u for %d vertices: mesh refused",
                              containerName.c_str(), name.c_str(), index, count));
            return nullptr;
        }
        // No bits are lost: count is at most 65536, so an index below it is at most 65535.
        indices.push_back(uint16_t(index));
    }

    std::shared_ptr<TMesh> mesh;
    if (type == QlProtoBuf::POSITION_NORMAL_TEXCOORD) {
        // The refusals all lie above, so a rejected message allocates no array. TMeshImpl takes
        // this one over and frees it.
        TVertex* vertices = new TVertex[size_t(count)];
        for (int i = 0; i < count; ++i) {
            VertexFromMessage(message.vertices(i), vertices[i]);
        }
        mesh = std::make_shared<TMeshImpl>(name, vertices, unsigned(count), indices, primitive);
    } else {
        TLitVertex* vertices = new TLitVertex[size_t(count)];
        for (int i = 0; i < count; ++i) {
            LitVertexFromMessage(message.vertices(i), vertices[i]);
        }
        mesh = std::make_shared<TMeshImpl>(name, vertices, unsigned(count), indices, primitive);
    }
    RegisterContained(containerName, name, mesh);
    return mesh;
}

} // namespace QL50

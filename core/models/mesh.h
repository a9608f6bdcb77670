#pragma once

#include "core/models/scene_object.h"
#include "core/renderer/vertex_array.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QlProtoBuf {
class Mesh;
class Vertex;
} // namespace QlProtoBuf

namespace QL50 {

// A mesh of a model file, plain or skinned: vertices of one of the two 3D
// layouts, 16-bit indices and the device's primitive type. Drawn with the
// renderer's current effect and transforms; the caller sets both.
class TMesh : public TSceneObject
{
public:
    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    virtual std::shared_ptr<TAsset> GetDelegate() const { return nullptr; }
    virtual void Draw() {}
    virtual const uint16_t* GetIndices() const { return nullptr; }
    virtual unsigned GetIndexCount() const { return 0; }
    virtual TVertex* GetVertices() { return nullptr; }
    virtual TLitVertex* GetLitVertices() { return nullptr; }
    // Of whichever array the mesh holds; 0 when it holds none.
    virtual unsigned GetVertexCount() const { return 0; }
    virtual int GetPrimitiveType() const { return kTriangleList; }
    // Writes the mesh into its message; a mesh without geometry of its own
    // writes nothing.
    virtual void WriteToMessage(QlProtoBuf::Mesh* message) const;

protected:
    explicit TMesh(const str& name);
};

// The mesh with geometry of its own, complete when built and never changed.
class TMeshImpl : public TMesh
{
public:
    // The mesh owns the array from here on. Meshes of TVertex get their
    // missing normals generated.
    TMeshImpl(const str& name, TVertex* vertices, unsigned count, const std::vector<uint16_t>& indices,
              int primitiveType);
    TMeshImpl(const str& name, TLitVertex* vertices, unsigned count, const std::vector<uint16_t>& indices,
              int primitiveType);
    ~TMeshImpl() override;

    TMeshImpl(const TMeshImpl&) = delete;
    TMeshImpl& operator=(const TMeshImpl&) = delete;

    void Draw() override;
    const uint16_t* GetIndices() const override { return m_indices.data(); }
    unsigned GetIndexCount() const override { return static_cast<unsigned>(m_indices.size()); }
    TVertex* GetVertices() override { return m_vertices; }
    TLitVertex* GetLitVertices() override { return m_litVertices; }
    unsigned GetVertexCount() const override { return m_vertexCount; }
    int GetPrimitiveType() const override { return m_primitiveType; }
    void WriteToMessage(QlProtoBuf::Mesh* message) const override;

    const TVertex* GetVertices() const { return m_vertices; }
    const TLitVertex* GetLitVertices() const { return m_litVertices; }

private:
    int m_primitiveType;
    TVertex* m_vertices = nullptr;
    TLitVertex* m_litVertices = nullptr;
    std::vector<uint16_t> m_indices;
    unsigned m_vertexCount;
};

// Meshes index with 16 bits: more vertices than that cannot all be reached.
constexpr unsigned kMaxMeshVertices = 65536;

// The device's primitive type of a message's, and back; anything unknown is
// a triangle fan either way.
int PrimitiveTypeFromMessage(int messageValue);
int PrimitiveTypeToMessage(int primitiveType);

void VertexFromMessage(const QlProtoBuf::Vertex& message, TVertex& out);
void LitVertexFromMessage(const QlProtoBuf::Vertex& message, TLitVertex& out);
void VertexToMessage(const TVertex& vertex, QlProtoBuf::Vertex& message);
void LitVertexToMessage(const TLitVertex& vertex, QlProtoBuf::Vertex& message);

// Fills the zero normals of triangle lists, strips and fans with the
// normalised sum of the faces around each vertex (larger faces weigh more);
// given normals stay. Faces with an index beyond the vertices are skipped.
void GenerateMissingNormals(unsigned count, TVertex* vertices, const std::vector<uint16_t>& indices,
                            int primitiveType);

// Builds and registers (as "containerName<mesh name>") the mesh of a message;
// empty for a mesh without vertices, of an unknown vertex type, of more
// vertices than 16-bit indices reach, or with an index beyond its vertices.
std::shared_ptr<TMesh> CreateMeshFromMessage(const str& containerName, const QlProtoBuf::Mesh& message);

// The contained name of an object: "models/house" and "roof" give
// "models/house<roof>".
str MakeContainedName(const str& containerName, const str& objectName);
// Registers the object under its contained name, without aliases.
void RegisterContained(const str& containerName, const str& objectName,
                       const std::shared_ptr<TAsset>& object);

} // namespace QL50

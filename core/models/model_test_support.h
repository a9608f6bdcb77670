#pragma once

// Small meshes, skins and skeletons made in code, message builders, and a
// renderer over the recording device, for the tests of the 3D model classes.

#include "core/models/k3dfile.pb.h"
#include "core/models/mesh.h"
#include "core/models/message_values.h"
#include "core/models/skeleton.h"
#include "core/models/skin_mesh.h"
#include "core/renderer/effect.h"
#include "core/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace QL50::test {

namespace pb = QlProtoBuf;

inline TVertex MakeVertex(TVec3 p, TVec3 n = TVec3())
{
    TVertex v;
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.nx = n.x;
    v.ny = n.y;
    v.nz = n.z;
    return v;
}

inline std::shared_ptr<TMeshImpl> MakeMesh(const char* name, const std::vector<TVertex>& vertices,
                                           const std::vector<uint16_t>& indices,
                                           int primitive = kTriangleList)
{
    TVertex* array = new TVertex[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), array);
    return std::make_shared<TMeshImpl>(str(name), array, unsigned(vertices.size()), indices, primitive);
}

// A Mesh message of TVertex positions (normals zero unless given).
inline pb::Mesh MakeMeshMessage(const char* name, const std::vector<TVec3>& positions,
                                const std::vector<uint32_t>& indices, int messagePrimitive = 1)
{
    pb::Mesh message;
    message.set_name(name);
    for (const TVec3& p : positions) {
        pb::Vertex& v = *message.add_vertices();
        Vec3ToMessage(p, *v.mutable_position());
    }
    for (uint32_t index : indices) {
        message.add_indices(index);
    }
    message.set_primitive_type(pb::Mesh::PrimitiveType(messagePrimitive));
    return message;
}

inline bool Near(const TVec3& a, const TVec3& b, float tolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

inline ::testing::AssertionResult ExpectVec(const TVec3& actual, const TVec3& expected,
                                            float tolerance = 1e-4f)
{
    if (Near(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

inline TVec3 PositionOf(const TVertex& v)
{
    return TVec3(v.x, v.y, v.z);
}

inline TVec3 NormalOf(const TVertex& v)
{
    return TVec3(v.nx, v.ny, v.nz);
}

// A bone-layout matrix: translation in the last column.
inline TMat4 Translation(float x, float y, float z)
{
    TMat4 m;
    m.row[0].w = x;
    m.row[1].w = y;
    m.row[2].w = z;
    return m;
}

// A rotation about z by radians in the bone layout.
inline TVec4 QuatAboutZ(float radians)
{
    return TVec4(0.0f, 0.0f, std::sin(radians / 2.0f), std::cos(radians / 2.0f));
}

// A fixed-time state of the animation.
inline std::shared_ptr<TAnimationState> StateAt(std::shared_ptr<TAsset> animation, float weight, float time)
{
    return std::make_shared<TFixedAnimationState>(std::move(animation), weight, time);
}

// A renderer over the recording device, in a frame and in 3D.
class ModelDrawTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        ASSERT_TRUE(m_renderer->BeginDraw());
        ASSERT_TRUE(m_renderer->Begin3d());
    }
    void TearDown() override
    {
        if (m_renderer->IsIn3d()) {
            m_renderer->End3d();
        }
        if (m_renderer->IsInDrawBlock()) {
            m_renderer->EndDraw(true);
        }
        RendererTest::TearDown();
    }
    // The draws so far, submitted.
    const std::vector<FakeDevice::Draw>& Draws()
    {
        m_renderer->Flush();
        return m_device->draws;
    }
    const TVertex& DrawnVertex(const FakeDevice::Draw& draw, int i) const
    {
        return reinterpret_cast<const TVertex*>(draw.bytes.data())[i];
    }
};

} // namespace QL50::test

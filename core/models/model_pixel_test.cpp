// Meshes drawn in perspective through the renderer's 3D path on a real
// OpenGL context (offscreen), checked pixel by pixel: lighting, depth,
// culling and the emissive-only mode.

#include "core/models/mesh.h"
#include "core/renderer/effect_3d.h"
#include "core/renderer/gl_pixel_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace QL50 {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;

struct Rgb
{
    int r, g, b;
};

// A face spanned by u (across) and v (up) about centre; Cross(u, v) is the
// inward direction, so the face is clockwise seen from outside.
void AddFace(std::vector<TVertex>& vertices, std::vector<uint16_t>& indices, TVec3 centre, TVec3 u, TVec3 v)
{
    const uint16_t first = uint16_t(vertices.size());
    TVec3 normal = -Cross(u, v);
    normal.Normalize();
    const TVec3 corners[4] = {centre - u - v, centre - u + v, centre + u + v, centre + u - v};
    for (const TVec3& c : corners) {
        TVertex vertex;
        vertex.x = c.x;
        vertex.y = c.y;
        vertex.z = c.z;
        vertex.nx = normal.x;
        vertex.ny = normal.y;
        vertex.nz = normal.z;
        vertices.push_back(vertex);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) {
        indices.push_back(uint16_t(first + i));
    }
}

std::shared_ptr<TMeshImpl> Cube(TVec3 c, float h)
{
    std::vector<TVertex> v;
    std::vector<uint16_t> i;
    const TVec3 x(h, 0, 0), y(0, h, 0), z(0, 0, h);
    AddFace(v, i, c - z, x, y);  // front, towards the viewer
    AddFace(v, i, c + z, -x, y); // back
    AddFace(v, i, c - x, -z, y); // left
    AddFace(v, i, c + x, z, y);  // right
    AddFace(v, i, c + y, x, z);  // top
    AddFace(v, i, c - y, x, -z); // bottom
    TVertex* array = new TVertex[v.size()];
    std::copy(v.begin(), v.end(), array);
    return std::make_shared<TMeshImpl>(str("cube"), array, unsigned(v.size()), i, kTriangleList);
}

class ModelPixelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(gl_test::OpenOffscreenGl("model pixels", kWidth, kHeight, &s_window, &s_context, &error))
            << error;
    }
    static void TearDownTestSuite() { gl_test::CloseOffscreenGl(&s_window, &s_context); }

    void SetUp() override
    {
        ASSERT_TRUE(s_context);
        m_renderer = gl_test::CreateGlTestRenderer(*s_context, kWidth, kHeight);
        ASSERT_TRUE(m_renderer);
        m_view.SetLookAt(TVec3(0, 0, 0), TVec3(0, 0, 1), TVec3(0, 1, 0));
        m_projection.SetPerspectiveFov(float(M_PI / 3.0), float(kWidth) / float(kHeight), 1.0f, 100.0f);
        m_effect = std::make_shared<T3dEffect>();
        TDeviceMaterial material;
        material.diffuse = TColor(1.0f, 0.5f, 0.0f, 1.0f);
        material.ambient = TColor(1.0f, 0.5f, 0.0f, 1.0f);
        material.emissive = TColor(0.0f, 0.0f, 1.0f, 1.0f);
        m_effect->SetMaterial(material);
        m_effect->SetUseOwnAmbient(true);
        m_effect->SetAmbient(TColor(0.25f, 0.25f, 0.25f, 1.0f));
        m_effect->SetMaterial(material);
    }
    void TearDown() override
    {
        TRenderer::DestroyInstance();
        if (s_context) {
            EXPECT_EQ(s_context->TakeError(), "");
        }
    }

    // A frame on black: the meshes in order, lit by one white light shining
    // along +z (into the screen).
    void DrawFrame(const std::vector<std::pair<std::shared_ptr<TMesh>, std::shared_ptr<TEffect>>>& meshes)
    {
        ASSERT_TRUE(m_renderer->BeginDraw());
        const TRect screen(0, 0, kWidth, kHeight);
        const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
        m_renderer->FillRect(&screen, &black);
        m_renderer->ClearZBuffer(1.0f);
        ASSERT_TRUE(m_renderer->Begin3d());
        m_renderer->SetViewMatrix(m_view);
        m_renderer->SetProjectionMatrix(m_projection);
        TLight light;
        light.direction = TVec3(0, 0, 1);
        m_renderer->SetSceneLights({light});
        for (const auto& [mesh, effect] : meshes) {
            m_renderer->SetEffect(effect);
            mesh->Draw();
        }
        m_renderer->Flush();
        m_renderer->End3d();
        m_renderer->EndDraw(true);
    }

    // Where a point lands on the screen.
    void Project(const TVec3& p, int& x, int& y) const
    {
        const TVec4 clip = TVec4(p, 1.0f) * m_view * m_projection;
        x = int((clip.x / clip.w + 1.0f) * 0.5f * float(kWidth));
        y = int((1.0f - clip.y / clip.w) * 0.5f * float(kHeight));
    }

    Rgb At(const TVec3& p) const
    {
        int x = 0, y = 0;
        Project(p, x, y);
        std::vector<uint8_t> pixel = s_context->ReadPixels(x, y, 1, 1);
        return {pixel[0], pixel[1], pixel[2]};
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
    TRenderer* m_renderer = nullptr;
    TMat4 m_view, m_projection;
    std::shared_ptr<T3dEffect> m_effect;
};

host::window::Window* ModelPixelTest::s_window = nullptr;
host::gpu::Context* ModelPixelTest::s_context = nullptr;

TEST_F(ModelPixelTest, ALitCubeInPerspectiveShowsItsFacesByTheLight)
{
    // Right of the viewer, so that its left face shows as well as its front.
    const TVec3 centre(1.5f, 0.0f, 6.0f);
    m_effect->SetMaterial([&] {
        TDeviceMaterial m = m_effect->GetMaterial();
        m.emissive = TColor();
        return m;
    }());
    DrawFrame({{Cube(centre, 1.0f), m_effect}});
    const Rgb front = At(TVec3(1.5f, 0.0f, 5.0f));
    const Rgb side = At(TVec3(0.5f, 0.0f, 6.2f));
    EXPECT_EQ(front.r, 255);
    EXPECT_NEAR(front.g, 159, 3) << "diffuse plus ambient";
    EXPECT_EQ(front.b, 0);
    EXPECT_NEAR(side.r, 64, 3) << "ambient only: the light runs along the face";
    EXPECT_NEAR(side.g, 32, 3);
    const Rgb outside = At(TVec3(-1.5f, 0.0f, 6.0f));
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);
    // The front face's corners land where the perspective puts them; just
    // beyond its far edge there is nothing, the back being nearer the middle.
    EXPECT_EQ(At(TVec3(2.4f, 0.9f, 5.0f)).r, 255);
    EXPECT_EQ(At(TVec3(2.4f, -0.9f, 5.0f)).r, 255);
    EXPECT_EQ(At(TVec3(2.7f, 0.0f, 5.0f)).r, 0);
}

TEST_F(ModelPixelTest, NearerFacesHideFartherOnesWhateverTheOrderAndBackFacesAreCulled)
{
    auto near = Cube(TVec3(0, 0, 5), 1.0f);
    auto wall = Cube(TVec3(0, 0, 9), 3.0f);
    auto red = std::make_shared<T3dEffect>();
    TDeviceMaterial material;
    material.emissive = TColor(1.0f, 0.0f, 0.0f, 1.0f);
    material.diffuse.a = 1.0f; // the diffuse alpha is the lit colour's alpha
    red->SetMaterial(material);
    red->SetLightingMode(T3dEffect::kLightingEmissive);
    m_effect->SetLightingMode(T3dEffect::kLightingEmissive);

    DrawFrame({{near, m_effect}, {wall, red}});
    const Rgb centre = At(TVec3(0, 0, 4));
    EXPECT_EQ(centre.b, 255) << "the near cube, drawn first, stays in front";
    EXPECT_EQ(centre.r, 0);
    EXPECT_EQ(At(TVec3(2.0f, 0, 6)).r, 255) << "the wall beside it";

    // Seen from inside, every face of a cube is a back face.
    DrawFrame({{Cube(TVec3(0, 0, 0), 3.0f), red}});
    EXPECT_EQ(At(TVec3(0, 0, 2)).r, 0);
    red->SetCullMode(TEffect::kCullNone);
    DrawFrame({{Cube(TVec3(0, 0, 0), 3.0f), red}});
    EXPECT_EQ(At(TVec3(0, 0, 2)).r, 255);
}

TEST_F(ModelPixelTest, TheEmissiveModeShowsOnlyTheEmissiveColour)
{
    const TVec3 centre(1.5f, 0.0f, 6.0f);
    m_effect->SetLightingMode(T3dEffect::kLightingEmissive);
    DrawFrame({{Cube(centre, 1.0f), m_effect}});
    for (const TVec3& p : {TVec3(1.5f, 0.0f, 5.0f), TVec3(0.5f, 0.0f, 6.2f)}) {
        const Rgb colour = At(p);
        EXPECT_EQ(colour.r, 0);
        EXPECT_EQ(colour.g, 0);
        EXPECT_EQ(colour.b, 255);
    }
}

} // namespace
} // namespace QL50

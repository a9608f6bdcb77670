/*
 * Small COLLADA documents are assembled as text, parsed, and compared with the meshes, effects and
 * log lines the reader makes of them. The geometry tests wrap sources and primitive elements into
 * one geometry "g", then look at primitive types, indices, vertices and the map from positions to
 * vertices. The effect tests feed image, effect and material libraries and look entries up by id,
 * with files served from memory. Both fixtures keep the parsed document in m_dae, so a test has to
 * call Read before it asks the reader for anything, and a second Read replaces the reader of the
 * first.
 */
#include "core/models/dae_reader.h"

#include "core/assets/asset_manager.h"
#include "core/models/dae_test_support.h"
#include "core/renderer/effect_3d.h"
#include "core/renderer/texture.h"

#include <gtest/gtest.h>

#include <string>

namespace QL50 {
namespace {

using namespace test;

class DaeGeometry : public ModelDrawTest
{
protected:
    // The meshes of one geometry "g" over the sources and elements given.
    std::vector<std::shared_ptr<TMesh>> Read(const std::string& sources, const std::string& elements,
                                             const std::string& asset = "")
    {
        // The old document is dropped here. Anything a test needs from the previous reader, such
        // as a vertex map, has to be checked before the next Read; the returned meshes are shared
        // pointers and stay with the caller.
        m_dae = std::make_unique<ParsedDae>(Collada(Geometries(Geometry("g", sources, elements)), asset));
        return m_dae->Meshes();
    }

    // Kept beyond Read so that a test can still query the reader for geometry parts, vertex maps
    // and IsOk.
    std::unique_ptr<ParsedDae> m_dae;
};

// Unit square in counter-clockwise order. Position 2 is (1,1,0), the corner the unit test scales.
const std::string kQuad = FloatSource("pos", "0 0 0  1 0 0  1 1 0  0 1 0", 4, "XYZ");
// Two opposite normals, so a vertex that picked up the wrong normal index shows in the sign of z.
const std::string kNormals = FloatSource("nrm", "0 0 1  0 0 -1", 2, "XYZ");
// The last pair is lopsided on purpose of the flip check: v 0.75 becomes 0.25, whereas 0.5 would
// look the same either way.
const std::string kUv = FloatSource("uv", "0 0  1 0  1 1  0.25 0.75", 4, "ST");
// The second colour lies outside 0..1 in red and green, which exercises clamping. There is no
// alpha parameter.
const std::string kColours = FloatSource("col", "1 0.5 0  2 -1 0.5", 2, "RGB");

// A negative offset or set leaves the attribute out altogether, which differs from writing 0: the
// stride test relies on inputs that carry no offset.
std::string Input(const char* semantic, const char* source, int offset, int set = -1)
{
    std::string text = std::string("<input semantic=\"") + semantic + "\" source=\"#" + source + "\"";
    if (offset >= 0) {
        text += " offset=\"" + std::to_string(offset) + "\"";
    }
    if (set >= 0) {
        text += " set=\"" + std::to_string(set) + "\"";
    }
    return text + "/>";
}

// Each string in ps becomes its own p element. The count is written as given and not derived from
// ps, so a test can make the two disagree.
std::string Element(const char* kind, int count, const std::string& inputs,
                    const std::vector<std::string>& ps, const char* material = nullptr)
{
    std::string text = std::string("<") + kind + " count=\"" + std::to_string(count) + "\"";
    if (material) {
        text += std::string(" material=\"") + material + "\"";
    }
    text += ">" + inputs;
    for (const std::string& p : ps) {
        text += "<p>" + p + "</p>";
    }
    return text + "</" + kind + ">";
}

TEST_F(DaeGeometry, ElementsBecomeMeshesKindByKind)
{
    const std::string vertex = Input("VERTEX", "g-vtx", 0);
    // The elements are written in the reverse of the order expected below: meshes come out grouped
    // by kind, triangles first and line strips last, whatever their order in the document.
    auto meshes = Read(
        kQuad, Element("linestrip", 1, vertex, {"0 1 2"}) + Element("lines", 1, vertex, {"0 1"}) +
                   Element("tristrips", 1, vertex, {"0 1 2 3"}) + Element("trifans", 1, vertex, {"0 1 2 3"}) +
                   Element("triangles", 1, vertex, {"0 1 2"}, "skin"));
    std::vector<int> kinds;
    for (const auto& mesh : meshes) {
        kinds.push_back(mesh->GetPrimitiveType());
        EXPECT_EQ(std::string(mesh->GetName().c_str()), "g");
    }
    EXPECT_EQ(kinds, (std::vector<int>{kTriangleList, kTriangleFan, kTriangleStrip, kLineList, kLineStrip}));
    // Parts run parallel to the meshes, so the triangles, written last, are part 0 and carry
    // "skin". An element without a material attribute yields an empty string.
    const auto& parts = m_dae->reader->GetGeometryParts().at("g");
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].material, "skin");
    EXPECT_EQ(parts[1].material, "");
}

TEST_F(DaeGeometry, TheStandardLineStripsElementIsReadLikeTheOldOne)
{
    const std::string vertex = Input("VERTEX", "g-vtx", 0);
    for (const char* kind : {"linestrips", "linestrip"}) {
        auto meshes = Read(kQuad, Element(kind, 1, vertex, {"0 1 2 3"}));
        ASSERT_EQ(meshes.size(), 1u) << kind;
        EXPECT_EQ(meshes[0]->GetPrimitiveType(), kLineStrip) << kind;
        EXPECT_EQ(IndicesOf(*meshes[0]), (std::vector<uint16_t>{0, 1, 2, 3})) << kind;
        // With two strips the result is a line list: 0 1 2 gives the segments 0-1 and 1-2, and 2 3
        // adds 2-3. Joining them as one strip would repeat position 2 or draw a false segment.
        auto two = Read(kQuad, Element(kind, 2, vertex, {"0 1 2", "2 3"}));
        ASSERT_EQ(two.size(), 1u) << kind;
        EXPECT_EQ(two[0]->GetPrimitiveType(), kLineList) << kind;
        EXPECT_EQ(IndicesOf(*two[0]), (std::vector<uint16_t>{0, 1, 1, 2, 2, 3})) << kind;
    }
}

TEST_F(DaeGeometry, TuplesShareVerticesAndPositionsListTheirVertices)
{
    const std::string inputs = Input("VERTEX", "g-vtx", 0) + Input("NORMAL", "nrm", 1);
    // Read in pairs of position and normal: (0,0) (1,0) (2,0) (0,0) (2,0) (3,1). Four pairs are
    // distinct, and vertices are numbered by first use, hence the indices 0 1 2 0 2 3.
    auto meshes = Read(kQuad + kNormals, Element("triangles", 2, inputs, {"0 0 1 0 2 0  0 0 2 0 3 1"}));
    ASSERT_EQ(meshes.size(), 1u);
    const TMesh& mesh = *meshes[0];
    EXPECT_EQ(mesh.GetVertexCount(), 4u) << "(0,0) and (2,0) shared";
    EXPECT_EQ(IndicesOf(mesh), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    const auto* map = m_dae->reader->FindVertexMap(meshes[0].get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->at(2), (std::vector<uint32_t>{2}));
    EXPECT_EQ(map->at(3), (std::vector<uint32_t>{3}));
    // Here the six pairs (0,0) (1,0) (3,0) (0,1) (2,0) (3,1) all differ. Position 3 occurs as the
    // third and the sixth pair, so its map entry lists vertices 2 and 5.
    auto meshes2 = Read(kQuad + kNormals, Element("triangles", 2, inputs, {"0 0 1 0 3 0  0 1 2 0 3 1"}));
    const auto* map2 = m_dae->reader->FindVertexMap(meshes2[0].get());
    EXPECT_EQ(meshes2[0]->GetVertexCount(), 6u);
    EXPECT_EQ(map2->at(3), (std::vector<uint32_t>{2, 5})) << "one position, two normals, two vertices";
    EXPECT_TRUE(ExpectVec(NormalOf(meshes2[0]->GetVertices()[5]), TVec3(0, 0, -1)));
}

TEST_F(DaeGeometry, TextureCoordinatesComeFromTheLowestSetWithASourceAndVIsFlipped)
{
    const std::string one = FloatSource("u1", "0.5 0.25 0.125", 3, "S");
    // Set 0 is the lower one but names a source that does not exist, so set 1 is used. The first
    // tuple is (0,3), which picks the pair 0.25 0.75.
    auto meshes =
        Read(kQuad + kUv + one, Element("triangles", 1,
                                        Input("VERTEX", "g-vtx", 0) + Input("TEXCOORD", "uv", 1, 1) +
                                            Input("TEXCOORD", "missing", 1, 0),
                                        {"0 3 1 1 2 2"}));
    ASSERT_EQ(meshes.size(), 1u);
    const TVertex* v = meshes[0]->GetVertices();
    EXPECT_EQ(v[0].u, 0.25f);
    EXPECT_EQ(v[0].v, 0.25f) << "1 - 0.75";
    auto single =
        Read(kQuad + one, Element("triangles", 1, Input("VERTEX", "g-vtx", 0) + Input("TEXCOORD", "u1", 1),
                                  {"0 0 1 1 2 2"}));
    EXPECT_EQ(single[0]->GetVertices()[1].u, 0.25f);
    EXPECT_EQ(single[0]->GetVertices()[1].v, 0.0f) << "one parameter: v is 0";
}

TEST_F(DaeGeometry, ColoursMakeLitVerticesUnlessThereAreNormals)
{
    const std::string both =
        Input("VERTEX", "g-vtx", 0) + Input("NORMAL", "nrm", 1) + Input("COLOR", "col", 1);
    // Normal and colour share offset 1. When both are present the normals win and the mesh has
    // plain vertices, so GetLitVertices returns null.
    auto normal = Read(kQuad + kNormals + kColours, Element("triangles", 1, both, {"0 0 1 0 2 1"}));
    ASSERT_EQ(normal.size(), 1u);
    EXPECT_NE(normal[0]->GetVertices(), nullptr);
    EXPECT_EQ(normal[0]->GetLitVertices(), nullptr);

    const std::string colour = Input("VERTEX", "g-vtx", 0) + Input("COLOR", "col", 1);
    auto lit = Read(kQuad + kColours, Element("triangles", 1, colour, {"0 0 1 0 2 1"}));
    ASSERT_EQ(lit.size(), 1u);
    const TLitVertex* v = lit[0]->GetLitVertices();
    ASSERT_NE(v, nullptr);
    // The RGB source gives no alpha, which leaves it 0. Green 0.5 times 255 is 127.5 and is cut
    // down to 127, not rounded up.
    EXPECT_EQ(TColor32(v[0].color).GetAlpha(), 0);
    EXPECT_EQ(TColor32(v[0].color).GetRed(), 255);
    EXPECT_EQ(TColor32(v[0].color).GetGreen(), 127);
    // Channels outside 0..1 are clamped, not wrapped within their byte.
    EXPECT_EQ(TColor32(v[2].color).GetRed(), 255);
    EXPECT_EQ(TColor32(v[2].color).GetGreen(), 0);
}

TEST_F(DaeGeometry, TheUnitScalesPositionsOnly)
{
    const std::string inputs =
        Input("VERTEX", "g-vtx", 0) + Input("NORMAL", "nrm", 1) + Input("TEXCOORD", "uv", 2);
    auto meshes = Read(kQuad + kNormals + kUv, Element("triangles", 1, inputs, {"1 0 1 2 0 2 3 0 3"}),
                       "<unit meter=\"0.01\"/>");
    // Vertex 1 comes from the second tuple, 2 0 2: position (1,1,0) times 0.01, normal 0 and
    // texture pair (1,1). The normal must keep length 1 and u must stay 1.
    const TVertex& v = meshes[0]->GetVertices()[1];
    EXPECT_TRUE(ExpectVec(PositionOf(v), TVec3(0.01f, 0.01f, 0)));
    EXPECT_TRUE(ExpectVec(NormalOf(v), TVec3(0, 0, 1)));
    EXPECT_EQ(v.u, 1.0f);
}

// The last tuple of each case selects position 1 and normal 1, so a wrong stride would show up as
// another position or normal.
TEST_F(DaeGeometry, TheStrideIsOneBeyondTheLargestOffset)
{
    struct Case
    {
        const char* name;
        std::string inputs;
        std::string p;
    };
    const Case cases[] = {
        // Position and normal share one index.
        {"shared", Input("VERTEX", "g-vtx", 0) + Input("NORMAL", "nrm", 0), "0 1 1"},
        // Inputs without an offset take their place.
        {"placed", Input("VERTEX", "g-vtx", -1) + Input("NORMAL", "nrm", -1), "0 0 1 1 1 1"},
        // A skipped second normal set still holds its place in each tuple.
        {"skipped", Input("VERTEX", "g-vtx", 0) + Input("NORMAL", "nrm", 1) + Input("NORMAL", "nrm", 2, 1),
         "0 0 9 1 1 9 1 1 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto meshes = Read(kQuad + kNormals, Element("triangles", 1, c.inputs, {c.p}));
        ASSERT_EQ(meshes.size(), 1u);
        const TVertex* v = meshes[0]->GetVertices();
        ASSERT_EQ(meshes[0]->GetIndexCount(), 3u);
        // Go through the index buffer: the last two tuples are equal and share a vertex, so there
        // are two vertices and v[2] would read past them.
        EXPECT_TRUE(ExpectVec(PositionOf(v[meshes[0]->GetIndices()[2]]), TVec3(1, 0, 0)));
        EXPECT_TRUE(ExpectVec(NormalOf(v[meshes[0]->GetIndices()[2]]), TVec3(0, 0, -1)));
    }
}

// The face normal of triangle t of a list, from its positions.
TVec3 FaceNormal(const TMesh& mesh, unsigned t)
{
    // The cast is there only to reach GetVertices from a const reference; nothing is written. The
    // result is not normalised, so callers should look at its direction alone.
    const TVertex* v = const_cast<TMesh&>(mesh).GetVertices();
    const uint16_t* i = mesh.GetIndices();
    const TVec3 a = PositionOf(v[i[3 * t]]), b = PositionOf(v[i[3 * t + 1]]), c = PositionOf(v[i[3 * t + 2]]);
    return Cross(b - a, c - a);
}

TEST_F(DaeGeometry, SeveralStripsOrFansUnrollIntoOneList)
{
    const std::string vertex = Input("VERTEX", "g-vtx", 0);
    const std::string grid = FloatSource("pos", "0 0 0  0 1 0  1 0 0  1 1 0  2 0 0  2 1 0", 6, "XYZ");
    // Every second triangle of a strip has to be turned when unrolled. For 0 2 1 3 the first
    // triangle 0 2 1 has normal z +1, but 2 1 3 taken as it stands gives -1. Joining the two
    // strips would also add triangles between them, so 12 indices are expected.
    auto strips = Read(grid, Element("tristrips", 2, vertex, {"0 2 1 3", "2 4 3 5"}));
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0]->GetPrimitiveType(), kTriangleList);
    ASSERT_EQ(strips[0]->GetIndexCount(), 12u) << "two triangles and two";
    for (unsigned t = 0; t < 4; ++t) {
        EXPECT_GT(FaceNormal(*strips[0], t).z, 0.0f) << "triangle " << t << " faces the other way";
    }
    auto one = Read(grid, Element("tristrips", 1, vertex, {"0 2 1 3 5 4 2"}));
    EXPECT_EQ(one[0]->GetPrimitiveType(), kTriangleStrip);
    EXPECT_EQ(one[0]->GetIndexCount(), 7u) << "a strip is read whole";

    // First use numbers positions 0 2 3 1 4 5 as vertices 0 to 5. The fan 2 4 5 3 turns into the
    // triangles 2 4 5 and 2 5 3, which in vertex numbers are 1 4 5 and 1 5 2.
    auto fans = Read(grid, Element("trifans", 2, vertex, {"0 2 3 1", "2 4 5 3"}));
    EXPECT_EQ(fans[0]->GetPrimitiveType(), kTriangleList);
    EXPECT_EQ(IndicesOf(*fans[0]), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2}));
    auto lines = Read(grid, Element("linestrip", 2, vertex, {"0 1 2", "3 4"}));
    EXPECT_EQ(lines[0]->GetPrimitiveType(), kLineList);
    EXPECT_EQ(lines[0]->GetIndexCount(), 6u);
}

TEST_F(DaeGeometry, AShortListKeepsItsWholePrimitivesAndBadIndicesReadZero)
{
    const std::string vertex = Input("VERTEX", "g-vtx", 0);
    // Four indices for two triangles leave one whole triangle, and six indices for a count of one
    // also leave one. The line takes 3 and 1000000 and ignores the -5 beyond its count; the index
    // past the source reads as position zero.
    auto meshes = Read(kQuad, Element("triangles", 2, vertex, {"0 1 2 3"}) +
                                  Element("triangles", 1, vertex, {"0 1 2 0 2 3"}) +
                                  Element("lines", 1, vertex, {"3 1000000 -5"}));
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(meshes[0]->GetIndexCount(), 3u) << "no padding with index 0";
    EXPECT_EQ(meshes[1]->GetIndexCount(), 3u) << "no more than count";
    EXPECT_EQ(meshes[2]->GetIndexCount(), 2u);
    EXPECT_TRUE(ExpectVec(PositionOf(meshes[2]->GetVertices()[1]), TVec3())) << "an index past the source";
}

TEST_F(DaeGeometry, AnElementOfMoreVerticesThanIndicesReachIsRefused)
{
    std::string p;
    // The first multiple of three above 65536, the number of vertices a 16-bit index can address.
    // Each tuple is a different index, so none can be shared, even though those past the four
    // positions of the quad have no data.
    const int tuples = 65538;
    p.reserve(size_t(tuples) * 7);
    for (int i = 0; i < tuples; ++i) {
        p += std::to_string(i) + " ";
    }
    auto meshes = Read(kQuad, Element("triangles", tuples / 3, Input("VERTEX", "g-vtx", 0), {p}) +
                                  Element("lines", 1, Input("VERTEX", "g-vtx", 0), {"0 1"}));
    // The refusal marks the reader as not ok but costs only the oversized element: the line after
    // it still becomes a mesh.
    EXPECT_FALSE(m_dae->reader->IsOk());
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->GetPrimitiveType(), kLineList);
    EXPECT_TRUE(m_log.Contains("16-bit indices"));
}

// --- Images, effects and materials ----------------------------------------

class DaeEffects : public ModelDrawTest
{
protected:
    void SetUp() override
    {
        ModelDrawTest::SetUp();
        // A 4 x 4 teal image in the texture folder of "models/test".
        static const char kPng[] =
            "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00"
            "\x04\x08\x06\x00\x00\x00\xa9\xf1\x9e\x7e\x00\x00\x00\x12\x49\x44\x41\x54\x78\xda\x63\x10\x99"
            "\xb6\xe0\x3f\x32\x66\x20\x5d\x00\x00\xc5\x48\x24\x91\x8b\x5b\xeb\x50\x00\x00\x00\x00\x49\x45"
            "\x4e\x44\xae\x42\x60\x82";
        // The length is passed explicitly because the data contains zero bytes, at which a plain C
        // string would end; the 1 taken off is the literal's own terminator. Being static, the
        // string outlives each fixture that serves it.
        static const std::string png(kPng, sizeof kPng - 1);
        m_files.ServeLasting("models/textures/a.png", png);
    }

    // The lookup must report success even where no effect exists, so a null return means that the
    // id led to no effect, not that the call failed. Material ids and effect ids both work.
    std::shared_ptr<T3dEffect> Effect(const std::string& materialId)
    {
        std::shared_ptr<T3dEffect> effect;
        EXPECT_TRUE(m_dae->reader->FindMaterialEffect(effect, materialId));
        return effect;
    }
    // Only sets up the document. The libraries are not read until the first lookup.
    void Read(const std::string& body) { m_dae = std::make_unique<ParsedDae>(Collada(body)); }

    MemoryFiles m_files;
    std::unique_ptr<ParsedDae> m_dae;
};

std::string Profile(const std::string& params, const std::string& technique)
{
    return "<profile_COMMON>" + params + "<technique sid=\"common\">" + technique +
           "</technique></profile_COMMON>";
}

// Declares the chain that a texture follows: the sampler "samp" names the surface "surf", which
// names the image. A technique has to refer to "samp" to reach it.
std::string Sampled(const char* image, const std::string& sampler)
{
    return std::string("<newparam sid=\"surf\"><surface type=\"2D\"><init_from>") + image +
           "</init_from></surface></newparam><newparam sid=\"samp\"><sampler2D><source>surf</source>" +
           sampler + "</sampler2D></newparam>";
}

// One path is an absolute Windows path, the other relative. In both, only the file name counts and
// is looked for in the texture folder; SetUp serves a.png, while gone.png stays absent.
const char* kImages = "<library_images><image id=\"img\"><init_from>C:\\art\\maps\\a.png</init_from></image>"
                      "<image id=\"gone\"><init_from>./gone.png</init_from></image></library_images>";

TEST_F(DaeEffects, ADiffuseTextureTakesItsImageAndSampler)
{
    Read(std::string(kImages) +
         "<library_materials><material id=\"m\"><instance_effect url=\"#fx\"/></material></library_materials>"
         "<library_effects><effect id=\"fx\">" +
         Profile(Sampled("img", "<minfilter>NEAREST</minfilter><magfilter>NEAREST_MIPMAP_LINEAR</magfilter>"
                                "<wrap_s>MIRROR</wrap_s>"),
                 "<lambert><diffuse><texture texture=\"samp\" texcoord=\"UV\"/></diffuse></lambert>") +
         "</effect></library_effects>");
    auto effect = Effect("m");
    ASSERT_TRUE(effect) << "a material before its effect still finds it";
    ASSERT_TRUE(effect->GetTexture());
    EXPECT_EQ(std::string(effect->GetTexture()->GetName().c_str()), "models/textures/a.png");
    // 1 is the table value of the magfilter text, NEAREST_MIPMAP_LINEAR. MIRROR gives 2 for U, and
    // V has no wrap element, so it gets the default 1.
    EXPECT_EQ(effect->GetTextureFilter(), 1);
    EXPECT_EQ(effect->GetTextureAddressU(), 2);
    EXPECT_EQ(effect->GetTextureAddressV(), 1);
    // With a texture in the diffuse slot the material colour is opaque white.
    EXPECT_EQ(effect->GetMaterial().diffuse, TColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(effect->GetCullMode(), TEffect::kCullNone);
    EXPECT_EQ(effect->GetLightingMode(), T3dEffect::kLightingLit);
    // The material hands out the same effect object as its effect id, not a copy, so a change
    // through one would show through the other.
    EXPECT_EQ(Effect("fx"), effect);
    // A missing image keeps an entry that holds a null texture, which is why the pointer to the
    // entry and the entry itself are tested separately.
    ASSERT_NE(m_dae->reader->FindImage("gone"), nullptr);
    EXPECT_FALSE(*m_dae->reader->FindImage("gone")) << "no placeholder for a missing image";
    EXPECT_TRUE(m_log.Contains("models/textures/gone.png"));
}

TEST_F(DaeEffects, ShadingModelsColoursAndValues)
{
    const std::string colours = "<emission><color>0.1 0.2 0.3</color></emission>"
                                "<ambient><color>0.5 0.5 0.5 1</color></ambient>"
                                "<diffuse><color>1 0 0 1</color></diffuse>"
                                "<specular><color>1 1 1 1</color></specular>"
                                "<shininess><float>20</float></shininess>";
    Read("<library_effects>"
         "<effect id=\"c\">" +
         Profile("", "<constant>" + colours + "</constant>") + "</effect><effect id=\"p\">" +
         Profile("", "<phong>" + colours + "</phong>") + "</effect><effect id=\"b\">" +
         Profile("", "<blinn>" + colours + "</blinn>") + "</effect><effect id=\"both\">" +
         Profile("", "<phong/><lambert/>") + "</effect><effect id=\"odd\">" + Profile("", "<toon/>") +
         "</effect><effect id=\"none\"><profile_GLSL/></effect>"
         "<effect id=\"unsampled\">" +
         Profile("", "<lambert><diffuse><texture texture=\"nothing\"/></diffuse></lambert>") +
         "</effect></library_effects>"
         "<library_materials><material id=\"bare\"/></library_materials>");
    // The constant model maps to emissive lighting, whereas phong and blinn both map to lit.
    EXPECT_EQ(Effect("c")->GetLightingMode(), T3dEffect::kLightingEmissive);
    for (const char* id : {"p", "b"}) {
        auto effect = Effect(id);
        ASSERT_TRUE(effect) << id;
        EXPECT_EQ(effect->GetLightingMode(), T3dEffect::kLightingLit);
        const TDeviceMaterial& m = effect->GetMaterial();
        EXPECT_EQ(m.power, 20.0f);
        EXPECT_EQ(m.emissive, TColor(0.1f, 0.2f, 0.3f, 0.0f)) << "three numbers leave alpha 0";
        EXPECT_EQ(m.diffuse, TColor(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(m.specular, TColor(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(m.ambient, TColor(0.5f, 0.5f, 0.5f, 1.0f));
    }
    auto both = Effect("both");
    ASSERT_TRUE(both);
    // Empty shading elements still make an effect, but a diffuse that is not given stays zero in
    // all four channels, alpha included.
    EXPECT_EQ(both->GetMaterial().diffuse, TColor(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Effect("odd")) << "no shading model: no effect";
    EXPECT_FALSE(Effect("none"));
    EXPECT_FALSE(Effect("bare")) << "a material without an effect";
    auto unsampled = Effect("unsampled");
    ASSERT_TRUE(unsampled);
    EXPECT_FALSE(unsampled->GetTexture());
    // A texture that names no sampler leaves filter and address modes at -1, unlike a sampler with
    // missing elements, which gets the defaults. The diffuse is white all the same.
    EXPECT_EQ(unsampled->GetTextureFilter(), -1);
    EXPECT_EQ(unsampled->GetTextureAddressU(), -1);
    EXPECT_EQ(unsampled->GetTextureAddressV(), -1);
    EXPECT_EQ(unsampled->GetMaterial().diffuse, TColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(DaeEffects, TheLibrariesAreReadOnceOnTheFirstLookup)
{
    Read(std::string(kImages) + "<library_effects><effect id=\"fx\">" + Profile("", "<lambert/>") +
         "</effect></library_effects>");
    EXPECT_FALSE(m_log.Contains("gone.png")) << "nothing is read before a material is looked up";
    // A recognisable object to start from: for an unknown id the call returns true yet must leave
    // the caller's pointer alone, so success does not prove that something was found.
    auto kept = std::make_shared<T3dEffect>();
    std::shared_ptr<T3dEffect> result = kept;
    EXPECT_TRUE(m_dae->reader->FindMaterialEffect(result, "unknown"));
    EXPECT_EQ(result, kept) << "an id without an entry leaves the result";
    EXPECT_TRUE(m_dae->reader->FindMaterialEffect(result, "unknown"));
    EXPECT_EQ(result, kept);
    const std::string log = m_log.Text();
    // The first and last find agree when the name occurs no more than once; a second reading of
    // the images would log it again and separate them.
    EXPECT_EQ(log.find("gone.png"), log.rfind("gone.png")) << "the images were read once";
    EXPECT_TRUE(Effect("fx"));
}

// Text that is not in a table, whether empty or in the wrong case, falls back to 1 in both
// functions. For wrapping, 1 is therefore also what a sampler without a wrap element ends up with.
TEST(DaeSamplerText, FilterAndWrapTables)
{
    EXPECT_EQ(DaeFilterValue("NONE"), 0);
    EXPECT_EQ(DaeFilterValue("NEAREST_MIPMAP_NEAREST"), 0);
    EXPECT_EQ(DaeFilterValue("NEAREST_MIPMAP_LINEAR"), 1);
    EXPECT_EQ(DaeFilterValue("nearest"), 1) << "case-sensitive";
    EXPECT_EQ(DaeFilterValue(""), 1);
    EXPECT_EQ(DaeWrapValue("MIRROR"), 2);
    EXPECT_EQ(DaeWrapValue("BORDER"), 0);
    EXPECT_EQ(DaeWrapValue(""), 1);
}

} // namespace
} // namespace QL50

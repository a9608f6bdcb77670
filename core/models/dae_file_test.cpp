/*
 * Checks the COLLADA side from the smallest part up. The DaeSources tests feed source elements
 * straight to a DaeSourceStore and look at the accessors that come out, with stress on counts that
 * do not match the data. The DaeFileTest tests mostly serve a whole document from memory, load it
 * through LoadContainerFile, and then look at the load state, the lists, the cache and the log. A
 * few of them use ParsedDae, which gives access to the reader itself without a container.
 */
#include "core/models/dae_file.h"

#include "core/assets/asset_manager.h"
#include "core/models/dae_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace QL50 {
namespace {

using namespace test;

// --- Sources ---------------------------------------------------------------

class DaeSources : public ::testing::Test
{
protected:
    // Reads each "source" child of the text's root element in order; the
    // results in order.
    std::vector<bool> Read(const std::string& text)
    {
        // Documents are kept for the length of the test, so what the store was given stays valid.
        // As m_documents is declared before m_store, it is also destroyed after it.
        m_documents.push_back(std::make_unique<TiXmlDocument>());
        TiXmlDocument& document = *m_documents.back();
        EXPECT_TRUE(ParseXml(document, text.data(), text.size(), TIXML_ENCODING_UTF8));
        std::vector<bool> results;
        // The text must have a root element, since its result is used without a check. Only direct
        // children of the root are visited.
        for (const TiXmlElement* source = document.FirstChildElement()->FirstChildElement("source"); source;
             source = source->NextSiblingElement("source")) {
            results.push_back(m_store.ReadSource(source));
        }
        return results;
    }
    // Null when no source of that id was read with success, which is how tests see that a source
    // was refused.
    const DaeFloatAccessor* Float(const char* id) { return m_store.FindFloatSource(std::string(id)); }

    std::vector<std::unique_ptr<TiXmlDocument>> m_documents;
    DaeSourceStore m_store;
};

// Either part may be empty: no arrays gives a source that has to borrow one or fail, no accessor
// an empty technique_common.
std::string Source(const std::string& id, const std::string& arrays, const std::string& accessor)
{
    return "<source id=\"" + id + "\">" + arrays + "<technique_common>" + accessor +
           "</technique_common></source>";
}

const char* kXyz = "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
                   "<param name=\"Z\" type=\"float\"/>";

TEST_F(DaeSources, AnAccessorReadsComponentsOfElementsAndNothingOutside)
{
    // Two elements of three values each. At(1, 2) is value 1 * 3 + 2 = 5 counted from 0, which is
    // 6.
    const std::string array = "<float_array id=\"A\" count=\"6\">1 2 3 4 5 6</float_array>";
    EXPECT_EQ(
        Read("<r>" +
             Source("P", array,
                    "<accessor source=\"#A\" count=\"2\" stride=\"3\">" + std::string(kXyz) + "</accessor>") +
             "</r>"),
        std::vector<bool>{true});
    const DaeFloatAccessor* p = Float("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 2u);
    EXPECT_EQ(p->componentOffsets, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(p->At(1, 2), 6.0f);
    EXPECT_EQ(p->At(0, 0), 1.0f);
    // Outside the elements, the components or the array: 0.
    EXPECT_EQ(p->At(2, 0), 0.0f);
    EXPECT_EQ(p->At(-1, 0), 0.0f);
    EXPECT_EQ(p->At(0, 3), 0.0f);
    // The smallest int shows that the range is checked before the index is multiplied by the
    // stride, where it would overflow.
    EXPECT_EQ(p->At(INT32_MIN, 0), 0.0f);
}

TEST_F(DaeSources, AnAccessorNamingItsOwnSourceReadsOnlyThatSourcesArray)
{
    // P, S and T name their own source id instead of an array id, and get the array inside that
    // source. Q does the same without an array and must fail, not fall back on the one P left
    // behind; R names an id that does not exist.
    const std::string text =
        "<r>" +
        Source("P", "<float_array id=\"A\" count=\"3\">7 8 9</float_array>",
               "<accessor source=\"#P\" count=\"1\" stride=\"3\">" + std::string(kXyz) + "</accessor>") +
        // No array of its own: the array read before belongs to P.
        Source("Q", "",
               "<accessor source=\"#Q\" count=\"1\" stride=\"3\">" + std::string(kXyz) + "</accessor>") +
        Source("R", "", "<accessor source=\"#nothing\" count=\"1\">" + std::string(kXyz) + "</accessor>") +
        // Arrays without an id serve only their own source.
        Source("S", "<float_array count=\"1\">5</float_array>",
               "<accessor source=\"#S\" count=\"1\"><param name=\"V\" type=\"float\"/></accessor>") +
        Source("T", "<float_array count=\"1\">6</float_array>",
               "<accessor source=\"#T\" count=\"1\"><param name=\"V\" type=\"float\"/></accessor>") +
        "</r>";
    // One result for each source in document order: P, Q, R, S, T.
    EXPECT_EQ(Read(text), (std::vector<bool>{true, false, false, true, true}));
    ASSERT_NE(Float("P"), nullptr);
    EXPECT_EQ(Float("P")->At(0, 2), 9.0f);
    EXPECT_EQ(Float("Q"), nullptr);
    EXPECT_EQ(Float("R"), nullptr);
    ASSERT_NE(Float("S"), nullptr);
    ASSERT_NE(Float("T"), nullptr);
    // S and T both hold an array without an id. 5 here and 6 below show that neither array was
    // taken for the other.
    EXPECT_EQ(Float("S")->At(0, 0), 5.0f);
    EXPECT_EQ(Float("T")->At(0, 0), 6.0f);
}

TEST_F(DaeSources, ParamsGiveComponentOffsetsByTypeSize)
{
    struct Case
    {
        const char* params;
        std::vector<uint32_t> offsets;
    };
    // A param without a name gives no offset but still takes up its size. So X, unnamed, Z gives 0
    // and 2, and an unnamed Float2 puts Q at 2. A FLOAT3 counts three and pushes the next param to
    // 3. Type names ignore case, and an unknown type counts as one value.
    const Case cases[] = {
        {"<param name=\"X\" type=\"float\"/><param type=\"float\"/><param name=\"Z\" type=\"float\"/>",
         {0, 2}},
        {"<param name=\"P\" type=\"FLOAT3\"/><param name=\"Q\" type=\"float\"/>", {0, 1, 2, 3}},
        {"<param type=\"Float2\"/><param name=\"Q\" type=\"odd_type\"/>", {2}},
        {"<param name=\"M\" type=\"float4x4\"/>", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The cases share one store, so each gets ids of its own: S0 with array S0a, S1 with S1a
        // and so on.
        const std::string id = "S" + std::to_string(n++);
        Read(
            "<r>" +
            Source(id, "<float_array id=\"" + id + "a\" count=\"4\">1 2 3 4</float_array>",
                   "<accessor source=\"#" + id + "a\" count=\"1\" stride=\"4\">" + c.params + "</accessor>") +
            "</r>");
        ASSERT_NE(Float(id.c_str()), nullptr);
        EXPECT_EQ(Float(id.c_str())->componentOffsets, c.offsets) << c.params;
    }
    EXPECT_EQ(DaeTypeSize("FLOAT3"), 3u);
    EXPECT_EQ(DaeTypeSize("float4x4"), 16u);
    EXPECT_EQ(DaeTypeSize("unknown"), 1u);
}

TEST_F(DaeSources, ArraysReadTheirCountOrWhatTheyHold)
{
    const std::string text =
        "<r>" +
        // Any white space separates; a count beyond the values pads with 0.
        Source("tabs", "<float_array id=\"t\" count=\"5\">1\t2\n3\r\n  4</float_array>",
               "<accessor source=\"#t\" count=\"5\"><param name=\"V\" type=\"float\"/></accessor>") +
        // Without a count the array holds the values present.
        Source("free", "<float_array id=\"f\">1 2 3</float_array>",
               "<accessor source=\"#f\" count=\"3\"><param name=\"V\" type=\"float\"/></accessor>") +
        Source("empty", "<float_array id=\"e\" count=\"0\"/>",
               "<accessor source=\"#e\" count=\"4\"><param name=\"V\" type=\"float\"/></accessor>") +
        Source("names", "<Name_array id=\"n\" count=\"3\">Hip Knee</Name_array>",
               "<accessor source=\"#n\" count=\"3\"><param name=\"J\" type=\"name\"/></accessor>") +
        "</r>";
    // Only the name array fails: numbers can be padded with 0, but there is no name to stand in
    // for a missing one.
    EXPECT_EQ(Read(text), (std::vector<bool>{true, true, true, false})) << "fewer names than the count fail";
    const DaeFloatAccessor* tabs = Float("tabs");
    ASSERT_NE(tabs, nullptr);
    std::vector<float> values;
    // Runs one past the declared 5: index 4 reads the padding and index 5 lies outside, and both
    // give 0.
    for (int i = 0; i < 6; ++i) {
        values.push_back(tabs->At(i, 0));
    }
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4, 0, 0}));
    ASSERT_NE(Float("free"), nullptr);
    EXPECT_EQ(Float("free")->At(2, 0), 3.0f);
    // An accessor asking four elements of an array of length 0 is still accepted, and each of them
    // reads as 0.
    ASSERT_NE(Float("empty"), nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Float("empty")->At(i, 0), 0.0f);
    }
}

// A count says how long an array is, not how much to allocate: what the
// text lacks reads as 0 (or fails, for names) without being stored.
TEST_F(DaeSources, DeclaredCountsLengthenArraysWithoutStoringThePadding)
{
    // Two thousand million floats would take 8 GB, so the test could hardly pass if the declared
    // length were allocated.
    const std::string huge = "2000000000";
    const std::string text =
        "<r>" +
        Source("f", "<float_array id=\"fa\" count=\"" + huge + "\">1 2 3</float_array>",
               "<accessor source=\"#fa\" count=\"" + huge +
                   "\"><param name=\"V\" type=\"float\"/></accessor>") +
        Source("i", "<int_array id=\"ia\" count=\"" + huge + "\">4 5</int_array>",
               "<accessor source=\"#ia\" count=\"2\"><param name=\"V\" type=\"int\"/></accessor>") +
        Source("n", "<Name_array id=\"na\" count=\"" + huge + "\">Hip Knee</Name_array>",
               "<accessor source=\"#na\" count=\"" + huge +
                   "\"><param name=\"J\" type=\"name\"/></accessor>") +
        // Values past the count are still dropped.
        Source("cut", "<float_array id=\"ca\" count=\"2\">7 8 9</float_array>",
               "<accessor source=\"#ca\" count=\"3\"><param name=\"V\" type=\"float\"/></accessor>") +
        "</r>";
    EXPECT_EQ(Read(text), (std::vector<bool>{true, true, false, true}));
    const DaeFloatAccessor* f = Float("f");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->array, nullptr);
    EXPECT_EQ(f->array->size(), 3u) << "only the values present are stored";
    // 1 shifted by 24 is 16777216; a larger declared count is held down to that. The accessor's
    // count follows the array's, though just three values are in memory.
    EXPECT_EQ(f->count, uint32_t(1) << 24) << "the padded length, as far as it is believed";
    EXPECT_EQ(f->At(2, 0), 3.0f);
    EXPECT_EQ(f->At(3, 0), 0.0f);
    // The last index still inside the believed length reads as padding, with no value stored for
    // it.
    EXPECT_EQ(f->At((1 << 24) - 1, 0), 0.0f);
    const DaeFloatAccessor* cut = Float("cut");
    ASSERT_NE(cut, nullptr);
    // The accessor asks for 3, but the array was cut to its own count of 2. The 9 is gone, and
    // index 2 gives 0.
    EXPECT_EQ(cut->count, 2u);
    EXPECT_EQ(cut->At(1, 0), 8.0f);
    EXPECT_EQ(cut->At(2, 0), 0.0f);
}

TEST_F(DaeSources, WhatIsBuiltByAccessorCountsIsPaidForFromOneAllowance)
{
    // The two halves use up the allowance to the byte, and that is still within it; the single
    // byte after that goes over.
    EXPECT_TRUE(m_store.Afford(DaeSourceStore::kMaxBuiltBytes / 2));
    EXPECT_TRUE(m_store.Afford(DaeSourceStore::kMaxBuiltBytes / 2));
    EXPECT_FALSE(m_store.OverBudget());
    EXPECT_FALSE(m_store.Afford(1));
    EXPECT_TRUE(m_store.OverBudget());
    // Going over is remembered, so even a request for nothing is refused from then on.
    EXPECT_FALSE(m_store.Afford(0)) << "once spent, the document stays over";
    DaeSourceStore other;
    // A fresh store has spent nothing, so this refusal comes from the size of the request alone.
    EXPECT_FALSE(other.Afford(UINT64_MAX));
}

TEST_F(DaeSources, MatrixListsAndTexts)
{
    // The text is 0 1 2 up to 15, so each value equals its place in the matrix, counted row by
    // row.
    std::string sixteen;
    for (int i = 0; i < 16; ++i) {
        sixteen += std::to_string(i) + " ";
    }
    const std::string text =
        "<r>" +
        Source("named", "<float_array id=\"m\" count=\"16\">" + sixteen + "</float_array>",
               "<accessor source=\"#m\" count=\"1\" stride=\"16\"><param name=\"T\" "
               "type=\"float4x4\"/></accessor>") +
        Source("unnamed", "<float_array id=\"u\" count=\"16\">" + sixteen + "</float_array>",
               "<accessor source=\"#u\" count=\"1\" stride=\"16\"><param type=\"float4x4\"/></accessor>") +
        "</r>";
    Read(text);
    std::vector<TMat4> list;
    // The scale touches only the translation, the last column of the first three rows: value 3
    // becomes 1.5, while 4 at the start of the second row and 15 in the corner stay as they are.
    EXPECT_TRUE(DaeSourceStore::ReadMatrixList(list, Float("named"), 0.5f));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].row[0].w, 1.5f) << "translation scaled";
    EXPECT_EQ(list[0].row[1].x, 4.0f);
    EXPECT_EQ(list[0].row[3].w, 15.0f);
    // Two recognisable matrices show that an accessor whose only param has no name leaves the list
    // alone, neither cleared nor filled, and that this is no failure.
    std::vector<TMat4> untouched(2, Translation(9, 9, 9));
    EXPECT_TRUE(DaeSourceStore::ReadMatrixList(untouched, Float("unnamed"), 1.0f));
    EXPECT_EQ(untouched.size(), 2u);
    EXPECT_EQ(untouched[1], Translation(9, 9, 9));

    TMat4 m;
    // Six values for sixteen places: the first row is 2 0 0 and 100 * 0.01 = 1, the second starts
    // 0 2, and the rest stays as in the identity matrix. A line break separates values like a
    // space.
    DaeParseMatrixText(m, "2 0 0 100\n0 2", 0.01f);
    EXPECT_EQ(m.row[0].x, 2.0f);
    EXPECT_EQ(m.row[0].w, 1.0f);
    EXPECT_EQ(m.row[1].y, 2.0f);
    EXPECT_EQ(m.row[2].z, 1.0f) << "values the text lacks keep the identity's";
    EXPECT_EQ(m.row[3].w, 1.0f);
}

// --- Loading and registration ------------------------------------------------

class DaeFileTest : public ModelDrawTest
{
protected:
    // Serves the text before asking for the container, and waits for the load, so the state and
    // lists are final on return. The caller has to hold the result: when the container goes, its
    // cache entry goes too.
    std::shared_ptr<TContainerFile> Load(const std::string& name, const std::string& text)
    {
        m_files.Serve(name, text);
        return LoadContainerFile(str(name.c_str()), true);
    }
    // In list order and with repeats, so tests can also see how many meshes share a name.
    std::vector<std::string> MeshNames(TContainerFile& file)
    {
        std::vector<std::string> names;
        for (auto it = file.GetMeshes().Begin(); it != file.GetMeshes().End(); ++it) {
            names.push_back((*it)->GetName().c_str());
        }
        return names;
    }

    MemoryFiles m_files;
};

// Wraps the nodes in a visual scene and makes the scene element point to it by id. Without that
// link the nodes are not placed and no model comes of them.
std::string FileScene(const std::string& nodes)
{
    return "<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene>";
}

const std::string kTriangle = FloatSource("pos", "0 0 0  1 0 0  0 1 0", 3, "XYZ");
// Refers to the vertices as g-vtx, so it fits only a geometry with the id g.
const std::string kTriangleElement = "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" "
                                     "offset=\"0\"/><p>0 1 2</p></triangles>";

TEST_F(DaeFileTest, BadFilesFailOnceWithOneLogLineNamingThem)
{
    // 5000 levels of nesting, not one of them closed. The parser has to come back with an error
    // the test can read.
    std::string deep;
    for (int i = 0; i < 5000; ++i) {
        deep += "<node>";
    }
    struct Case
    {
        const char* name;
        std::string text;
        const char* line;
    };
    // Where the message ends in text from the XML parser, the expected line stops at the colon
    // before it. Cutting the document after 200 characters leaves elements open.
    const Case cases[] = {
        {"models/empty.dae", "", "ERROR: Collada File models/empty.dae has no root element."},
        {"models/comment.dae", "<!-- nothing -->",
         "ERROR: Collada File models/comment.dae has no root element."},
        {"models/lower.dae", "<collada/>", "ERROR: Collada File models/lower.dae missing 'COLLADA' element."},
        {"models/cut.dae", Collada(Geometries(Geometry("g", kTriangle, kTriangleElement))).substr(0, 200),
         "ERROR: Collada File models/cut.dae is not well-formed XML: "},
        {"models/deep.dae", "<COLLADA>" + deep,
         "ERROR: Collada File models/deep.dae is not well-formed XML: "},
        // Sources that cannot be read, in a geometry that draws nothing.
        {"models/few-names.dae",
         Collada(Geometries(Geometry(
             "g", "<source id=\"j\"><Name_array id=\"ja\" count=\"3\">Hip Knee</Name_array></source>", ""))),
         "ERROR: Collada File models/few-names.dae: source j fails: its Name_array holds 2 of the 3 names "
         "its "
         "count declares"},
        {"models/huge-names.dae",
         Collada(Geometries(Geometry(
             "g", "<source id=\"j\"><IDREF_array id=\"ja\" count=\"2000000000\">a</IDREF_array></source>",
             ""))),
         "ERROR: Collada File models/huge-names.dae: source j fails: its IDREF_array holds 1 of the "
         "2000000000 "
         "names its count declares"},
        {"models/no-array.dae",
         Collada(
             Geometries(Geometry("g", Source("s", "", "<accessor source=\"#nothing\" count=\"1\"/>"), ""))),
         "ERROR: Collada File models/no-array.dae: source s fails: its accessor reads \"#nothing\", no array "
         "read before it"},
    };
    // Holding the containers keeps their cache entries alive. That is why the later load of
    // models/lower.dae meets the failed container and does not make a new one that would read the
    // good bytes.
    std::vector<std::shared_ptr<TContainerFile>> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = Load(c.name, c.text);
        kept.push_back(file);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->GetLoadState(), TAsset::kFailed);
        EXPECT_TRUE(m_log.Contains(c.line)) << m_log.Text();
        EXPECT_TRUE(file->GetMeshes().IsEmpty());
    }
    // No bytes were served under this name. The container is still made and returned; only its
    // load fails.
    auto missing = LoadContainerFile(str("models/missing.dae"), true);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetLoadState(), TAsset::kFailed);
    EXPECT_TRUE(m_log.Contains("ERROR: Collada File models/missing.dae could not be read."));

    // A failed file is not read again, even when its bytes have become good.
    m_files.Serve("models/lower.dae", Collada(Geometries(Geometry("g", kTriangle, kTriangleElement))));
    auto lower = LoadContainerFile(str("models/lower.dae"), true);
    EXPECT_FALSE(lower->Load());
    EXPECT_TRUE(lower->GetMeshes().IsEmpty());
}

TEST_F(DaeFileTest, AUtf16DocumentIsRefusedAsUtf16)
{
    const std::string utf8 = Collada("");
    // The marks are built with an explicit length. The third text has no mark, so it can be
    // recognised only by the zero byte after its first character.
    std::string little("\xff\xfe", 2), big("\xfe\xff", 2), bare;
    for (char c : utf8) {
        // The zero is appended as a char: as a string literal it would end at once and add
        // nothing.
        little += std::string(1, c) + '\0';
        big += std::string(1, '\0') + c;
        bare += std::string(1, c) + '\0';
    }
    const std::pair<const char*, std::string> cases[] = {
        {"models/little.dae", little}, {"models/big.dae", big}, {"models/bare.dae", bare}};
    for (const auto& [name, text] : cases) {
        auto file = Load(name, text);
        EXPECT_EQ(file->GetLoadState(), TAsset::kFailed) << name;
        EXPECT_TRUE(m_log.Contains(std::string("ERROR: Collada File ") + name +
                                   " is UTF-16 text; only UTF-8 documents are read."))
            << m_log.Text();
    }
    // Read as UTF-8, these texts would stop at the first zero byte and be blamed for a missing
    // root, which would hide the real cause.
    EXPECT_FALSE(m_log.Contains("has no root element"));
}

TEST_F(DaeFileTest, AnUpperCaseExtensionIsAColladaFileToo)
{
    auto file = Load("models/SHOUT.DAE", Collada(Geometries(Geometry("g", kTriangle, kTriangleElement))));
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->GetClassName(), "TDaeFile");
    EXPECT_EQ(file->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(MeshNames(*file), (std::vector<std::string>{"g"}));
    // The extension is dropped whatever its case, while the rest of the name keeps its capitals.
    EXPECT_EQ(m_assets.FindAsset("models/SHOUT<g>"), file->GetMeshes().Front());
    EXPECT_EQ(TDaeFile("x.Dae").MakeContainedAssetName(), str("x"));
}

// Each element the reader leaves out is named once per document, and a
// geometry that made no mesh is no missing one.
TEST_F(DaeFileTest, ElementsThatAreNotReadAreNamedOnceEach)
{
    // Two polylist elements and two translate elements, one in each node, put the rule of one line
    // per kind to the test. Geometry p holds nothing but primitives of kinds that are not read, so
    // it makes no mesh.
    const std::string polygons =
        "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#p-vtx\" offset=\"0\"/><vcount>3</vcount>"
        "<p>0 1 2</p></polylist><polylist count=\"1\"/><polygons count=\"1\"/>";
    const std::string nodes =
        "<node id=\"a\"><translate>1 2 3</translate><rotate>0 0 1 90</rotate><scale>2 2 2</scale>"
        "<instance_geometry url=\"#p\"/><instance_node url=\"#b\"/><instance_light url=\"#l\"/>"
        "<instance_camera url=\"#c\"/><node id=\"b\"><translate>1 1 1</translate>"
        "<instance_geometry url=\"#g\"/></node></node>";
    const std::string animation = "<library_animations><animation id=\"outer\"><animation "
                                  "id=\"inner\"/></animation></library_animations>";
    const std::string body =
        Geometries(Geometry("g", kTriangle, kTriangleElement) + Geometry("p", kTriangle, polygons)) +
        "<library_lights/><library_cameras/>" + animation + FileScene(nodes);
    auto file = Load("models/rich.dae", Collada(body));
    // Parts that are left out cost a warning, not the load.
    EXPECT_EQ(file->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(MeshNames(*file), (std::vector<std::string>{"g"}));
    const std::string log = m_log.Text();
    for (const char* what : {"<polylist>", "<polygons>", "<translate>", "<rotate>", "<scale>",
                             "<instance_node>", "<instance_light>", "<instance_camera>", "<library_lights>",
                             "<library_cameras>", "<animation> inside an <animation>"}) {
        const std::string line = std::string("WARNING: Collada File models/rich.dae: ") + what +
                                 " is not read; what it holds is left out";
        // Searching again from one character past the first hit finds a second copy of the line,
        // if there is one.
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << what << "\n" << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << what << " named twice";
    }
    // Node a places p, which exists but made no mesh. Calling it unknown would send the reader of
    // the log looking for the wrong fault.
    EXPECT_EQ(log.find("no such geometry"), std::string::npos) << log;
}

TEST_F(DaeFileTest, AnEmptyPrimitiveMakesNoMeshAndFailsNothing)
{
    // Both primitives declare a count of 0, one without any input and one with an empty index
    // list. Declaring 1 with an empty list fails the file instead, as a later test shows.
    const std::string empty = "<triangles count=\"0\"/><lines count=\"0\"><input semantic=\"VERTEX\" "
                              "source=\"#e-vtx\"/><p></p></lines>";
    auto file = Load("models/empty-part.dae", Collada(Geometries(Geometry("g", kTriangle, kTriangleElement) +
                                                                 Geometry("e", kTriangle, empty))));
    EXPECT_EQ(file->GetLoadState(), TAsset::kLoaded) << m_log.Text();
    EXPECT_EQ(MeshNames(*file), (std::vector<std::string>{"g"}));
}

// Counts far past the values present, as a few hundred hostile bytes may
// declare: read in bounded memory, and refused with a line naming the file.
TEST_F(DaeFileTest, CountsFarPastTheTextAreReadInBoundedMemory)
{
    const std::string huge = std::to_string(1 << 24);
    // The skin's joint array holds two names and declares 2000000000. Names are not padded, so the
    // source fails and the document with it.
    const std::string names =
        Geometries(Geometry("g", kTriangle, kTriangleElement)) +
        "<library_controllers><controller id=\"c\"><skin source=\"#g\"><source id=\"j\"><Name_array "
        "id=\"ja\" "
        "count=\"2000000000\">a b</Name_array><technique_common><accessor source=\"#ja\" "
        "count=\"2000000000\">"
        "<param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source></skin></controller>"
        "</library_controllers>" +
        FileScene("<node id=\"n\"><instance_controller "
                  "url=\"#c\"><skeleton>#n</skeleton></instance_controller></node>");
    // Each animation declares 16777216 key times and as many matrices, while the text holds two
    // times and a single matrix value. Numbers are padded, so these sources are not refused at
    // once as the names are; it is the matrices built from them that run into the limit.
    std::string keys;
    // All twenty draw on the one allowance of the document, and together they pass the 128 MB
    // named in the error line.
    for (int i = 0; i < 20; ++i) {
        const std::string id = "k" + std::to_string(i);
        keys +=
            "<animation><source id=\"" + id + "-t\"><float_array id=\"" + id + "-ta\" count=\"" + huge +
            "\">0 1</float_array><technique_common><accessor source=\"#" + id + "-ta\" count=\"" + huge +
            "\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common></source><source id=\"" +
            id + "-k\"><float_array id=\"" + id + "-ka\" count=\"" + huge +
            "\">1</float_array><technique_common><accessor source=\"#" + id + "-ka\" count=\"" + huge +
            "\" stride=\"16\"><param name=\"T\" type=\"float4x4\"/></accessor></technique_common></source>"
            "<sampler id=\"" +
            id + "-s\"><input semantic=\"INPUT\" source=\"#" + id +
            "-t\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-k\"/></sampler><channel source=\"#" + id +
            "-s\" target=\"Bone" + std::to_string(i) + "/transform\"/></animation>";
    }
    auto named = Load("models/names.dae", Collada(names));
    EXPECT_EQ(named->GetLoadState(), TAsset::kFailed);
    auto keyed = Load("models/keys.dae", Collada("<library_animations>" + keys + "</library_animations>"));
    EXPECT_EQ(keyed->GetLoadState(), TAsset::kFailed);
    EXPECT_TRUE(keyed->GetAnimations().IsEmpty());
    EXPECT_TRUE(
        m_log.Contains("ERROR: Collada File models/keys.dae: its accessors ask for more than 128 MB of "
                       "matrices and names; what is past that is left out"))
        << m_log.Text();
}

TEST_F(DaeFileTest, ALoadedFileIsNotReadAgain)
{
    auto file = Load("models/once.dae", Collada(Geometries(Geometry("g", kTriangle, kTriangleElement))));
    ASSERT_EQ(file->GetLoadState(), TAsset::kLoaded);
    // From here on a second read would find broken XML, so a Load that still answers true must
    // have used the first result.
    m_files.Serve("models/once.dae", "<broken");
    EXPECT_TRUE(file->Load());
    // A second read that appended to the list would show here as two.
    EXPECT_EQ(file->GetMeshes().Size(), 1u);
}

TEST_F(DaeFileTest, ADocumentWithoutLibrariesIsAnEmptyContainer)
{
    // The second argument goes into the asset element. No library and no scene is a valid
    // document, and the lists are just empty.
    auto file = Load("models/bare.dae", Collada("", "<up_axis>Z_UP</up_axis>"));
    EXPECT_EQ(file->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(file->GetCameras().IsEmpty());
    EXPECT_TRUE(file->GetMeshes().IsEmpty());
    EXPECT_TRUE(file->GetModels().IsEmpty());
    EXPECT_TRUE(file->GetAnimations().IsEmpty());
}

// A document that makes no model still loads, but one line says why
// nothing of it is drawn; a scene that places something says nothing.
TEST_F(DaeFileTest, AFileThatMakesNoModelSaysWhy)
{
    const std::string geometry = Geometries(Geometry("g", kTriangle, kTriangleElement));
    const std::string placed = FileScene("<node id=\"n\"><instance_geometry url=\"#g\"/></node>");
    struct Case
    {
        const char* name;
        std::string text;
        const char* line; // "" for none
    };
    // Each case gets one step further: nothing at all, a geometry without a scene, a scene element
    // that points nowhere, and a scene that places the geometry. The middle two still keep their
    // mesh and say so in the line.
    const Case cases[] = {
        {"models/void.dae", Collada(""),
         "nothing was loaded: it has no <scene>, and no geometry or animation "
         "was read"},
        {"models/shapes.dae", Collada(geometry), "no model was loaded: it has no <scene> (kept: 1 mesh)"},
        {"models/unnamed.dae", Collada(geometry + "<scene/>"),
         "no model was loaded: its <scene> names no visual scene (kept: 1 mesh)"},
        {"models/whole.dae", Collada(geometry + placed), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = Load(c.name, c.text);
        EXPECT_EQ(file->GetLoadState(), TAsset::kLoaded) << m_log.Text();
        const std::string prefix = std::string("Collada File ") + c.name + ": ";
        if (*c.line) {
            EXPECT_TRUE(m_log.Contains("WARNING: " + prefix + c.line)) << m_log.Text();
        } else {
            // Looks for the prefix without the word WARNING, so no line of any kind may begin this
            // way for a file that makes its model.
            EXPECT_EQ(m_log.Text().find(prefix), std::string::npos) << m_log.Text();
            EXPECT_EQ(file->GetModels().Size(), 1u);
        }
    }
}

TEST_F(DaeFileTest, TheUnitScalesAndTheUpAxisChangesNothing)
{
    struct Case
    {
        const char* asset;
        float scale;
    };
    // A missing or unreadable meter value counts as 1. The last case sets both an axis and a unit,
    // to show that the unit works and the axis does not.
    const Case cases[] = {
        {"<unit meter=\"0.01\" name=\"centimeter\"/>", 0.01f},
        {"<unit name=\"none\"/>", 1.0f},
        {"<unit meter=\"lots\"/>", 1.0f},
        {"", 1.0f},
        {"<up_axis>Z_UP</up_axis>", 1.0f},
        {"<up_axis>X_UP</up_axis><unit meter=\"2\"/>", 2.0f},
    };
    const std::string body = Geometries(Geometry("g", kTriangle, kTriangleElement));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        ParsedDae dae(Collada(body, c.asset));
        EXPECT_EQ(dae.reader->GetUnitScale(), c.scale);
        auto meshes = dae.Meshes();
        ASSERT_EQ(meshes.size(), 1u);
        // The second corner of the triangle is (1, 0, 0), so its x is the scale itself. Turning
        // the model for its up axis would move the point off the x axis.
        EXPECT_TRUE(ExpectVec(PositionOf(meshes[0]->GetVertices()[1]), TVec3(c.scale, 0, 0)));
    }
}

TEST_F(DaeFileTest, TexturesAreLookedForBesideTheModelInTextures)
{
    // The last part of the base name is replaced by textures; a name without a folder leaves
    // textures alone, with no slash before it.
    EXPECT_EQ(ParsedDae(Collada(""), "models/house").reader->GetTextureFolder(), "models/textures");
    EXPECT_EQ(ParsedDae(Collada(""), "house").reader->GetTextureFolder(), "textures");
}

TEST_F(DaeFileTest, EveryMeshIsListedAndRegisteredUnderItsContainedNameOnly)
{
    // Three primitives in one geometry make three meshes, and each takes the geometry's id as its
    // name.
    const std::string elements =
        kTriangleElement +
        "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\"/><p>0 1</p></lines>"
        "<linestrip count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\"/><p>0 1 2</p>"
        "</linestrip>";
    auto file = Load("models/three.dae", Collada(Geometries(Geometry("g", kTriangle, elements))));
    ASSERT_EQ(file->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(MeshNames(*file), (std::vector<std::string>{"g", "g", "g"}));
    // All three are registered under one contained name, each replacing the one before it, so the
    // cache holds the linestrip's mesh. The other two can be reached only through the list.
    EXPECT_EQ(m_assets.FindAsset("models/three<g>"), file->GetMeshes().Back())
        << "the last of one name stands";
    EXPECT_EQ(m_assets.FindAsset("g"), nullptr) << "no bare geometry id";
    EXPECT_TRUE(file->GetCameras().IsEmpty());
}

TEST_F(DaeFileTest, AFileFailingPartWayKeepsWhatItBuilt)
{
    // The second primitive declares a triangle but gives no indices, so it fails after the first
    // has already become a mesh.
    const std::string elements =
        kTriangleElement +
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\"/><p></p></triangles>";
    auto file = Load("models/half.dae", Collada(Geometries(Geometry("g", kTriangle, elements))));
    EXPECT_EQ(file->GetLoadState(), TAsset::kFailed);
    // Answers the recorded failure. Reading again would list the first mesh a second time.
    EXPECT_FALSE(file->Load());
    ASSERT_EQ(file->GetMeshes().Size(), 1u);
    // Objects are registered before the load state is set, so a failed file still has its finished
    // meshes in the cache.
    EXPECT_EQ(m_assets.FindAsset("models/half<g>"), file->GetMeshes().Front());
    EXPECT_TRUE(m_log.Contains("models/half.dae"));
}

} // namespace
} // namespace QL50

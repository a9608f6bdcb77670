/*
 * Turns a parsed COLLADA tree into meshes, textures and effects, with the load driven from the
 * TDaeReader constructor. Text helpers turn element text into numbers and names, DaeSourceStore
 * keeps those arrays with accessors that address them by element and component, and the primitive
 * readers combine accessors with index tuples into 16-bit indexed meshes. References are looked up
 * at once in what is stored so far, so arrays must be read before accessors and sources before the
 * primitives that use them. Materials wait until one is first asked for. Short or malformed
 * numbers read as defaults, while structural errors are logged and clear m_ok without stopping the
 * remaining elements.
 */
#include "core/models/dae_reader.h"
#include "core/models/dae_xml.h"

#include "core/models/mesh.h"
#include "core/platform/log.h"
#include "core/renderer/effect_3d.h"
#include "core/renderer/texture.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace QL50 {

namespace {

using namespace dae_xml;

// Stands for "this vertex has no such index". Being negative, it makes DaeAccessor::At return the
// default value, and being the same for each tuple it never splits vertices in BuildPrimitiveMesh.
constexpr int32_t kAbsentIndex = INT32_MIN;

// Compares against fixed characters rather than calling isspace, so the result depends on neither
// the locale nor the sign of char.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

const char* SkipSpace(const char* p)
{
    while (*p && IsSpace(*p)) {
        ++p;
    }
    return p;
}

// Stops at the terminator as well as at white space, so a token that ends the text leaves p on the
// final zero and ends the callers' loops.
const char* SkipToken(const char* p)
{
    while (*p && !IsSpace(*p)) {
        ++p;
    }
    return p;
}

// Fits a list read from text to a declared count: values past the count are
// dropped, and the length is the count (at most kMaxDeclaredCount), so that
// the values the text lacks read as the default. The list itself never grows
// past what the text held: a few bytes cannot ask for gigabytes. No count
// keeps what the text held.
template <typename T> size_t FitToCount(std::vector<T>& list, const TiXmlElement* element)
{
    // A missing count and a negative one are treated alike: the default of -1 takes the same
    // branch.
    const int count = IntAttribute(element, "count", -1);
    if (count < 0) {
        return list.size();
    }
    const size_t length = size_t(std::min<int64_t>(count, kMaxDeclaredCount));
    // With a count of 6, a text of 8 values is cut to 6 and gives length 6, while a text of 4
    // keeps its 4 values and still gives length 6. Callers must therefore not use the length to
    // index the list directly.
    if (list.size() > length) {
        list.resize(length);
    }
    return length;
}

// Addresses the matrix row by row: index 7 is row 1 (7 / 4), component w (7 % 4 = 3). The index
// must lie in 0 to 15, as it is not checked here.
float& MatrixAt(TMat4& m, int index)
{
    TVec4& row = m.row[index / 4];
    switch (index % 4) {
    case 0:
        return row.x;
    case 1:
        return row.y;
    case 2:
        return row.z;
    default:
        return row.w;
    }
}

} // namespace

// Replaces out with one value for each token. A token that is not wholly a number becomes 0
// instead of being skipped, so the values after it keep their places: "1 x 3" gives 1, 0, 3. Null
// text gives an empty list.
void DaeParseFloats(std::vector<float>& out, const char* text)
{
    out.clear();
    const char* p = SkipSpace(text ? text : "");
    while (*p) {
        char* end = nullptr;
        const float value = std::strtof(p, &end);
        // Two ways to be malformed: strtof consumed nothing, or it stopped inside the token, as in
        // "1.5abc". Both must move p past the whole token, or the loop would stall or read the
        // rest as another value.
        if (end == p || (*end && !IsSpace(*end))) {
            out.push_back(0.0f);
            p = SkipToken(p);
        } else {
            out.push_back(value);
            p = end;
        }
        p = SkipSpace(p);
    }
}

// Same token rules as DaeParseFloats, so a fraction such as "3.5" counts as malformed and reads as
// 0. Keeping the places matters here because index lists are cut into tuples by position.
void DaeParseInts(std::vector<int32_t>& out, const char* text)
{
    out.clear();
    const char* p = SkipSpace(text ? text : "");
    while (*p) {
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (end == p || (*end && !IsSpace(*end))) {
            out.push_back(0);
            p = SkipToken(p);
        } else {
            // Where long has 64 bits, a value such as 3000000000 parses without trouble and would
            // wrap in the cast; the clamp turns it into 2147483647. For values beyond long itself,
            // strtol has already saturated.
            out.push_back(int32_t(std::clamp<long>(value, INT32_MIN, INT32_MAX)));
            p = end;
        }
        p = SkipSpace(p);
    }
}

// Splits on white space alone, so a name cannot contain a space. Null text gives an empty list.
void DaeParseNames(std::vector<std::string>& out, const char* text)
{
    out.clear();
    const char* p = SkipSpace(text ? text : "");
    while (*p) {
        const char* end = SkipToken(p);
        out.emplace_back(p, end);
        p = SkipSpace(end);
    }
}

// Number of array values that one accessor param of this type covers: "float3x4" gives 12. Case is
// ignored, and a type that is not in the table counts as one value.
unsigned DaeTypeSize(const std::string& typeName)
{
    static const std::unordered_map<std::string, unsigned> sizes = {
        {"bool", 1},
        {"datetime", 1},
        {"float", 1},
        {"int", 1},
        {"morphmethodtype", 1},
        {"name", 1},
        {"ncname", 1},
        {"nodetype", 1},
        {"string", 1},
        {"idref", 1},
        {"token", 1},
        {"uint", 1},
        {"upaxistype", 1},
        {"urifragmenttype", 1},
        {"versiontype", 1},
        {"fx_sampler_filter_common", 1},
        {"fx_sampler_wrap_common", 1},
        {"fx_surface_face_enum", 1},
        {"fx_surface_type_enum", 1},
        {"fx_opaque_enum", 1},
        {"fx_surface_format_hint_channels_enum", 1},
        {"fx_surface_format_hint_precision_enum", 1},
        {"fx_surface_format_hint_range_enum", 1},
        {"fx_surface_format_hint_option_enum", 1},
        {"bool2", 2},
        {"float2", 2},
        {"int2", 2},
        {"bool3", 3},
        {"float3", 3},
        {"int3", 3},
        {"bool4", 4},
        {"float4", 4},
        {"int4", 4},
        {"float2x2", 4},
        {"int2x2", 4},
        {"float2x3", 6},
        {"float3x2", 6},
        {"float7", 7},
        {"float2x4", 8},
        {"float4x2", 8},
        {"float3x3", 9},
        {"int3x3", 9},
        {"float3x4", 12},
        {"float4x3", 12},
        {"float4x4", 16},
        {"int4x4", 16},
    };
    std::string lower = typeName;
    // Lowers ASCII letters only, which is enough for the keys of the table and independent of the
    // locale.
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    const auto found = sizes.find(lower);
    return found == sizes.end() ? 1u : found->second;
}

// Overwrites as many entries of m as the text has values, up to 16, so a short text leaves the
// remaining entries as the caller passed them. The scale is applied afterwards to whatever the
// three entries then hold, hence m should be initialised first.
void DaeParseMatrixText(TMat4& m, const char* text, float scale)
{
    std::vector<float> values;
    DaeParseFloats(values, text);
    for (size_t i = 0; i < values.size() && i < 16; ++i) {
        MatrixAt(m, int(i)) = values[i];
    }
    // The w of the first three rows (values 3, 7 and 11 of the text) is the translation, the one
    // part measured in length units. Rotation and the last row must stay unscaled.
    m.row[0].w *= scale;
    m.row[1].w *= scale;
    m.row[2].w *= scale;
}

// Drops the first character without looking at it, turning "#box" into "box". A reference written
// without the leading mark would lose its first letter. Null and empty references give an empty
// string, which ReadAccessor does not look up among the named arrays.
std::string DaeReference(const char* reference)
{
    if (!reference || !*reference) {
        return std::string();
    }
    return std::string(reference + 1);
}

// Reads one component of one element, and the default value for anything out of range. With offset
// 0, stride 3 and component offsets 0, 1, 2, element 2 component 1 is value 1 + 3 * 2 = 7. The
// result is a reference either into the array or to a static default, so it must not be kept
// beyond the array's life.
template <typename T> const T& DaeAccessor<T>::At(int64_t element, int64_t component) const
{
    static const T none{};
    if (!array || element < 0 || element >= int64_t(count) || component < 0 ||
        component >= int64_t(componentOffsets.size())) {
        return none;
    }
    // Computed in 64 bits, since the product of a 32-bit stride and a large element number would
    // wrap in 32 bits and could land back inside the array.
    const int64_t index = int64_t(componentOffsets[size_t(component)]) + int64_t(stride) * element + offset;
    // Checked against the values really held, not the declared length. This is what makes the
    // values that a short text lacks read as the default.
    if (index < 0 || index >= int64_t(array->size())) {
        return none;
    }
    return (*array)[size_t(index)];
}

// At is defined in this source file, so it has to be instantiated here for the three kinds of
// array that the store holds; a further element type needs its own line.
template struct DaeAccessor<float>;
template struct DaeAccessor<std::string>;
template struct DaeAccessor<int32_t>;

// --- Sources ---------------------------------------------------------------

namespace {

// Each reader sets the array's length (see FitToCount).
bool ParseArray(std::vector<float>& out, size_t& length, const TiXmlElement* element)
{
    DaeParseFloats(out, Text(element));
    length = FitToCount(out, element);
    return true;
}

// As for floats, a text shorter than its count is accepted, and the missing entries read as 0
// through At.
bool ParseArray(std::vector<int32_t>& out, size_t& length, const TiXmlElement* element)
{
    DaeParseInts(out, Text(element));
    length = FitToCount(out, element);
    return true;
}

// Fewer names than the count fail: a joint list that lost names would bind
// the wrong bones.
bool ParseArray(std::vector<std::string>& out, size_t& length, const TiXmlElement* element)
{
    DaeParseNames(out, Text(element));
    length = FitToCount(out, element);
    // Four declared names with three in the text fail. Surplus names have already been cut by
    // FitToCount, and without a count the length equals the size, so both of those pass.
    return length <= out.size();
}

} // namespace

// Reads an array element into the store and returns where it lives. Accessors keep this pointer
// and lengths is keyed by it, so a stored array must never move or be removed while the store is
// in use. An element without an id gets its own unnamed entry, reachable only through the pointer
// returned.
template <typename T>
const std::vector<T>* DaeSourceStore::ReadArray(Arrays<T>& arrays, const TiXmlElement* element, bool& ok)
{
    const std::string id = Attribute(element, "id");
    std::vector<T>* array = nullptr;
    if (id.empty()) {
        arrays.unnamed.emplace_back();
        array = &arrays.unnamed.back();
    } else {
        auto found = arrays.named.find(id);
        if (found != arrays.named.end()) {
            // The first array with an id wins. A repeat is not parsed and leaves ok as it was, so
            // accessors already built on the first one keep seeing the same values.
            return &found->second;
        }
        array = &arrays.named[id];
    }
    // ParseArray stands on the left of the && so that it runs even when an earlier array has
    // failed.
    ok = ParseArray(*array, arrays.lengths[array], element) && ok;
    return array;
}

// Gives the declared length recorded by ReadArray, which may exceed array->size(). The array must
// not be null, because the fallback reads its size.
template <typename T> size_t DaeSourceStore::LengthOf(const Arrays<T>& arrays, const std::vector<T>* array)
{
    const auto found = arrays.lengths.find(array);
    return found == arrays.lengths.end() ? array->size() : found->second;
}

// Reserves bytes from a fixed budget. A refusal is permanent: after the first one, even a small
// request fails, and the constructor reports it through OverBudget.
bool DaeSourceStore::Afford(uint64_t bytes)
{
    // Subtracting from the limit rather than adding to m_built avoids overflow for a huge request.
    // It relies on m_built never passing the limit, which this test maintains.
    if (m_overBudget || bytes > kMaxBuiltBytes - m_built) {
        m_overBudget = true;
        return false;
    }
    m_built += bytes;
    return true;
}

// Reads the arrays of one source and then its accessor, which needs them stored. The m_last
// pointers matter only during this call. On failure, why receives the first reason found, and what
// could be read stays in the store.
bool DaeSourceStore::ReadSource(const TiXmlElement* source, std::string* why)
{
    bool ok = true;
    m_lastFloats = nullptr;
    m_lastInts = nullptr;
    m_lastNames = nullptr;
    // The array read last is the one a self-naming accessor reads.
    if (const TiXmlElement* e = Child(source, "float_array")) {
        m_lastFloats = ReadArray(m_floats, e, ok);
    }
    if (const TiXmlElement* e = Child(source, "int_array")) {
        m_lastInts = ReadArray(m_ints, e, ok);
        // Each later kind clears the earlier pointers, so at most one kind is left for
        // ReadAccessor. With both a float and an int array present, a self-naming accessor reads
        // the ints.
        m_lastFloats = nullptr;
    }
    for (const char* kind : {"Name_array", "IDREF_array"}) {
        if (const TiXmlElement* e = Child(source, kind)) {
            // Kept apart from ok so that the message is written only when this very array is short
            // and nothing failed before it.
            bool whole = true;
            m_lastNames = ReadArray(m_names, e, whole);
            m_lastFloats = nullptr;
            m_lastInts = nullptr;
            if (!whole && ok && why) {
                *why = std::string("its ") + kind + " holds " + std::to_string(m_lastNames->size()) +
                       " of the " + Attribute(e, "count") + " names its count declares";
            }
            ok = whole && ok;
        }
    }
    // The accessor is read even after a failed array, but then without why, so that its message
    // cannot replace the first reason.
    ok = ReadAccessor(source, ok ? why : nullptr) && ok;
    // Cleared so that the next source cannot pick up an array of this one.
    m_lastFloats = nullptr;
    m_lastInts = nullptr;
    m_lastNames = nullptr;
    return ok;
}

// Looks across the three kinds because they share one id space: an id used by a float source is
// taken for ints and names too.
bool DaeSourceStore::HasAccessor(const std::string& id) const
{
    return m_floats.accessors.count(id) || m_ints.accessors.count(id) || m_names.accessors.count(id);
}

// Translates an accessor element into offsets that At can use. Each named param adds one offset
// for each value of its type; an unnamed param adds none but still takes up room. Three float
// params named X, nothing and Z give offsets 0 and 2.
template <typename T>
DaeAccessor<T> DaeSourceStore::BuildAccessor(const TiXmlElement* accessor, const std::vector<T>* array,
                                             size_t length)
{
    DaeAccessor<T> result;
    result.array = array;
    if (!array || !accessor) {
        return result;
    }
    const int count = IntAttribute(accessor, "count", 0);
    const int stride = IntAttribute(accessor, "stride", 0);
    const int offset = IntAttribute(accessor, "offset", 0);
    // Zero, negative and missing strides all become 1, and bad offsets become 0, so the unsigned
    // fields never receive a negative number.
    result.stride = stride > 0 ? uint32_t(stride) : 1u;
    result.offset = offset > 0 ? uint32_t(offset) : 0u;
    // Elements past the array read the default anyway; a count beyond it
    // only makes matrix lists huge.
    result.count = count > 0 ? uint32_t(std::min<size_t>(size_t(count), length)) : 0u;
    if (result.count == 0) {
        // Without elements the array pointer is dropped, which makes At answer with the default at
        // its first test.
        result.array = nullptr;
        return result;
    }
    if (length == 0) {
        return result;
    }
    uint32_t index = 0;
    for (const TiXmlElement* param = accessor->FirstChildElement("param"); param;
         param = param->NextSiblingElement("param")) {
        const unsigned size = DaeTypeSize(Attribute(param, "type"));
        if (!Attribute(param, "name").empty()) {
            for (unsigned k = 0; k < size; ++k) {
                result.componentOffsets.push_back(index + k);
            }
        }
        index += size;
        // Bounds the memory that a long run of matrix params could ask for. It is tested after
        // each param, so the list can pass 4096 by the size of the last one.
        if (result.componentOffsets.size() > 4096) {
            break;
        }
    }
    return result;
}

// Ties the source's id to an accessor over the array that its reference names. Named arrays are
// tried first, floats before ints before names; a reference to the source itself falls back to the
// array just read. Having no accessor is not an error.
bool DaeSourceStore::ReadAccessor(const TiXmlElement* source, std::string* why)
{
    const std::string sid = Attribute(source, "id");
    // The first accessor stored under an id stays, so pointers handed out by FindFloatSource are
    // not redirected by a later source with the same id.
    if (HasAccessor(sid)) {
        return true;
    }
    const TiXmlElement* accessor = Child(Child(source, "technique_common"), "accessor");
    if (!accessor) {
        return true;
    }
    const std::string ref = DaeReference(accessor->Attribute("source"));
    const std::vector<float>* floats = nullptr;
    const std::vector<int32_t>* ints = nullptr;
    const std::vector<std::string>* names = nullptr;
    if (!ref.empty() && m_floats.named.count(ref)) {
        floats = &m_floats.named[ref];
    } else if (!ref.empty() && m_ints.named.count(ref)) {
        ints = &m_ints.named[ref];
    } else if (!ref.empty() && m_names.named.count(ref)) {
        names = &m_names.named[ref];
    } else if (ref == sid) {
        floats = m_lastFloats;
        ints = m_lastInts;
        names = m_lastNames;
    }
    // The reference is resolved before the check for an empty source id, so an unresolved array is
    // reported even for a source that no input could name.
    if (!floats && !ints && !names) {
        if (why) {
            *why = "its accessor reads \"" + Attribute(accessor, "source") + "\", no array read before it";
        }
        return false;
    }
    // Sources without an id cannot be named by any input.
    if (sid.empty()) {
        return true;
    }
    if (floats) {
        m_floats.accessors[sid] = BuildAccessor(accessor, floats, LengthOf(m_floats, floats));
    } else if (ints) {
        m_ints.accessors[sid] = BuildAccessor(accessor, ints, LengthOf(m_ints, ints));
    } else {
        m_names.accessors[sid] = BuildAccessor(accessor, names, LengthOf(m_names, names));
    }
    return true;
}

// Null when the id is unknown or belongs to an int or name source: values are not converted
// between kinds.
const DaeFloatAccessor* DaeSourceStore::FindFloatSource(const std::string& id) const
{
    const auto found = m_floats.accessors.find(id);
    return found == m_floats.accessors.end() ? nullptr : &found->second;
}

const DaeFloatAccessor* DaeSourceStore::FindFloatSource(const TiXmlElement* input) const
{
    if (!input || !input->Attribute("source")) {
        return nullptr;
    }
    return FindFloatSource(DaeReference(input->Attribute("source")));
}

// Null for a missing input, a missing source attribute and a source whose values are not names
// alike, so callers cannot tell these cases apart.
const DaeNameAccessor* DaeSourceStore::FindNameSource(const TiXmlElement* input) const
{
    if (!input || !input->Attribute("source")) {
        return nullptr;
    }
    const auto found = m_names.accessors.find(DaeReference(input->Attribute("source")));
    return found == m_names.accessors.end() ? nullptr : &found->second;
}

// Builds one matrix for each element, taking components 0 to 15 row by row. The list is left
// untouched when there is no accessor, or when the stride is 16 but no param is named. The return
// value is true in each case.
bool DaeSourceStore::ReadMatrixList(std::vector<TMat4>& list, const DaeFloatAccessor* accessor, float scale)
{
    if (!accessor || (accessor->stride == 16 && accessor->componentOffsets.empty())) {
        return true;
    }
    list.assign(accessor->count, TMat4());
    for (uint32_t i = 0; i < accessor->count; ++i) {
        TMat4& m = list[i];
        for (int k = 0; k < 16; ++k) {
            MatrixAt(m, k) = accessor->At(i, k);
        }
        // As in DaeParseMatrixText, only the translation is converted to the reader's unit; the
        // two have to agree or matrices from different elements would not fit together.
        m.row[0].w *= scale;
        m.row[1].w *= scale;
        m.row[2].w *= scale;
    }
    return true;
}

// --- Effects' small readers -------------------------------------------------

int DaeFilterValue(const std::string& text)
{
    // The lookup is case-sensitive, and a name that is not listed falls back to 1, the same value
    // as LINEAR.
    static const std::map<std::string, int> filters = {
        {"NONE", 0},
        {"NEAREST", 0},
        {"LINEAR", 1},
        {"NEAREST_MIPMAP_NEAREST", 0},
        {"LINEAR_MIPMAP_NEAREST", 1},
        {"NEAREST_MIPMAP_LINEAR", 1},
        {"LINEAR_MIPMAP_LINEAR", 1},
    };
    const auto found = filters.find(text);
    return found == filters.end() ? 1 : found->second;
}

int DaeWrapValue(const std::string& text)
{
    // BORDER and NONE share the value of CLAMP, while a name that is not listed is treated as
    // WRAP.
    static const std::map<std::string, int> wraps = {
        {"WRAP", 1}, {"MIRROR", 2}, {"CLAMP", 0}, {"BORDER", 0}, {"NONE", 0},
    };
    const auto found = wraps.find(text);
    return found == wraps.end() ? 1 : found->second;
}

// Gives four zeros, alpha included, when there is no color child. A list of three values gets
// alpha 0, and values past the fourth are ignored.
TColor DaeReadColor(const TiXmlElement* element)
{
    TColor colour(0.0f, 0.0f, 0.0f, 0.0f);
    if (const TiXmlElement* value = Child(element, "color")) {
        std::vector<float> values;
        DaeParseFloats(values, Text(value));
        values.resize(4, 0.0f);
        colour = TColor(values[0], values[1], values[2], values[3]);
    }
    return colour;
}

// Uses the first value of the text and ignores the rest; a missing child and an empty text both
// give 0.
float DaeReadFloat(const TiXmlElement* element)
{
    if (const TiXmlElement* value = Child(element, "float")) {
        std::vector<float> values;
        DaeParseFloats(values, Text(value));
        return values.empty() ? 0.0f : values[0];
    }
    return 0.0f;
}

// --- The reader -------------------------------------------------------------

TDaeReader::TDaeReader(const str& baseName, const str& fileName, const TiXmlElement* root)
    : m_root(root), m_fileName(fileName)
{
    const std::string base(baseName.c_str());
    // A base name of "models/hero/body" gives the folder "models/hero/textures"; one without a
    // slash gives plain "textures".
    const size_t slash = base.rfind('/');
    m_textureFolder = (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + "textures";

    double metres = 0.0;
    const TiXmlElement* unit = Child(Child(root, "asset"), "unit");
    // m_unitScale keeps its initial value unless the attribute parses as a number. This must come
    // before the geometry is read, because vertex positions are multiplied by the scale as the
    // meshes are built.
    if (unit && unit->QueryDoubleAttribute("meter", &metres) == TIXML_SUCCESS) {
        m_unitScale = float(metres);
    }

    for (const char* unread : {"library_lights", "library_cameras"}) {
        if (Child(root, unread)) {
            WarnUnread(std::string("<") + unread + ">");
        }
    }
    // Each reader is called on the left of the &&, so a failed step does not skip the next one. It
    // also means m_ok is looked at after the call returns, which keeps a failure that
    // FindMaterialEffect recorded in m_ok meanwhile.
    m_ok = ReadGeometryLibrary() && m_ok;
    m_ok = ReadScenes() && m_ok;
    m_ok = ReadAnimationLibraries() && m_ok;
    // Checked last, once the readers above have had their chance to draw on the budget.
    if (m_sources.OverBudget()) {
        m_ok =
            Fail("its accessors ask for more than " + std::to_string(DaeSourceStore::kMaxBuiltBytes >> 20) +
                 " MB of matrices and names; what is past that is left out");
    }
    if (m_models.IsEmpty()) {
        WarnNoModel();
    }
}

namespace {

std::string Counted(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// Explains in the log why no model came out, and lists what was still kept, for example "2 meshes
// and 1 animation". It changes no state and does not count as a failure.
void TDaeReader::WarnNoModel()
{
    // A scene that names a visual scene has said why it made no model.
    for (const TiXmlElement* scene = Child(m_root, "scene"); scene;
         scene = scene->NextSiblingElement("scene")) {
        if (Child(scene, "instance_visual_scene")) {
            return;
        }
    }
    // Such a file still loads (its meshes and animations may serve another
    // model), but whoever expected something drawn learns why nothing is.
    const char* why = Child(m_root, "scene") ? "its <scene> names no visual scene" : "it has no <scene>";
    const size_t meshes = m_meshes.Size(), animations = m_animations.Size();
    if (meshes == 0 && animations == 0) {
        LogLine(StrPrintf(
            "WARNING: Collada File %s: nothing was loaded: %s, and no geometry or animation was read",
            m_fileName.c_str(), why));
        return;
    }
    std::string kept;
    if (meshes > 0) {
        kept = Counted(meshes, "mesh", "meshes");
    }
    if (animations > 0) {
        kept += (kept.empty() ? "" : " and ") + Counted(animations, "animation", "animations");
    }
    LogLine(StrPrintf("WARNING: Collada File %s: no model was loaded: %s (kept: %s)", m_fileName.c_str(), why,
                      kept.c_str()));
}

TDaeReader::~TDaeReader() = default;

// Logs and returns false in each case, so that callers can write "return Fail(...)" or chain it
// after ||.
bool TDaeReader::Fail(const std::string& what)
{
    LogLine(StrPrintf("ERROR: Collada File %s: %s", m_fileName.c_str(), what.c_str()));
    return false;
}

bool TDaeReader::ReadSource(const TiXmlElement* source)
{
    std::string why;
    return m_sources.ReadSource(source, &why) || Fail("source " + Attribute(source, "id") + " fails: " + why);
}

// The set remembers what has been reported, so a file with hundreds of polylist elements gives one
// line instead of hundreds.
void TDaeReader::WarnUnread(const std::string& what)
{
    if (m_warnedUnread.insert(what).second) {
        LogLine(StrPrintf("WARNING: Collada File %s: %s is not read; what it holds is left out",
                          m_fileName.c_str(), what.c_str()));
    }
}

// Maps a position index of the file to the vertices made from it. One position can give several
// vertices, so data held for positions has to be applied to the whole list. Null when no map was
// recorded for this mesh.
const std::map<int32_t, std::vector<uint32_t>>* TDaeReader::FindVertexMap(const TMesh* mesh) const
{
    const auto found = m_vertexMaps.find(mesh);
    return found == m_vertexMaps.end() ? nullptr : &found->second;
}

// --- Geometries -------------------------------------------------------------

bool TDaeReader::ReadGeometryLibrary()
{
    const TiXmlElement* library = Child(m_root, "library_geometries");
    bool ok = true;
    for (const TiXmlElement* geometry = Child(library, "geometry"); geometry;
         geometry = geometry->NextSiblingElement("geometry")) {
        ok = ReadGeometry(geometry) && ok;
    }
    return ok;
}

bool TDaeReader::ReadGeometry(const TiXmlElement* geometry)
{
    const std::string id = Attribute(geometry, "id");
    // Known from here on, even should no element of it make a mesh.
    m_geometryParts[id];
    bool ok = true;
    for (const TiXmlElement* mesh = Child(geometry, "mesh"); mesh; mesh = mesh->NextSiblingElement("mesh")) {
        ok = ReadMesh(id, mesh) && ok;
    }
    return ok;
}

// Reads the sources first, since FindPositionSource and ReadInputs look them up by id. Each
// primitive element becomes a mesh of its own. They are made kind by kind in the order of the
// table, not in document order, and one that fails does not stop the others.
bool TDaeReader::ReadMesh(const std::string& geometryId, const TiXmlElement* mesh)
{
    bool ok = true;
    for (const TiXmlElement* source = Child(mesh, "source"); source;
         source = source->NextSiblingElement("source")) {
        ok = ReadSource(source) && ok;
    }
    const DaeFloatAccessor* positions = FindPositionSource(mesh);
    static const std::pair<const char*, int> kinds[] = {
        {"triangles", kTriangleList}, {"trifans", kTriangleFan}, {"tristrips", kTriangleStrip},
        {"lines", kLineList},         {"linestrip", kLineStrip}, {"linestrips", kLineStrip},
    };
    // The general polygon elements are not read; a geometry of them makes no mesh.
    for (const char* unread : {"polylist", "polygons"}) {
        if (Child(mesh, unread)) {
            WarnUnread(std::string("<") + unread + ">");
        }
    }
    for (const auto& kind : kinds) {
        for (const TiXmlElement* element = Child(mesh, kind.first); element;
             element = element->NextSiblingElement(kind.first)) {
            ok = ReadPrimitives(geometryId, positions, element, kind.second) && ok;
        }
    }
    return ok;
}

// The last POSITION input found decides, even if its source cannot be resolved, in which case the
// result is null and the vertices end up at the origin.
const DaeFloatAccessor* TDaeReader::FindPositionSource(const TiXmlElement* mesh) const
{
    const DaeFloatAccessor* found = nullptr;
    for (const TiXmlElement* vertices = Child(mesh, "vertices"); vertices;
         vertices = vertices->NextSiblingElement("vertices")) {
        for (const TiXmlElement* input = Child(vertices, "input"); input;
             input = input->NextSiblingElement("input")) {
            if (Attribute(input, "semantic") == "POSITION") {
                found = m_sources.FindFloatSource(input);
            }
        }
    }
    return found;
}

// Records which accessor and which place in the index tuple each channel uses. The VERTEX input
// supplies only the offset; its accessor was set by ReadPrimitives from the mesh's vertices
// element.
bool TDaeReader::ReadInputs(const std::string& geometryId, const TiXmlElement* element,
                            PrimitiveInputs& inputs)
{
    int position = 0;
    int largest = -1;
    for (const TiXmlElement* input = Child(element, "input"); input;
         input = input->NextSiblingElement("input"), ++position) {
        // Inputs without an offset take their place among the inputs.
        const int offset = IntAttribute(input, "offset", position);
        // The upper bound keeps the stride at 1025 or less, so a tuple's size cannot get out of
        // hand or overflow.
        if (offset < 0 || offset > 1024) {
            return Fail("geometry " + geometryId + " has an input offset out of range");
        }
        // Taken before the semantic is looked at: unused inputs also occupy a place in the tuple,
        // and leaving them out would misalign the indices.
        largest = std::max(largest, offset);
        const std::string semantic = Attribute(input, "semantic");
        const int set = IntAttribute(input, "set", 0);
        if (semantic == "VERTEX") {
            inputs.position.offset = offset;
            inputs.hasPosition = true;
        } else if (semantic == "TEXCOORD") {
            // Bounds the resize below, which would otherwise grow to whatever set number the file
            // gives. The input is skipped, but its offset has already been counted.
            if (set < 0 || set > 64) {
                continue;
            }
            if (inputs.texCoords.size() <= size_t(set)) {
                inputs.texCoords.resize(size_t(set) + 1);
            }
            inputs.texCoords[size_t(set)] = Binding{m_sources.FindFloatSource(input), offset};
        } else if (semantic == "NORMAL" && set <= 0) {
            inputs.normal = Binding{m_sources.FindFloatSource(input), offset};
        } else if (semantic == "COLOR" && set <= 0) {
            inputs.color = Binding{m_sources.FindFloatSource(input), offset};
        }
    }
    // Offsets 0, 1 and 3 give a stride of 4. Without inputs largest is still -1 and the stride 0,
    // which ReadPrimitives rejects before dividing by it.
    inputs.stride = largest + 1;
    return true;
}

namespace {

// The tuples of one "p", whole tuples only.
std::vector<int32_t> ReadTuples(const TiXmlElement* p, int stride)
{
    std::vector<int32_t> values;
    DaeParseInts(values, Text(p));
    // A trailing partial tuple is cut: 10 values with stride 3 leave 9. Later code can then index
    // any place of a tuple without a bounds check. The stride must be above zero.
    values.resize(values.size() / size_t(stride) * size_t(stride));
    return values;
}

void AppendTuple(std::vector<int32_t>& out, const std::vector<int32_t>& from, size_t tuple, int stride)
{
    out.insert(out.end(), from.begin() + long(tuple * size_t(stride)),
               from.begin() + long((tuple + 1) * size_t(stride)));
}

} // namespace

// Collects the index tuples of one primitive element and hands them to BuildPrimitiveMesh. The
// count attribute limits lists only; for strips and fans nothing but a count of 0 matters.
bool TDaeReader::ReadPrimitives(const std::string& geometryId, const DaeFloatAccessor* positions,
                                const TiXmlElement* element, int kind)
{
    // An element that declares no primitives draws nothing and fails nothing.
    const int count = IntAttribute(element, "count", -1);
    if (count == 0) {
        return true;
    }
    const std::string material = Attribute(element, "material");
    PrimitiveInputs inputs;
    inputs.position.source = positions;
    if (!ReadInputs(geometryId, element, inputs)) {
        return false;
    }
    if (inputs.stride <= 0) {
        return Fail("geometry " + geometryId + " has a primitive element without inputs");
    }
    const int stride = inputs.stride;
    std::vector<int32_t> tuples;
    if (kind == kTriangleList || kind == kLineList) {
        // Whole primitives of the first "p", at most count of them.
        const size_t perPrimitive = kind == kTriangleList ? 3 : 2;
        tuples = ReadTuples(Child(element, "p"), stride);
        // With stride 2, 20 values are 10 tuples and 3 whole triangles, so 18 values are kept; a
        // count of 2 would keep 12. Without a count the text alone decides.
        size_t primitives = tuples.size() / size_t(stride) / perPrimitive;
        if (count >= 0) {
            primitives = std::min(primitives, size_t(count));
        }
        tuples.resize(primitives * perPrimitive * size_t(stride));
    } else {
        // Each "p" is one strip or fan. One keeps its kind; several are
        // unrolled into one list, as a single draw cannot restart a strip.
        std::vector<std::vector<int32_t>> strips;
        for (const TiXmlElement* p = Child(element, "p"); p; p = p->NextSiblingElement("p")) {
            strips.push_back(ReadTuples(p, stride));
        }
        if (strips.size() == 1) {
            tuples = std::move(strips[0]);
        } else {
            for (const std::vector<int32_t>& strip : strips) {
                const size_t n = strip.size() / size_t(stride);
                if (kind == kLineStrip) {
                    // Written as i + 1 < n because n is unsigned: n - 1 would wrap for an empty
                    // strip. The fan and strip loops are written the same way.
                    for (size_t i = 0; i + 1 < n; ++i) {
                        AppendTuple(tuples, strip, i, stride);
                        AppendTuple(tuples, strip, i + 1, stride);
                    }
                } else if (kind == kTriangleFan) {
                    // A fan of 5 tuples gives the triangles 0 1 2, 0 2 3 and 0 3 4, with the first
                    // tuple shared by each of them.
                    for (size_t i = 1; i + 1 < n; ++i) {
                        AppendTuple(tuples, strip, 0, stride);
                        AppendTuple(tuples, strip, i, stride);
                        AppendTuple(tuples, strip, i + 1, stride);
                    }
                } else {
                    // Every second triangle of a strip turns the other way.
                    for (size_t i = 0; i + 2 < n; ++i) {
                        const bool odd = (i % 2) == 1;
                        // For a strip of 4 tuples this gives 0 1 2 and then 2 1 3; swapping the
                        // first two corners keeps both triangles facing the same way.
                        AppendTuple(tuples, strip, odd ? i + 1 : i, stride);
                        AppendTuple(tuples, strip, odd ? i : i + 1, stride);
                        AppendTuple(tuples, strip, i + 2, stride);
                    }
                }
            }
            // The tuples now form a plain list, so the kind has to follow. Fans and triangle
            // strips both end up as triangle lists.
            kind = kind == kLineStrip ? kLineList : kTriangleList;
        }
    }
    // Also catches strip elements without any "p" and strips too short to give a single primitive
    // when unrolled.
    if (tuples.empty()) {
        return Fail("geometry " + geometryId + " has a primitive element without indices");
    }
    return BuildPrimitiveMesh(geometryId, material, inputs, tuples, kind);
}

namespace {

// Identifies a vertex by the indices it was made from, not by its values. Two corners share a
// vertex only if position, normal or colour, and texture coordinate indices all match; this is a
// total order, as std::map needs.
struct DaeVertexKey
{
    int32_t position;
    int32_t attribute;
    int32_t texCoord;

    bool operator<(const DaeVertexKey& o) const
    {
        if (position != o.position) {
            return position < o.position;
        }
        if (attribute != o.attribute) {
            return attribute < o.attribute;
        }
        return texCoord < o.texCoord;
    }
};

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

// Merges equal index tuples into shared vertices and builds the index list. For tuples (0,0),
// (0,1), (0,0) of position and normal it makes two vertices and the indices 0, 1, 0. A mesh is
// stored only when the whole element fits into 16-bit indices.
bool TDaeReader::BuildPrimitiveMesh(const std::string& geometryId, const std::string& material,
                                    const PrimitiveInputs& inputs, const std::vector<int32_t>& tuples,
                                    int kind)
{
    const int stride = inputs.stride;
    const Binding none;
    // Colours are used only when there is no usable normal source; with both present the normals
    // win and the colours are dropped.
    const bool lit = inputs.color.source && !inputs.normal.source;
    const Binding& attribute = lit ? inputs.color : inputs.normal;
    const Binding* texCoord = &none;
    // The lowest-numbered set whose source was found is used. The list may hold gaps, as
    // ReadInputs sizes it by the set number.
    for (const Binding& set : inputs.texCoords) {
        if (set.source) {
            texCoord = &set;
            break;
        }
    }
    // Gives the absent index for a missing channel rather than reading its offset, which would
    // pick up another channel's index. Offsets are below the stride by construction, so the read
    // stays inside the tuple.
    auto indexOf = [&](size_t tuple, const Binding& binding, bool present) {
        return present ? tuples[tuple * size_t(stride) + size_t(binding.offset)] : kAbsentIndex;
    };

    const size_t tupleCount = tuples.size() / size_t(stride);
    std::map<DaeVertexKey, uint32_t> keys;
    std::map<int32_t, std::vector<uint32_t>> positionMap;
    std::vector<TVertex> vertices;
    std::vector<TLitVertex> litVertices;
    std::vector<uint16_t> indices;
    indices.reserve(tupleCount);
    const float scale = m_unitScale;
    for (size_t t = 0; t < tupleCount; ++t) {
        const DaeVertexKey key{indexOf(t, inputs.position, inputs.hasPosition),
                               indexOf(t, attribute, attribute.source != nullptr),
                               indexOf(t, *texCoord, texCoord->source != nullptr)};
        auto found = keys.find(key);
        if (found == keys.end()) {
            // The number of keys so far equals the number of vertices so far, since each new key
            // adds exactly one vertex below. Any change must keep the two in step.
            const uint32_t index = uint32_t(keys.size());
            if (index >= kMaxMeshVertices) {
                return Fail("geometry " + geometryId +
                            " has more vertices in one element than 16-bit indices reach");
            }
            found = keys.emplace(key, index).first;
            // Vertices without a position index stay out of the map, so its keys are indices that
            // came from the file.
            if (key.position != kAbsentIndex) {
                positionMap[key.position].push_back(index);
            }
            const DaeFloatAccessor* p = inputs.position.source;
            const float x = p ? p->At(key.position, 0) * scale : 0.0f;
            const float y = p ? p->At(key.position, 1) * scale : 0.0f;
            const float z = p ? p->At(key.position, 2) * scale : 0.0f;
            const DaeFloatAccessor* tc = texCoord->source;
            const float u = tc ? tc->At(key.texCoord, 0) : 0.0f;
            // COLLADA counts v upwards from the bottom of the image, so it is flipped: 0.25
            // becomes 0.75. A source with a single component gives v = 0, not a flipped default of
            // 1.
            const float v = tc && tc->Components() >= 2 ? 1.0f - tc->At(key.texCoord, 1) : 0.0f;
            const DaeFloatAccessor* a = attribute.source;
            if (lit) {
                TLitVertex vertex;
                vertex.x = x;
                vertex.y = y;
                vertex.z = z;
                // The channels are clamped before they are packed into 32 bits; alpha is written
                // as 0, and a fourth component in the source is not read.
                const TColor colour(Clamp01(a->At(key.attribute, 0)), Clamp01(a->At(key.attribute, 1)),
                                    Clamp01(a->At(key.attribute, 2)), 0.0f);
                vertex.color = TColor32(colour).argb;
                vertex.u = u;
                vertex.v = v;
                litVertices.push_back(vertex);
            } else {
                TVertex vertex;
                vertex.x = x;
                vertex.y = y;
                vertex.z = z;
                // Without a normal source the normal stays as TVertex initialises it. Normals are
                // not multiplied by the unit scale, since they are directions.
                if (a) {
                    vertex.nx = a->At(key.attribute, 0);
                    vertex.ny = a->At(key.attribute, 1);
                    vertex.nz = a->At(key.attribute, 2);
                }
                vertex.u = u;
                vertex.v = v;
                vertices.push_back(vertex);
            }
        }
        // The cast loses nothing, as indices at or above kMaxMeshVertices were refused when their
        // vertex was made.
        indices.push_back(uint16_t(found->second));
    }

    std::shared_ptr<TMeshImpl> mesh;
    const str name(geometryId.c_str());
    if (lit) {
        TLitVertex* array = new TLitVertex[litVertices.size()];
        std::copy(litVertices.begin(), litVertices.end(), array);
        mesh = std::make_shared<TMeshImpl>(name, array, unsigned(litVertices.size()), indices, kind);
    } else {
        TVertex* array = new TVertex[vertices.size()];
        std::copy(vertices.begin(), vertices.end(), array);
        mesh = std::make_shared<TMeshImpl>(name, array, unsigned(vertices.size()), indices, kind);
    }
    // Keyed by the mesh's address, which stays valid because m_geometryParts and m_meshes below
    // share ownership of the mesh.
    m_vertexMaps[mesh.get()] = std::move(positionMap);
    // Stores the material name used by the primitive element, not an effect, because the material
    // libraries may not have been read yet.
    m_geometryParts[geometryId].push_back(DaeGeometryPart{mesh, material, std::string(), std::string()});
    m_meshes.PushBack(mesh);
    return true;
}

// --- Images, effects and materials -----------------------------------------

bool TDaeReader::FindMaterialEffect(std::shared_ptr<T3dEffect>& result, const std::string& materialId)
{
    if (!m_materialsRead) {
        // Set before reading, so the libraries are read once even if that fails.
        m_materialsRead = true;
        m_ok = ReadMaterialLibraries() && m_ok;
    }
    const auto found = m_effects.find(materialId);
    if (found != m_effects.end()) {
        result = found->second;
    }
    return true;
}

// Two kinds of nothing: a null pointer means the id was never entered, while a pointer to an empty
// shared_ptr means the entry exists but has no texture.
const std::shared_ptr<TTexture>* TDaeReader::FindImage(const std::string& id) const
{
    const auto found = m_images.find(id);
    return found == m_images.end() ? nullptr : &found->second;
}

// The order is required: effects look up images by id, and materials look up effects. Each lookup
// copies what is there at that moment, so a later definition would not reach it.
bool TDaeReader::ReadMaterialLibraries()
{
    bool ok = true;
    for (const TiXmlElement* library = Child(m_root, "library_images"); library;
         library = library->NextSiblingElement("library_images")) {
        ok = ReadImages(library) && ok;
    }
    for (const TiXmlElement* library = Child(m_root, "library_effects"); library;
         library = library->NextSiblingElement("library_effects")) {
        for (const TiXmlElement* effect = Child(library, "effect"); effect;
             effect = effect->NextSiblingElement("effect")) {
            ok = ReadEffect(effect) && ok;
        }
    }
    for (const TiXmlElement* library = Child(m_root, "library_materials"); library;
         library = library->NextSiblingElement("library_materials")) {
        for (const TiXmlElement* material = Child(library, "material"); material;
             material = material->NextSiblingElement("material")) {
            ok = ReadMaterial(material) && ok;
        }
    }
    return ok;
}

bool TDaeReader::ReadImages(const TiXmlElement* element)
{
    bool ok = true;
    for (const TiXmlElement* image = Child(element, "image"); image;
         image = image->NextSiblingElement("image")) {
        ok = ReadImage(image) && ok;
    }
    return ok;
}

// Keeps just the file name of the path and looks for it in the texture folder: "..\maps\skin.png"
// becomes "skin.png" there. A texture that cannot be found is logged, but the load does not fail.
bool TDaeReader::ReadImage(const TiXmlElement* image)
{
    const TiXmlElement* from = Child(image, "init_from");
    if (!from) {
        return true;
    }
    const std::string id = Attribute(image, "id");
    std::string path = Text(from);
    // Comes before the search for the last slash, so that paths written with backslashes are cut
    // as well.
    std::replace(path.begin(), path.end(), '\\', '/');
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        path.erase(0, slash + 1);
    }
    const std::string fullName = m_textureFolder + "/" + path;
    std::shared_ptr<TTexture> texture;
    if (!path.empty()) {
        texture = TTexture::Get(str(fullName.c_str()));
    }
    if (!texture) {
        LogLine(
            StrPrintf("ERROR: Collada File %s: image %s not found", m_fileName.c_str(), fullName.c_str()));
    }
    // Entered even when the texture is null, so the id is known to FindImage.
    m_images[id] = texture;
    return true;
}

// Images, surfaces, samplers and technique are read in that order because each step resolves names
// entered by the one before. An effect without profile_COMMON gets no entry from here, although
// its images are still read.
bool TDaeReader::ReadEffect(const TiXmlElement* effect)
{
    bool ok = ReadImages(effect);
    const TiXmlElement* profile = Child(effect, "profile_COMMON");
    if (!profile) {
        return ok;
    }
    ok = ReadImages(profile) && ok;
    const std::string id = Attribute(effect, "id");
    ok = ReadSurfaceParams(profile) && ok;
    ok = ReadSamplerParams(profile) && ok;
    ok = ReadTechnique(profile, id) && ok;
    return ok;
}

// Enters each surface's sid into m_images as another name for its image, so that a sampler can
// find the texture through the surface. A surface that names an unknown image gets a null texture.
bool TDaeReader::ReadSurfaceParams(const TiXmlElement* profile)
{
    for (const TiXmlElement* param = Child(profile, "newparam"); param;
         param = param->NextSiblingElement("newparam")) {
        const TiXmlElement* surface = Child(param, "surface");
        if (!surface) {
            continue;
        }
        const TiXmlElement* from = Child(surface, "init_from");
        std::shared_ptr<TTexture> image = from ? m_images[Text(from)] : nullptr;
        m_images[Attribute(param, "sid")] = image;
    }
    return true;
}

// The sampler's source is a surface sid, found in m_images. Sids of different effects share these
// maps and a later one replaces an earlier one, which is why each effect must finish its technique
// before the next is read.
bool TDaeReader::ReadSamplerParams(const TiXmlElement* profile)
{
    for (const TiXmlElement* param = Child(profile, "newparam"); param;
         param = param->NextSiblingElement("newparam")) {
        const TiXmlElement* sampler = Child(param, "sampler2D");
        if (!sampler) {
            continue;
        }
        DaeSampler& entry = m_samplers[Attribute(param, "sid")];
        const TiXmlElement* source = Child(sampler, "source");
        entry.texture = source ? m_images[Text(source)] : nullptr;
        entry.filter = DaeFilterValue(Text(Child(sampler, "magfilter")));
        entry.wrapS = DaeWrapValue(Text(Child(sampler, "wrap_s")));
        entry.wrapT = DaeWrapValue(Text(Child(sampler, "wrap_t")));
    }
    return true;
}

// Uses the first shading model found in the order of the table, whatever the order in the file,
// and ignores the others. Phong and blinn are lit in the same mode as lambert.
bool TDaeReader::ReadTechnique(const TiXmlElement* profile, const std::string& effectId)
{
    const TiXmlElement* technique = Child(profile, "technique");
    static const std::pair<const char*, int> models[] = {
        {"lambert", T3dEffect::kLightingLit},
        {"constant", T3dEffect::kLightingEmissive},
        {"phong", T3dEffect::kLightingLit},
        {"blinn", T3dEffect::kLightingLit},
    };
    for (const auto& model : models) {
        if (const TiXmlElement* shading = Child(technique, model.first)) {
            auto effect = std::make_shared<T3dEffect>();
            effect->SetLightingMode(model.second);
            const bool ok = ReadShading(shading, effect);
            effect->SetCullMode(TEffect::kCullNone);
            m_effects[effectId] = effect;
            return ok;
        }
    }
    // A profile this reader cannot shade is an effect that is not there.
    m_effects[effectId] = nullptr;
    return true;
}

// Fills the device material and, for a textured diffuse, the effect's texture state. A channel
// without a color child reads as zero.
bool TDaeReader::ReadShading(const TiXmlElement* shading, const std::shared_ptr<T3dEffect>& effect)
{
    TDeviceMaterial material;
    material.emissive = DaeReadColor(Child(shading, "emission"));
    material.ambient = DaeReadColor(Child(shading, "ambient"));
    material.specular = DaeReadColor(Child(shading, "specular"));
    material.power = DaeReadFloat(Child(shading, "shininess"));
    const TiXmlElement* diffuse = Child(shading, "diffuse");
    if (const TiXmlElement* texture = Child(diffuse, "texture")) {
        // With a texture the file gives no separate diffuse colour, so full white is used; the
        // zero colour that DaeReadColor would return here would not do as a neutral value.
        material.diffuse = TColor(1.0f, 1.0f, 1.0f, 1.0f);
        // An unknown sampler name creates a default entry instead of failing, so the effect still
        // gets its material.
        const DaeSampler& sampler = m_samplers[Attribute(texture, "texture")];
        effect->SetTexture(sampler.texture);
        effect->SetTextureFilter(sampler.filter);
        effect->SetTextureAddress(sampler.wrapS, sampler.wrapT);
    } else {
        material.diffuse = DaeReadColor(diffuse);
    }
    effect->SetMaterial(material);
    return true;
}

// Enters the effect under the material's id in the same map that holds the effects, which is where
// FindMaterialEffect looks. Materials that name one effect share a single object, so changing it
// through one of them affects the rest.
bool TDaeReader::ReadMaterial(const TiXmlElement* material)
{
    const std::string id = Attribute(material, "id");
    const TiXmlElement* instance = Child(material, "instance_effect");
    std::shared_ptr<T3dEffect> effect =
        instance ? m_effects[DaeReference(instance->Attribute("url"))] : nullptr;
    m_effects[id] = effect;
    return true;
}

} // namespace QL50

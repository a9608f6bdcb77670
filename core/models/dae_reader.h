#pragma once

// The reading state of one ".dae" load: the document's arrays and accessors,
// the tables that tie its libraries together, and the objects built from it.
// Lives only inside TDaeFile's read.

#include "core/models/container_file.h"
#include "core/models/model.h"
#include "core/models/skeletal_animation.h"
#include "core/platform/color.h"
#include "core/platform/matrix.h"
#include "core/platform/str.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TiXmlElement;

namespace QL50 {

class T3dEffect;
class TMesh;
class TSkeleton;
class TTexture;

// Text readers shared by the arrays, matrices and colours: numbers separated
// by any white space. A token that is no number reads 0.
void DaeParseFloats(std::vector<float>& out, const char* text);
void DaeParseInts(std::vector<int32_t>& out, const char* text);
// The white-space separated words of the text.
void DaeParseNames(std::vector<std::string>& out, const char* text);
// Components per value of a COLLADA type name, any case; 1 for names not known.
unsigned DaeTypeSize(const std::string& typeName);
// Fills m row by row from the text's numbers; values the text lacks stay as
// they were. The translation (elements 3, 7, 11) is multiplied by scale.
void DaeParseMatrixText(TMat4& m, const char* text, float scale);
// The id a reference names: the reference without its first character.
std::string DaeReference(const char* reference);

// How to read one source's values: component c of element i is
// array[componentOffsets[c] + stride * i + offset].
template <typename T> struct DaeAccessor
{
    const std::vector<T>* array = nullptr;
    uint32_t count = 0;
    uint32_t offset = 0;
    uint32_t stride = 1;
    std::vector<uint32_t> componentOffsets;

    unsigned Components() const { return unsigned(componentOffsets.size()); }
    // Checked in every bound: outside the elements, the components or the
    // array, the value is the type's default.
    const T& At(int64_t element, int64_t component) const;
};

using DaeFloatAccessor = DaeAccessor<float>;
using DaeNameAccessor = DaeAccessor<std::string>;

// The arrays and accessors of a document, by id. Arrays and sources are read
// once per id; the first reading wins.
class DaeSourceStore
{
public:
    // The arrays of one "source" element, then its accessor; false, with
    // the first reason in *why, when a part of it cannot be read.
    bool ReadSource(const TiXmlElement* source, std::string* why = nullptr);

    // The accessor of the source an element's "source" attribute names; null
    // when there is none.
    const DaeFloatAccessor* FindFloatSource(const TiXmlElement* input) const;
    const DaeNameAccessor* FindNameSource(const TiXmlElement* input) const;
    const DaeFloatAccessor* FindFloatSource(const std::string& id) const;

    // One matrix per element, row by row, translation times scale. An
    // accessor of stride 16 without named parameters leaves the list as it
    // is.
    static bool ReadMatrixList(std::vector<TMat4>& list, const DaeFloatAccessor* accessor, float scale);

    // Accessor counts may run to the arrays' declared lengths, far past the
    // values the text holds. Whatever is built by such a count (matrix lists,
    // keys, joint names) is paid for first from one allowance per document:
    // false, and the document marked over budget, once it is spent.
    static constexpr uint64_t kMaxBuiltBytes = uint64_t(128) << 20;
    bool Afford(uint64_t bytes);
    bool OverBudget() const { return m_overBudget; }

private:
    template <typename T> struct Arrays
    {
        std::map<std::string, std::vector<T>> named;
        // Arrays without an id serve only the source that holds them.
        std::list<std::vector<T>> unnamed;
        std::map<std::string, DaeAccessor<T>> accessors;
        // Each array's length: its declared count, which may be longer than
        // the values it holds (those past them read as the default).
        std::map<const std::vector<T>*, size_t> lengths;
    };

    template <typename T>
    const std::vector<T>* ReadArray(Arrays<T>& arrays, const TiXmlElement* element, bool& ok);
    template <typename T> static size_t LengthOf(const Arrays<T>& arrays, const std::vector<T>* array);
    bool ReadAccessor(const TiXmlElement* source, std::string* why);
    template <typename T>
    DaeAccessor<T> BuildAccessor(const TiXmlElement* accessor, const std::vector<T>* array, size_t length);
    bool HasAccessor(const std::string& id) const;

    Arrays<float> m_floats;
    Arrays<int32_t> m_ints;
    Arrays<std::string> m_names;
    // The arrays of the source being read, for an accessor that names its
    // own source.
    const std::vector<float>* m_lastFloats = nullptr;
    const std::vector<int32_t>* m_lastInts = nullptr;
    const std::vector<std::string>* m_lastNames = nullptr;
    uint64_t m_built = 0;
    bool m_overBudget = false;
};

// A mesh that a geometry or controller made, as a scene will place it.
struct DaeGeometryPart
{
    std::shared_ptr<TMesh> mesh;
    // The primitive element's material symbol; the bound material's id once
    // a scene has placed the part.
    std::string material;
    // The skeleton root of a skinned part; empty for the rest.
    std::string skeleton;
    // The id of the node that placed the part.
    std::string node;
};

struct DaeSampler
{
    std::shared_ptr<TTexture> texture;
    int filter = -1;
    int wrapS = -1;
    int wrapT = -1;
};

// Filter and wrap values of the sampler texts; 1 for texts not known.
int DaeFilterValue(const std::string& text);
int DaeWrapValue(const std::string& text);
TColor DaeReadColor(const TiXmlElement* element);
float DaeReadFloat(const TiXmlElement* element);

// Splits a key matrix (translation in the last column) into its rotation,
// translation and column scales.
void DaeDecomposeKey(TMat4 m, TVec4& rotation, TVec3& translation, TVec3& scale);

class TDaeReader
{
public:
    // Reads the whole document under root, a "COLLADA" element. baseName is
    // the container's base name (the texture folder comes from it); fileName
    // names the file in log lines.
    TDaeReader(const str& baseName, const str& fileName, const TiXmlElement* root);
    ~TDaeReader();

    TDaeReader(const TDaeReader&) = delete;
    TDaeReader& operator=(const TDaeReader&) = delete;

    bool IsOk() const { return m_ok; }
    float GetUnitScale() const { return m_unitScale; }
    const std::string& GetTextureFolder() const { return m_textureFolder; }

    TCameraList& GetCameras() { return m_cameras; }
    TMeshList& GetMeshes() { return m_meshes; }
    TModelList& GetModels() { return m_models; }
    TAnimationList& GetAnimations() { return m_animations; }

    DaeSourceStore& GetSources() { return m_sources; }
    // The parts each geometry id made; the engine vertices each position
    // index of a mesh became.
    const std::map<std::string, std::vector<DaeGeometryPart>>& GetGeometryParts() const
    {
        return m_geometryParts;
    }
    const std::map<int32_t, std::vector<uint32_t>>* FindVertexMap(const TMesh* mesh) const;

    // The effect of a material id; result stays as it was when there is none.
    // The image, effect and material libraries are read on the first call.
    bool FindMaterialEffect(std::shared_ptr<T3dEffect>& result, const std::string& materialId);
    // The skeleton built from the node of that id, built once.
    bool GetSkeleton(std::shared_ptr<TSkeleton>& out, const std::string& rootId);
    const std::shared_ptr<TTexture>* FindImage(const std::string& id) const;

private:
    struct Binding
    {
        const DaeFloatAccessor* source = nullptr;
        int offset = 0;
    };
    struct PrimitiveInputs
    {
        Binding position;
        bool hasPosition = false;
        Binding normal;
        Binding color;
        std::vector<Binding> texCoords;
        int stride = 0;
    };

    bool Fail(const std::string& what);
    // A "source" element into the store; one line saying why when it fails.
    bool ReadSource(const TiXmlElement* source);
    // One warning per document for each kind of element the reader leaves
    // out, naming it ("<polylist>").
    void WarnUnread(const std::string& what);
    // One line when the document made no model and nothing else said why.
    void WarnNoModel();

    // Geometries.
    bool ReadGeometryLibrary();
    bool ReadGeometry(const TiXmlElement* geometry);
    bool ReadMesh(const std::string& geometryId, const TiXmlElement* mesh);
    const DaeFloatAccessor* FindPositionSource(const TiXmlElement* mesh) const;
    bool ReadPrimitives(const std::string& geometryId, const DaeFloatAccessor* positions,
                        const TiXmlElement* element, int kind);
    bool ReadInputs(const std::string& geometryId, const TiXmlElement* element, PrimitiveInputs& inputs);
    bool BuildPrimitiveMesh(const std::string& geometryId, const std::string& material,
                            const PrimitiveInputs& inputs, const std::vector<int32_t>& tuples, int kind);

    // Images, effects and materials.
    bool ReadMaterialLibraries();
    bool ReadImages(const TiXmlElement* element);
    bool ReadImage(const TiXmlElement* image);
    bool ReadEffect(const TiXmlElement* effect);
    bool ReadSurfaceParams(const TiXmlElement* profile);
    bool ReadSamplerParams(const TiXmlElement* profile);
    bool ReadTechnique(const TiXmlElement* profile, const std::string& effectId);
    bool ReadShading(const TiXmlElement* shading, const std::shared_ptr<T3dEffect>& effect);
    bool ReadMaterial(const TiXmlElement* material);

    // Visual scenes, controllers and animations.
    struct SkinInputs
    {
        const DaeFloatAccessor* weights = nullptr;
        const DaeNameAccessor* jointNames = nullptr;
        const DaeFloatAccessor* inverseBinds = nullptr;
        int jointOffset = 0;
        int weightOffset = 0;
        int stride = 1;
        std::vector<int32_t> v;
        std::vector<int32_t> vcount;
    };

    bool ReadScenes();
    bool ReadVisualScene(const TiXmlElement* visualScene);
    void CollectInstances(const TiXmlElement* node, const std::string& visualSceneId,
                          const std::string& root);
    void ReadInstance(const std::string& nodeId, const TiXmlElement* instance, const std::string& root,
                      std::vector<DaeGeometryPart>& parts);
    bool AddGeometryParts(std::vector<DaeGeometryPart>& parts, const std::string& geometryId);
    bool AddControllerParts(std::vector<DaeGeometryPart>& parts, const std::string& controllerId,
                            const std::string& root);
    bool ReadController(const TiXmlElement* controller);
    bool ReadSkin(const std::string& controllerId, const TiXmlElement* skin, const DaeGeometryPart& part);
    bool BuildSkinMesh(const std::string& controllerId, const TMat4& bindShape, const SkinInputs& inputs,
                       const DaeGeometryPart& part);
    bool ReadAnimationLibraries();
    bool ReadAnimation(const TiXmlElement* animation,
                       std::vector<TSkeletalAnimation::TAnimationChannel>& channels, float& end);

    TCameraList m_cameras;
    TMeshList m_meshes;
    TAnimationList m_animations;
    TModelList m_models;
    bool m_ok = true;
    DaeSourceStore m_sources;
    std::string m_textureFolder;
    float m_unitScale = 1.0f;
    const TiXmlElement* m_root;
    str m_fileName;
    std::map<std::string, std::shared_ptr<TTexture>> m_images;
    std::map<std::string, std::shared_ptr<T3dEffect>> m_effects;
    std::map<std::string, std::shared_ptr<TSkeleton>> m_skeletons;
    std::map<const TMesh*, std::map<int32_t, std::vector<uint32_t>>> m_vertexMaps;
    std::map<std::string, std::vector<DaeGeometryPart>> m_sceneParts;
    std::map<std::string, std::vector<DaeGeometryPart>> m_geometryParts;
    std::map<std::string, std::vector<DaeGeometryPart>> m_controllerParts;
    std::map<std::string, DaeSampler> m_samplers;
    bool m_materialsRead = false;
    std::set<std::string> m_warnedUnread;
};

} // namespace QL50

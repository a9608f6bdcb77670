// The parts of the ".dae" reader that build what a scene places: models from
// visual scenes, skin meshes from controllers, skeletons from node trees, and
// skeletal animations from animation libraries.

#include "core/models/dae_reader.h"
#include "core/models/dae_xml.h"

#include "core/models/mesh.h"
#include "core/models/rotations.h"
#include "core/models/skeletal_animation.h"
#include "core/models/skeleton.h"
#include "core/models/skin_mesh.h"
#include "core/platform/log.h"
#include "core/renderer/effect_3d.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace QL50 {

namespace {

using namespace dae_xml;

// Calls f on the direct children of that name, in document order. A return inside f only moves on
// to the next child, so searches that must stop early use plain loops instead.
template <typename F> void ForChildren(const TiXmlElement* element, const char* name, F f)
{
    for (const TiXmlElement* child = Child(element, name); child; child = child->NextSiblingElement(name)) {
        f(child);
    }
}

// Used as the sid of skeleton nodes that have none, so they still become bones and keep the parent
// chain unbroken for the nodes below them.
const char* kNotABone = "NOT_A_BONE";

// Finds the deepest node at or under node whose subtree holds both ids.
void FindCommonAncestor(const TiXmlElement* node, const std::string& a, bool& foundA, const std::string& b,
                        bool& foundB, std::string& out)
{
    const std::string id = Attribute(node, "id");
    foundA = foundA || id == a;
    foundB = foundB || id == b;
    // The walk ends as soon as both ids are seen. The flags may already be set by the node itself,
    // so when a is an ancestor of b, the answer is a.
    for (const TiXmlElement* child = Child(node, "node"); child && !(foundA && foundB);
         child = child->NextSiblingElement("node")) {
        // Fresh flags for each child: passing down the node's own would let a child claim an id
        // that was found in a sibling, and out would then name a node that holds just one of the
        // two.
        bool childA = false;
        bool childB = false;
        FindCommonAncestor(child, a, childA, b, childB, out);
        foundA = foundA || childA;
        foundB = foundB || childB;
    }
    // Recursion returns from the bottom up, so the deepest node holding both writes first and the
    // empty test keeps its ancestors from overwriting it. If that node has no id, out stays empty
    // and the nearest ancestor with an id supplies the result.
    if (foundA && foundB && out.empty()) {
        out = id;
    }
}

// Returns an empty string when no single top-level node holds both ids, as the flags start afresh
// for each of them. Equal ids are returned at once, without checking that the scene has such a
// node.
std::string CommonAncestor(const TiXmlElement* visualScene, const std::string& a, const std::string& b)
{
    if (a == b) {
        return a;
    }
    std::string out;
    for (const TiXmlElement* node = Child(visualScene, "node"); node;
         node = node->NextSiblingElement("node")) {
        bool foundA = false;
        bool foundB = false;
        FindCommonAncestor(node, a, foundA, b, foundB, out);
        if (foundA && foundB) {
            break;
        }
    }
    return out;
}

// Folds the skeleton references under node into one root, which the caller carries from node to
// node. With "hip" met first and "chest" second, both children of "body", root goes from "hip" to
// "body".
void MergeSkeletonRoots(const TiXmlElement* node, std::string& root, const TiXmlElement* visualScene)
{
    ForChildren(node, "instance_controller", [&](const TiXmlElement* instance) {
        ForChildren(instance, "skeleton", [&](const TiXmlElement* skeleton) {
            const std::string s = DaeReference(Text(skeleton));
            if (root.empty()) {
                root = s;
            } else {
                const std::string common = CommonAncestor(visualScene, s, root);
                // Without a common ancestor the root found so far stays, so the earlier reference
                // wins.
                if (!common.empty()) {
                    root = common;
                }
            }
        });
    });
    ForChildren(node, "node",
                [&](const TiXmlElement* child) { MergeSkeletonRoots(child, root, visualScene); });
}

// Depth-first search in document order; the first match wins. The element passed in is not tested
// itself, which lets a visual scene serve as the starting point.
const TiXmlElement* FindNodeById(const TiXmlElement* element, const std::string& id)
{
    for (const TiXmlElement* node = Child(element, "node"); node; node = node->NextSiblingElement("node")) {
        if (Attribute(node, "id") == id) {
            return node;
        }
        if (const TiXmlElement* found = FindNodeById(node, id)) {
            return found;
        }
    }
    return nullptr;
}

// Appends node and then its subtree, parents before children, so a bone's parent index is always
// lower than its own. The local translation is brought to engine units by unitScale.
void AddBones(std::vector<TBone>& bones, const TiXmlElement* node, uint32_t parent, float unitScale)
{
    TMat4 local;
    if (const TiXmlElement* matrix = Child(node, "matrix")) {
        DaeParseMatrixText(local, Text(matrix), unitScale);
    }
    const std::string id = Attribute(node, "id");
    // A node without an id is left out together with its whole subtree, since the recursion below
    // is never reached.
    if (id.empty()) {
        return;
    }
    std::string sid = Attribute(node, "sid");
    if (sid.empty()) {
        sid = kNotABone;
    }
    bones.emplace_back(str(sid.c_str()), str(id.c_str()), parent, local);
    // Taken before the recursion, because the children append to the same list and the last index
    // would no longer be this bone's.
    const uint32_t index = uint32_t(bones.size() - 1);
    ForChildren(node, "node", [&](const TiXmlElement* child) { AddBones(bones, child, index, unitScale); });
}

// One joint's pull on one position, as gathered from the weight list before BuildSkinMesh cuts the
// list to the heaviest four and normalises them. The joint may be TSkinMesh::kNoJoint.
struct Influence
{
    float weight;
    uint16_t joint;
};

} // namespace

// --- Visual scenes ----------------------------------------------------------

bool TDaeReader::ReadScenes()
{
    // Visual scenes are walked first because the "scene" elements below look up their parts in
    // m_sceneParts. Geometries must have been read by then: instances find them in
    // m_geometryParts, which nothing here fills.
    ForChildren(m_root, "library_visual_scenes", [&](const TiXmlElement* library) {
        ForChildren(library, "visual_scene",
                    [&](const TiXmlElement* visualScene) { ReadVisualScene(visualScene); });
    });
    bool ok = true;
    ForChildren(m_root, "scene", [&](const TiXmlElement* scene) {
        const TiXmlElement* instance = Child(scene, "instance_visual_scene");
        if (!instance) {
            return;
        }
        const std::string vs = DaeReference(instance->Attribute("url"));
        // operator[] makes an empty entry for an unknown id, so a reference to no scene and a
        // scene that places nothing end in the same log line.
        const std::vector<DaeGeometryPart>& parts = m_sceneParts[vs];
        if (parts.empty()) {
            LogLine(StrPrintf("ERROR: Collada File %s: visual scene %s places nothing; no model",
                              m_fileName.c_str(), vs.c_str()));
            return;
        }
        TModel::TMeshDataList entries;
        std::string root;
        for (const DaeGeometryPart& part : parts) {
            if (!part.mesh) {
                continue;
            }
            // A model carries the parts of one skeleton: the first met.
            if (!root.empty() && !part.skeleton.empty() && part.skeleton != root) {
                continue;
            }
            // Rigid parts have an empty skeleton and must not clear a root chosen earlier. After a
            // part with root "hip", a rigid part is still added and "hip" still holds for the
            // parts that follow.
            if (!part.skeleton.empty()) {
                root = part.skeleton;
            }
            TModel::TModelMeshData entry(part.mesh);
            std::shared_ptr<T3dEffect> effect;
            // The call stands before "&& ok" so that it runs even after an earlier failure;
            // swapped, one bad material would leave the remaining parts without their effects.
            // When the material has no effect, the entry gets a null one.
            ok = FindMaterialEffect(effect, part.material) && ok;
            entry.effect = effect;
            entry.boneId = str(part.node.c_str());
            entries.PushBack(entry);
        }
        std::shared_ptr<TSkeleton> skeleton;
        // With no skinned part the model gets a null skeleton. The same happens when the root node
        // is not found, which GetSkeleton logs but does not count as a failure.
        if (!root.empty()) {
            ok = GetSkeleton(skeleton, root) && ok;
        }
        m_models.PushBack(std::make_shared<TSkinnedModel>(str(vs.c_str()), skeleton, entries, TMat4()));
    });
    return ok;
}

bool TDaeReader::ReadVisualScene(const TiXmlElement* visualScene)
{
    // Two passes over the nodes: the root has to be final before the first part is collected,
    // because each skinned part is stamped with it and a later controller may still move it up the
    // tree.
    std::string root;
    ForChildren(visualScene, "node",
                [&](const TiXmlElement* node) { MergeSkeletonRoots(node, root, visualScene); });
    const std::string id = Attribute(visualScene, "id");
    ForChildren(visualScene, "node", [&](const TiXmlElement* node) { CollectInstances(node, id, root); });
    return true;
}

void TDaeReader::CollectInstances(const TiXmlElement* node, const std::string& visualSceneId,
                                  const std::string& root)
{
    // The recursion below appends to this same list. The reference holds throughout, since it
    // names the vector and not its elements, and std::map never moves its values.
    std::vector<DaeGeometryPart>& parts = m_sceneParts[visualSceneId];
    const std::string nodeId = Attribute(node, "id");
    // A node is placed by its "matrix" alone; what else it holds is left out.
    for (const char* unread : {"translate", "rotate", "scale", "lookat", "skew", "instance_node",
                               "instance_light", "instance_camera"}) {
        if (Child(node, unread)) {
            WarnUnread(std::string("<") + unread + ">");
        }
    }
    ForChildren(node, "instance_controller",
                [&](const TiXmlElement* instance) { ReadInstance(nodeId, instance, root, parts); });
    // The empty root is what sends ReadInstance to the geometry table rather than to the
    // controllers, and it leaves these parts without a skeleton.
    ForChildren(node, "instance_geometry",
                [&](const TiXmlElement* instance) { ReadInstance(nodeId, instance, std::string(), parts); });
    ForChildren(node, "node",
                [&](const TiXmlElement* child) { CollectInstances(child, visualSceneId, root); });
}

void TDaeReader::ReadInstance(const std::string& nodeId, const TiXmlElement* instance,
                              const std::string& root, std::vector<DaeGeometryPart>& parts)
{
    const std::string id = DaeReference(instance->Attribute("url"));
    // Remembers where this instance's parts begin, so that the node id and material bindings below
    // leave the parts of earlier instances alone.
    const size_t first = parts.size();
    const bool found = root.empty() ? AddGeometryParts(parts, id) : AddControllerParts(parts, id, root);
    if (!found) {
        LogLine(StrPrintf("ERROR: Collada File %s: instance of %s skipped: no such %s", m_fileName.c_str(),
                          id.c_str(), root.empty() ? "geometry" : "controller"));
        return;
    }
    const TiXmlElement* technique = Child(Child(instance, "bind_material"), "technique_common");
    for (size_t i = first; i < parts.size(); ++i) {
        DaeGeometryPart& part = parts[i];
        part.node = nodeId;
        for (const TiXmlElement* material = Child(technique, "instance_material"); material;
             material = material->NextSiblingElement("instance_material")) {
            // Replaces the symbol by the bound material's id. The break matters: the field now
            // holds an id, and a later binding whose symbol equals that id would rebind the part.
            // Parts without a matching binding keep their symbol.
            if (Attribute(material, "symbol") == part.material) {
                part.material = DaeReference(material->Attribute("target"));
                break;
            }
        }
    }
}

bool TDaeReader::AddGeometryParts(std::vector<DaeGeometryPart>& parts, const std::string& geometryId)
{
    const auto found = m_geometryParts.find(geometryId);
    if (found == m_geometryParts.end()) {
        return false;
    }
    // The parts are copied, so an instance may change material and node without touching the
    // library's entry, while the mesh itself stays shared. A known geometry that made no parts
    // still counts as found.
    parts.insert(parts.end(), found->second.begin(), found->second.end());
    return true;
}

// Looks in m_skeletons first and otherwise searches the visual scenes for the node. Transforms of
// nodes above the root do not enter the skeleton, as AddBones starts at the root itself.
bool TDaeReader::GetSkeleton(std::shared_ptr<TSkeleton>& out, const std::string& rootId)
{
    const auto cached = m_skeletons.find(rootId);
    if (cached != m_skeletons.end()) {
        out = cached->second;
        return out != nullptr;
    }
    const TiXmlElement* rootNode = nullptr;
    for (const TiXmlElement* library = Child(m_root, "library_visual_scenes"); library && !rootNode;
         library = library->NextSiblingElement("library_visual_scenes")) {
        for (const TiXmlElement* vs = Child(library, "visual_scene"); vs && !rootNode;
             vs = vs->NextSiblingElement("visual_scene")) {
            rootNode = FindNodeById(vs, rootId);
        }
    }
    // A missing root leaves out unchanged and returns true, so it does not fail the document.
    // Nothing is cached for it, and another call searches and logs again.
    if (!rootNode) {
        LogLine(StrPrintf("ERROR: Collada File %s: skeleton root %s not found", m_fileName.c_str(),
                          rootId.c_str()));
        return true;
    }
    std::vector<TBone> bones;
    AddBones(bones, rootNode, TBone::kNoParent, m_unitScale);
    // front() needs at least one bone. AddBones adds none only when the root node has no id, so
    // rootId must not be empty; ReadScenes checks that before it calls.
    out = std::make_shared<TSkeleton>(bones.front().sid, bones);
    m_skeletons[rootId] = out;
    return true;
}

// --- Controllers ------------------------------------------------------------

bool TDaeReader::AddControllerParts(std::vector<DaeGeometryPart>& parts, const std::string& controllerId,
                                    const std::string& root)
{
    auto entry = m_controllerParts.find(controllerId);
    if (entry == m_controllerParts.end()) {
        const TiXmlElement* controller = nullptr;
        for (const TiXmlElement* library = Child(m_root, "library_controllers"); library && !controller;
             library = library->NextSiblingElement("library_controllers")) {
            for (const TiXmlElement* c = Child(library, "controller"); c;
                 c = c->NextSiblingElement("controller")) {
                if (Attribute(c, "id") == controllerId) {
                    controller = c;
                    break;
                }
            }
        }
        if (!controller) {
            return false;
        }
        // Read once, whatever it yields: later instances reuse its parts.
        m_controllerParts[controllerId];
        // The result is dropped on purpose of the table: a controller that fails keeps its empty
        // entry and counts as found, placing nothing. Sources that fail to read still reach m_ok
        // inside ReadSkin.
        ReadController(controller);
        entry = m_controllerParts.find(controllerId);
    }
    for (const DaeGeometryPart& part : entry->second) {
        // The cached part has no skeleton of its own. Each copy gets the root of the scene that
        // places it, so two scenes can use one controller with different roots.
        DaeGeometryPart copy = part;
        copy.skeleton = root;
        parts.push_back(copy);
    }
    return true;
}

bool TDaeReader::ReadController(const TiXmlElement* controller)
{
    const std::string id = Attribute(controller, "id");
    const TiXmlElement* skin = Child(controller, "skin");
    if (!skin) {
        LogLine(
            StrPrintf("ERROR: Collada File %s: controller %s has no skin", m_fileName.c_str(), id.c_str()));
        return false;
    }
    std::vector<DaeGeometryPart> parts;
    const std::string geometryId = DaeReference(skin->Attribute("source"));
    if (!AddGeometryParts(parts, geometryId)) {
        LogLine(StrPrintf("ERROR: Collada File %s: controller %s skins no known geometry", m_fileName.c_str(),
                          id.c_str()));
        return false;
    }
    bool ok = true;
    // Each mesh the geometry made becomes a skin mesh of its own. A failure in one does not stop
    // the others from being built.
    for (const DaeGeometryPart& part : parts) {
        ok = ReadSkin(id, skin, part) && ok;
    }
    return ok;
}

bool TDaeReader::ReadSkin(const std::string& controllerId, const TiXmlElement* skin,
                          const DaeGeometryPart& part)
{
    bool ok = true;
    // Sources go into the store first, because the inputs below are resolved by looking them up
    // there. When the geometry has several parts this runs again for each, and the store keeps its
    // first reading.
    ForChildren(skin, "source", [&](const TiXmlElement* source) { ok = ReadSource(source) && ok; });
    // A source that fails to read fails the file, as everywhere else.
    m_ok = ok && m_ok;

    TMat4 bindShape;
    if (const TiXmlElement* matrix = Child(skin, "bind_shape_matrix")) {
        DaeParseMatrixText(bindShape, Text(matrix), m_unitScale);
    }
    // Logs the reason and returns the state of the sources alone: an incomplete skin is dropped
    // without being counted as a failure.
    auto skip = [&](const char* why) {
        LogLine(StrPrintf("ERROR: Collada File %s: controller %s skipped: %s", m_fileName.c_str(),
                          controllerId.c_str(), why));
        return ok;
    };

    const TiXmlElement* weights = Child(skin, "vertex_weights");
    SkinInputs inputs;
    int position = 0;
    int largest = -1;
    for (const TiXmlElement* input = Child(weights, "input"); input;
         input = input->NextSiblingElement("input"), ++position) {
        // An input without an offset of its own takes its position among the inputs. The upper
        // limit keeps the stride at 1025 or less, so the index sums in BuildSkinMesh stay well
        // within 64 bits.
        const int offset = IntAttribute(input, "offset", position);
        if (offset < 0 || offset > 1024) {
            return skip("an input offset out of range");
        }
        largest = std::max(largest, offset);
        const std::string semantic = Attribute(input, "semantic");
        // Just the offset is kept here; the names these indices refer to come from the "joints"
        // element further down.
        if (semantic == "JOINT") {
            inputs.jointOffset = offset;
        } else if (semantic == "WEIGHT") {
            inputs.weights = m_sources.FindFloatSource(input);
            inputs.weightOffset = offset;
        }
    }
    // Numbers per influence in v. Offsets 0 and 1 give a stride of 2. With no inputs it is 0, but
    // then no weights were found either and the skin is skipped before the stride is used.
    inputs.stride = largest + 1;
    const TiXmlElement* vcountElement = Child(weights, "vcount");
    const TiXmlElement* vElement = Child(weights, "v");
    if (!weights || !vcountElement || !vElement) {
        return skip("no vertex weights");
    }
    DaeParseInts(inputs.v, Text(vElement));
    DaeParseInts(inputs.vcount, Text(vcountElement));
    // Vertices past the counts present have no influences: the list is only
    // ever cut to the declared count, never grown to it.
    const int count = IntAttribute(weights, "count", 0);
    // Five counts with a declared 3 leave three; with a declared 9 all five stay. A negative or
    // absent count acts as 0 and leaves no influences.
    inputs.vcount.resize(std::min(inputs.vcount.size(), size_t(std::max(count, 0))));

    const TiXmlElement* joints = Child(skin, "joints");
    ForChildren(joints, "input", [&](const TiXmlElement* input) {
        const std::string semantic = Attribute(input, "semantic");
        if (semantic == "JOINT") {
            inputs.jointNames = m_sources.FindNameSource(input);
        } else if (semantic == "INV_BIND_MATRIX") {
            inputs.inverseBinds = m_sources.FindFloatSource(input);
        }
    });
    if (!inputs.jointNames) {
        return skip("no joint names");
    }
    if (!inputs.inverseBinds || !inputs.weights) {
        return skip("no inverse bind matrices or weights");
    }
    return BuildSkinMesh(controllerId, bindShape, inputs, part) && ok;
}

bool TDaeReader::BuildSkinMesh(const std::string& controllerId, const TMat4& bindShape,
                               const SkinInputs& inputs, const DaeGeometryPart& part)
{
    // A mesh of another kind cannot be skinned here and is passed over without an error.
    std::shared_ptr<TMeshImpl> base = std::dynamic_pointer_cast<TMeshImpl>(part.mesh);
    if (!base) {
        return true;
    }
    const uint32_t jointCount = inputs.jointNames->count;
    // Paid before anything is built, as both counts come from accessors and may far exceed the
    // values in the text.
    if (!m_sources.Afford(uint64_t(inputs.inverseBinds->count) * sizeof(TMat4) +
                          uint64_t(jointCount) * sizeof(str))) {
        return false;
    }
    std::vector<TMat4> matrices;
    // Read at scale 1 because the unit scale is applied to the bind pose in the loop below;
    // passing m_unitScale here as well would apply it twice.
    const bool ok = DaeSourceStore::ReadMatrixList(matrices, inputs.inverseBinds, 1.0f);
    for (TMat4& m : matrices) {
        if (m_unitScale != 1.0f) {
            // Scale the bind pose's translation, not the inverse's.
            TMat4 pose = m.Inverse();
            pose.row[0].w *= m_unitScale;
            pose.row[1].w *= m_unitScale;
            pose.row[2].w *= m_unitScale;
            m = pose.Inverse();
        }
        // Translations sit in the last column, so the right-hand factor acts first: a vertex
        // passes through the bind shape, then into the joint's space. The translation of bindShape
        // was already scaled when it was read.
        m = m * bindShape;
    }

    std::vector<TSkinMesh::TVertexSkinData> records(base->GetVertexCount());
    // Weights are given per position index, but one position may have become several engine
    // vertices. This table, made with the base mesh, leads from the one to the others.
    const std::map<int32_t, std::vector<uint32_t>>& map = m_vertexMaps[base.get()];
    const std::vector<int32_t>& v = inputs.v;
    const int64_t stride = inputs.stride;
    // Index in v where the current position's influences begin. With stride 2 and counts 2 and 1,
    // position 0 reads v[0] to v[3] and position 1 starts at v[4].
    int64_t run = 0;
    std::vector<Influence> candidates;
    for (size_t i = 0; i < inputs.vcount.size() && run < int64_t(v.size()); ++i) {
        const int64_t n = std::max<int64_t>(inputs.vcount[i], 0);
        candidates.clear();
        // Influences past the list are not there.
        for (int64_t k = 0; k < n; ++k) {
            const int64_t at = run + k * stride;
            const int64_t weightAt = at + inputs.weightOffset;
            const int64_t jointAt = at + inputs.jointOffset;
            if (weightAt >= int64_t(v.size()) || jointAt >= int64_t(v.size())) {
                break;
            }
            const int32_t joint = v[size_t(jointAt)];
            // -1 is the bind shape itself; joints past the names or the
            // record's 16 bits follow nothing either.
            const bool known =
                joint >= 0 && joint < int32_t(TSkinMesh::kNoJoint) && uint32_t(joint) < jointCount;
            // The list holds an index into the weights, not the weight itself; an index outside
            // the source reads as 0. Influences without a usable joint stay in the list with
            // kNoJoint and keep their share of the weight.
            candidates.push_back(Influence{inputs.weights->At(v[size_t(weightAt)], 0),
                                           known ? uint16_t(joint) : TSkinMesh::kNoJoint});
        }
        // Advances by the declared count even if the loop above broke off, and ahead of the
        // continue below; a position that no vertex uses must still be stepped over, or those
        // after it would read the wrong influences.
        run += n * stride;
        const auto positions = map.find(int32_t(i));
        if (positions == map.end() || candidates.empty()) {
            continue;
        }
        // Heaviest first, so the cut to four drops the least important. Equal weights are ordered
        // by joint because std::sort keeps no order among equals, and the choice at the cut would
        // otherwise be left open.
        std::sort(candidates.begin(), candidates.end(), [](const Influence& a, const Influence& b) {
            return a.weight > b.weight || (a.weight == b.weight && a.joint > b.joint);
        });
        // Dividing by the sum of the kept weights makes them add up to 1 again. From 0.4, 0.3,
        // 0.1, 0.1 and 0.1 the last is dropped, the sum is 0.9 and the first becomes about 0.44.
        const size_t keep = std::min<size_t>(candidates.size(), 4);
        float sum = 0.0f;
        for (size_t m = 0; m < keep; ++m) {
            sum += candidates[m].weight;
        }
        // Weights that add up to nothing cannot be shared out.
        if (sum == 0.0f || !std::isfinite(sum)) {
            // The vertices of this position keep the records they were created with.
            continue;
        }
        for (uint32_t vertex : positions->second) {
            if (vertex >= records.size()) {
                continue;
            }
            TSkinMesh::TVertexSkinData& record = records[vertex];
            // Slots beyond keep are not written and hold what a new record starts with.
            for (size_t m = 0; m < keep; ++m) {
                record.joints[m] = candidates[m].joint;
                record.weights[m] = candidates[m].weight / sum;
            }
        }
    }

    std::vector<str> names;
    names.reserve(jointCount);
    // Names stay in accessor order, since the joint numbers in the records are positions in this
    // list. Names past the end of the array come out empty.
    for (uint32_t k = 0; k < jointCount; ++k) {
        names.emplace_back(inputs.jointNames->At(k, 0).c_str());
    }
    auto skinMesh = std::make_shared<TSkinMesh>(str(controllerId.c_str()), base, records, matrices, names);
    // Skeleton and node are left empty for AddControllerParts and ReadInstance to fill in on their
    // copies. The material symbol is carried over from the geometry so that the instance's
    // bindings can still match it.
    m_controllerParts[controllerId].push_back(
        DaeGeometryPart{skinMesh, part.material, std::string(), std::string()});
    m_meshes.PushBack(skinMesh);
    return ok;
}

// --- Animations -------------------------------------------------------------

void DaeDecomposeKey(TMat4 m, TVec4& rotation, TVec3& translation, TVec3& scale)
{
    translation = TVec3(m.row[0].w, m.row[1].w, m.row[2].w);
    // Cleared so that the matrix handed to MatrixToQuat holds no translation. m is a copy, so the
    // caller's matrix is unaffected.
    m.row[0].w = 0.0f;
    m.row[1].w = 0.0f;
    m.row[2].w = 0.0f;
    float lengths[3];
    // The length of a column is the scale along that axis, and dividing by it leaves a unit column
    // for the rotation. A column of 0, 2, 0, 0 gives scale 2 and becomes 0, 1, 0, 0. Lengths have
    // no sign, so the scales are never negative.
    for (int c = 0; c < 3; ++c) {
        float sum = 0.0f;
        for (int r = 0; r < 4; ++r) {
            const TVec4& row = m.row[r];
            const float value = c == 0 ? row.x : (c == 1 ? row.y : row.z);
            sum += value * value;
        }
        lengths[c] = std::sqrt(sum);
        // A column of zeros is left as it is, with scale 0, rather than divided by zero.
        if (lengths[c] != 0.0f) {
            for (int r = 0; r < 4; ++r) {
                TVec4& row = m.row[r];
                float& value = c == 0 ? row.x : (c == 1 ? row.y : row.z);
                value /= lengths[c];
            }
        }
    }
    scale = TVec3(lengths[0], lengths[1], lengths[2]);
    MatrixToQuat(rotation, m);
    rotation.Normalize();
}

bool TDaeReader::ReadAnimationLibraries()
{
    bool ok = true;
    ForChildren(m_root, "library_animations", [&](const TiXmlElement* library) {
        // Channels and end time are gathered over a whole library, so its "animation" elements
        // together make one TSkeletalAnimation. A library that yields no channel adds nothing to
        // the list.
        std::vector<TSkeletalAnimation::TAnimationChannel> channels;
        float end = 0.0f;
        ForChildren(library, "animation", [&](const TiXmlElement* animation) {
            ok = ReadAnimation(animation, channels, end) && ok;
        });
        if (!channels.empty()) {
            m_animations.PushBack(std::make_shared<TSkeletalAnimation>(str("animation"), channels, end));
        }
    });
    return ok;
}

bool TDaeReader::ReadAnimation(const TiXmlElement* animation,
                               std::vector<TSkeletalAnimation::TAnimationChannel>& channels, float& end)
{
    bool ok = true;
    if (Child(animation, "animation")) {
        WarnUnread("<animation> inside an <animation>");
    }
    // Has to come before the channels, whose samplers look their key times and values up in the
    // store.
    ForChildren(animation, "source", [&](const TiXmlElement* source) { ok = ReadSource(source) && ok; });
    ForChildren(animation, "channel", [&](const TiXmlElement* channel) {
        const std::string samplerId = DaeReference(channel->Attribute("source"));
        const std::string target = Attribute(channel, "target");
        auto skip = [&](const char* why) {
            LogLine(StrPrintf("ERROR: Collada File %s: channel %s skipped: %s", m_fileName.c_str(),
                              target.c_str(), why));
        };
        // Splits the target at the transform's name: "arm/transform" gives the channel name "arm".
        // "/matrix" is tried only when "/transform" does not occur.
        size_t at = target.find("/transform");
        if (at == std::string::npos) {
            at = target.find("/matrix");
        }
        if (at == std::string::npos) {
            return skip("not a whole matrix");
        }
        // A target such as "arm/transform(0)(3)" drives one element, while the keys here are whole
        // matrices.
        if (target.find('(', at) != std::string::npos) {
            return skip("addresses matrix elements");
        }
        // Samplers are looked for in this animation only, not across the library.
        const TiXmlElement* sampler = Child(animation, "sampler");
        while (sampler && Attribute(sampler, "id") != samplerId) {
            sampler = sampler->NextSiblingElement("sampler");
        }
        if (!sampler) {
            return skip("no sampler");
        }
        const DaeFloatAccessor* times = nullptr;
        const DaeFloatAccessor* values = nullptr;
        ForChildren(sampler, "input", [&](const TiXmlElement* input) {
            const std::string semantic = Attribute(input, "semantic");
            if (semantic == "INPUT") {
                times = m_sources.FindFloatSource(input);
            } else if (semantic == "OUTPUT") {
                values = m_sources.FindFloatSource(input);
            }
        });
        if (!times || !values) {
            return skip("no key times or values");
        }
        // Also guards the next step: count is unsigned, and count - 1 would wrap around at zero.
        if (times->count == 0) {
            return skip("no keys");
        }
        // The last key is taken as the latest one, and the end becomes the greatest of these over
        // the library's channels. No key time is put into the channel itself.
        end = std::max(end, times->At(times->count - 1, 0));
        // The matrices, then a rotation, translation and scale per key.
        if (!m_sources.Afford(uint64_t(values->count) *
                              (sizeof(TMat4) + sizeof(TVec4) + 2 * sizeof(TVec3)))) {
            // Unlike the other skips, this one makes the read fail.
            ok = false;
            return skip("over the document's allowance");
        }
        std::vector<TMat4> matrices;
        // An accessor that ReadMatrixList does not take leaves the list empty, which the key count
        // below turns into a skip.
        ok = DaeSourceStore::ReadMatrixList(matrices, values, m_unitScale) && ok;
        // Fewer matrices than times: the keys there are.
        const size_t keys = std::min<size_t>(times->count, matrices.size());
        if (keys == 0) {
            return skip("no key matrices");
        }
        TSkeletalAnimation::TAnimationChannel out;
        out.name = str(target.substr(0, at).c_str());
        out.rotations.resize(keys);
        out.translations.resize(keys);
        out.scales.resize(keys);
        for (size_t k = 0; k < keys; ++k) {
            DaeDecomposeKey(matrices[k], out.rotations[k], out.translations[k], out.scales[k]);
        }
        channels.push_back(std::move(out));
    });
    return ok;
}

} // namespace QL50

/*
 * Turns one serialised K3dFile message into the container's animations, cameras, meshes and
 * models. ReadFile reads and parses the whole file before it builds anything, so a failed read or
 * parse adds no objects. Meshes and skins are also gathered in a map by name, which is handed to
 * the models with a skeleton, so models have to be built last.
 */
#include "core/models/k3d_file.h"

#include "core/models/camera.h"
#include "core/models/k3dfile.pb.h"
#include "core/models/mesh.h"
#include "core/models/model.h"
#include "core/models/skeletal_animation.h"
#include "core/models/skin_mesh.h"
#include "core/platform/file.h"
#include "core/platform/log.h"

#include <google/protobuf/stubs/common.h>

#include <memory>
#include <string>
#include <vector>

namespace QL50 {

namespace {

// The message runtime's own limit on one message.
constexpr unsigned kMaxK3dFileSize = 64u * 1024u * 1024u;

} // namespace

TK3dFile::TK3dFile(const str& name) : m_fileName(name)
{
}

TK3dFile::~TK3dFile()
{
    UnregisterFileName(m_fileName);
}

TClassId TK3dFile::GetClassId()
{
    // The function's own address serves as the class id, so there is no list of ids to keep.
    return reinterpret_cast<TClassId>(&TK3dFile::GetClassId);
}

const char* TK3dFile::GetClassName() const
{
    return "TK3dFile";
}

bool TK3dFile::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TContainerFileImpl::IsKindOf(id);
}

bool TK3dFile::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

bool TK3dFile::Fail(const char* reason)
{
    LogLine(StrPrintf("TK3dFile::Load: %s: %s", m_fileName.c_str(), reason));
    SetLoadState(kFailed);
    return false;
}

bool TK3dFile::ReadFile()
{
    if (m_fileName.IsEmpty()) {
        // Leaves without a log line and without setting the state here, unlike the failures below.
        return false;
    }
    std::vector<uint8_t> buffer;
    {
        // Options after "?" tell two containers of one file apart; they are
        // no part of the path.
        std::string path(m_fileName.c_str());
        // With no "?" the whole name stays; "a.k3d?x" becomes "a.k3d".
        path = path.substr(0, path.find('?'));
        TFile file;
        if (!file.Open(str(path.c_str()), kFileRead)) {
            return Fail("does not open");
        }
        const unsigned size = file.GetSize();
        // Exactly 64 MiB still passes. The limit also keeps the size within int for the parse
        // call.
        if (size > kMaxK3dFileSize) {
            return Fail("over 64 MiB");
        }
        // The spare byte gives an empty file a real address to read into; it is cut off after the
        // read.
        buffer.resize(size_t(size) + 1);
        if (file.Read(buffer.data(), size) != size) {
            return Fail("short read");
        }
        buffer.resize(size);
    }

    GOOGLE_PROTOBUF_VERIFY_VERSION;
    QlProtoBuf::K3dFile message;
    if (!message.ParseFromArray(buffer.data(), int(buffer.size()))) {
        return Fail("not a K3D message");
    }
    buffer.clear();
    buffer.shrink_to_fit();

    const str base = MakeContainedAssetName();
    for (const auto& element : message.skeletal_animations()) {
        // A null result drops that one object and the load goes on.
        if (auto animation = CreateSkeletalAnimationFromMessage(base, element)) {
            m_animations.PushBack(animation);
        }
    }
    for (const auto& element : message.cameras()) {
        if (auto camera = CreateCameraFromMessage(base, element)) {
            m_cameras.PushBack(camera);
        }
    }
    // Models take their meshes from this load: the cache may hold a mesh of
    // the same contained name from another file of this base name.
    TLoadedMeshes loaded;
    for (const auto& element : message.meshes()) {
        if (auto mesh = CreateMeshFromMessage(base, element)) {
            m_meshes.PushBack(mesh);
            // A later mesh or skin of the same name replaces this entry, while m_meshes keeps
            // both.
            loaded[mesh->GetName()] = mesh;
        }
    }
    for (const auto& element : message.skins()) {
        if (auto skin = CreateSkinMeshFromMessage(base, element)) {
            m_meshes.PushBack(skin);
            loaded[skin->GetName()] = skin;
        }
    }
    TModelLoadContext load;
    // Only a pointer is stored, so loaded has to outlive the model loop.
    load.meshes = &loaded;
    load.fileName = m_fileName;
    for (const auto& element : message.models()) {
        std::shared_ptr<TModel> model = element.has_skeleton() ? BuildModelFromMessage(base, element, &load)
                                                               : BuildStaticModelFromMessage(base, element);
        if (model) {
            m_models.PushBack(model);
        }
    }
    SetLoadState(kLoaded);
    return true;
}

} // namespace QL50

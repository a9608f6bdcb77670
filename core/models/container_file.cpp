/*
 * Creates and caches the container for a model file and finds cameras, meshes, models and
 * animations in it by name. LoadContainerFile chooses the reader from the file name, registers the
 * container, then loads or queues it. The list getters load a container that has not been started,
 * so a search by name can itself cause the file to be read. InstallContainerFactory ties both
 * halves to the asset manager, which can then resolve a file name as well as an object inside the
 * file.
 */
#include "core/models/container_file.h"

#include "core/assets/asset_manager.h"
#include "core/models/camera.h"
#include "core/models/dae_file.h"
#include "core/models/k3d_file.h"
#include "core/models/mesh.h"
#include "core/models/message_log.h"
#include "core/models/model.h"
#include "core/platform/log.h"
#include "core/renderer/animation.h"

#include <cstring>

namespace QL50 {
namespace {

const str& NameOf(const TSceneObject& object)
{
    return object.GetName();
}

// This overload lets FindByName serve animations too, whose name comes from a different method.
const str& NameOf(const TAnimation& animation)
{
    return animation.GetAnimationName();
}

template <class T> std::shared_ptr<T> FindByName(TVnList<std::shared_ptr<T>>& list, const str& name)
{
    for (auto it = list.Begin(); it != list.End(); ++it) {
        // Empty slots are skipped, and among objects of the same name the first in the list wins.
        if (*it && NameOf(**it) == name) {
            return *it;
        }
    }
    return nullptr;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The length is compared first, because the subtraction would wrap around for a text shorter
    // than the suffix.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// COLLADA exporters write ".DAE" as often as ".dae": the extension is matched
// in any case.
std::string LowerCase(std::string text)
{
    for (char& c : text) {
        // Only A to Z are changed, whatever the locale; other bytes pass through as they are.
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

// "<hero" or "<hero>" names the object hero.
str ObjectNameOf(const str& part)
{
    std::string name(part.c_str());
    if (!name.empty() && name.front() == '<') {
        name.erase(0, 1);
    }
    // Each bracket is removed on its own, so a plain "hero" stays as it is. Emptiness is tested
    // again because a lone "<" has left nothing for back() to read.
    if (!name.empty() && name.back() == '>') {
        name.pop_back();
    }
    return str(name.c_str());
}

} // namespace

TClassId TContainerFile::GetClassId()
{
    return reinterpret_cast<TClassId>(&TContainerFile::GetClassId);
}

const char* TContainerFile::GetClassName() const
{
    return "TContainerFile";
}

bool TContainerFile::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TAsset::IsKindOf(id);
}

bool TContainerFile::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

std::shared_ptr<TCamera> TContainerFile::FindCamera(const str& name)
{
    return FindByName(GetCameras(), name);
}

std::shared_ptr<TMesh> TContainerFile::FindMesh(const str& name)
{
    return FindByName(GetMeshes(), name);
}

std::shared_ptr<TModel> TContainerFile::FindModel(const str& name)
{
    return FindByName(GetModels(), name);
}

std::shared_ptr<TAnimation> TContainerFile::FindAnimation(const str& name)
{
    return FindByName(GetAnimations(), name);
}

std::shared_ptr<TAsset> TContainerFile::FindObject(const str& name)
{
    // The kinds are tried in a fixed order and the first match wins: if a mesh and a model are
    // both called hero, the mesh is returned.
    if (std::shared_ptr<TAsset> camera = FindCamera(name)) {
        return camera;
    }
    if (std::shared_ptr<TAsset> mesh = FindMesh(name)) {
        return mesh;
    }
    if (std::shared_ptr<TAsset> model = FindModel(name)) {
        return model;
    }
    return FindAnimation(name);
}

TContainerFileImpl::~TContainerFileImpl()
{
    // Clearing by hand fixes the order of release, animations first and cameras last, independent
    // of the order in which the members are declared.
    m_animations.Clear();
    m_models.Clear();
    m_meshes.Clear();
    m_cameras.Clear();
}

TClassId TContainerFileImpl::GetClassId()
{
    return reinterpret_cast<TClassId>(&TContainerFileImpl::GetClassId);
}

const char* TContainerFileImpl::GetClassName() const
{
    return "TContainerFileImpl";
}

bool TContainerFileImpl::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TContainerFile::IsKindOf(id);
}

bool TContainerFileImpl::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

bool TContainerFileImpl::Load()
{
    // Held through the whole read, so a second thread calling Load waits and then gets the first
    // one's result.
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_read) {
        // Set before the result is known, so a failed read is not repeated: later calls return the
        // stored false.
        m_read = true;
        m_readResult = ReadFile();
    }
    return m_readResult;
}

void TContainerFileImpl::CompleteLoad()
{
    // In any other state, a failed one included, nothing is loaded and the getters return their
    // lists as they stand.
    if (GetLoadState() == kNotLoaded) {
        LoadNow();
    }
}

TCameraList& TContainerFileImpl::GetCameras()
{
    CompleteLoad();
    return m_cameras;
}

TMeshList& TContainerFileImpl::GetMeshes()
{
    CompleteLoad();
    return m_meshes;
}

TModelList& TContainerFileImpl::GetModels()
{
    CompleteLoad();
    return m_models;
}

TAnimationList& TContainerFileImpl::GetAnimations()
{
    CompleteLoad();
    return m_animations;
}

str TContainerFileImpl::MakeContainedAssetName() const
{
    std::string base(GetFileName().c_str());
    // Options go first, then the object part, then the extension: "models/Hero.DAE?x<arm>" becomes
    // "models/Hero". When a mark is absent, find gives npos and substr keeps the whole text. The
    // lower-case copy below serves only the comparison, so the result keeps its capitals.
    base = base.substr(0, base.find('?'));
    base = base.substr(0, base.find('<'));
    if (EndsWith(LowerCase(base), ".dae")) {
        base.resize(base.size() - 4);
    }
    if (EndsWith(base, ".k3d")) {
        base.resize(base.size() - 4);
    }
    return str(base.c_str());
}

void TContainerFileImpl::UnregisterFileName(const str& name)
{
    // Without a manager there is no cache to take the name out of.
    if (TAssetManager* manager = GetAssetManager()) {
        manager->UnregisterAsset(name);
    }
}

std::shared_ptr<TContainerFile> LoadContainerFile(const str& name, bool wait)
{
    TAssetManager* manager = GetAssetManager();
    if (!manager) {
        LogLine(StrPrintf("LoadContainerFile: no asset manager to load %s", name.c_str()));
        return nullptr;
    }
    if (std::shared_ptr<TAsset> cached = manager->FindAsset(name)) {
        // Only containers are cached under names that reach here; anything
        // else is not ours to hand out.
        std::shared_ptr<TContainerFile> container = std::dynamic_pointer_cast<TContainerFile>(cached);
        // A cached container may not have been started yet, so a caller that waits loads it here;
        // otherwise it is returned in whatever state it has.
        if (container && wait && container->GetLoadState() == TAsset::kNotLoaded) {
            container->LoadNow();
        }
        return container;
    }

    std::shared_ptr<TContainerFile> container;
    // The extension is searched for anywhere in the name, so an object part or options may follow
    // it. Here .k3d must be in lower case, while .dae matches in any case.
    if (std::strstr(name.c_str(), ".k3d")) {
        container = std::make_shared<TK3dFile>(name);
    } else if (LowerCase(name.c_str()).find(".dae") != std::string::npos) {
        container = std::make_shared<TDaeFile>(name);
    } else {
        // The general load has cached the container, and queued or run its
        // load; queueing it again would only reset a finished load.
        return std::dynamic_pointer_cast<TContainerFile>(manager->LoadAsset(name, wait, false));
    }

    // Registered before its load begins, so a request for the same name in the meantime finds this
    // container instead of making a second one.
    manager->RegisterAsset(name, container, false);
    if (wait) {
        container->LoadNow();
    } else {
        container->QueueLoad(false);
    }
    return container;
}

void InstallContainerFactory(TAssetManager& manager)
{
    InstallMessageLogHandler();
    manager.SetFactory(TAssetKind::kContainerFile, [](const str& ownName) -> std::shared_ptr<TAsset> {
        // The factory receives a name but no wait, so the load is queued.
        return LoadContainerFile(ownName, false);
    });
    manager.SetObjectLookup(
        [](const std::shared_ptr<TAsset>& asset, const str& objectPart) -> std::shared_ptr<TAsset> {
            std::shared_ptr<TContainerFile> container = std::dynamic_pointer_cast<TContainerFile>(asset);
            // An asset that is not a container has no parts to search, which gives null; for a
            // container, "<arm>" is looked up as "arm".
            return container ? container->FindObject(ObjectNameOf(objectPart)) : nullptr;
        });
}

} // namespace QL50

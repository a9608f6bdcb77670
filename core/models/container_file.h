#pragma once

#include "core/assets/asset.h"
#include "core/platform/str.h"
#include "core/platform/vn_list.h"

#include <memory>
#include <mutex>

namespace QL50 {

class TAnimation;
class TAssetManager;
class TCamera;
class TMesh;
class TModel;

using TCameraList = TVnLinkList<std::shared_ptr<TCamera>>;
using TMeshList = TVnLinkList<std::shared_ptr<TMesh>>;
using TModelList = TVnLinkList<std::shared_ptr<TModel>>;
using TAnimationList = TVnLinkList<std::shared_ptr<TAnimation>>;

// The asset one model file becomes: the cameras, meshes (plain and skinned),
// models and animations read from it. The rest of the engine reaches it
// through the asset manager; the objects inside are found by their own names
// here, or in the asset manager's cache under their contained names
// ("models/house<roof>" for the mesh roof of "models/house.k3d").
class TContainerFile : public TAsset
{
public:
    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    // The asset name the container was made under; the file it reads.
    virtual const str& GetFileName() const = 0;

    // The lists, complete: a container not loaded yet is loaded first.
    virtual TCameraList& GetCameras() = 0;
    virtual TMeshList& GetMeshes() = 0;
    virtual TModelList& GetModels() = 0;
    virtual TAnimationList& GetAnimations() = 0;

    // The first object of that exact name (file order), else empty.
    std::shared_ptr<TCamera> FindCamera(const str& name);
    std::shared_ptr<TMesh> FindMesh(const str& name);
    std::shared_ptr<TModel> FindModel(const str& name);
    std::shared_ptr<TAnimation> FindAnimation(const str& name);
    // Cameras first, then meshes, models and animations.
    std::shared_ptr<TAsset> FindObject(const str& name);
};

// The lists and the load shared by both file formats. A format reads its
// file in ReadFile, appending to the lists and registering each object under
// its contained name.
class TContainerFileImpl : public TContainerFile
{
public:
    TContainerFileImpl() = default;
    // The objects go in reverse order of their dependence: models use meshes.
    ~TContainerFileImpl() override;

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    // Reads the file once. Queueing resets the load state, and a device reset
    // queues every finished load again, so a later call answers the first
    // read's result instead of reading, listing and registering every object
    // a second time.
    bool Load() final;

    TCameraList& GetCameras() override;
    TMeshList& GetMeshes() override;
    TModelList& GetModels() override;
    TAnimationList& GetAnimations() override;

    // The file name before any "?" and "<", without a final ".dae" and then
    // without a final ".k3d": "models/house.k3d" gives "models/house".
    str MakeContainedAssetName() const;

protected:
    // Runs inside Load, at most once. Readers append to the lists directly:
    // the public list operations would wait for the very load in progress.
    virtual bool ReadFile() = 0;
    // For the destructors of the formats: drops the cache entry of the file
    // name unless a newer asset has taken it.
    static void UnregisterFileName(const str& name);

    TCameraList m_cameras;
    TMeshList m_meshes;
    TModelList m_models;
    TAnimationList m_animations;

private:
    void CompleteLoad();

    std::mutex m_readMutex;
    bool m_read = false;
    bool m_readResult = false;
};

// Makes or finds the container of a model file name: a name holding ".k3d"
// makes a K3D file, else one holding ".dae" a COLLADA file; any other name is
// handed to the asset manager's general load and kept only when that gives a
// container. A new container is cached under exactly the name and its load is
// queued, or run at once with wait. A container found in the cache, or coming
// back from the general load, is never queued again. Empty on failure.
std::shared_ptr<TContainerFile> LoadContainerFile(const str& name, bool wait);

// Installs the container factory for ".k3d" and ".dae" names and the lookup
// of "file<object" names, and sends the message runtime's complaints to the
// engine log.
void InstallContainerFactory(TAssetManager& manager);

} // namespace QL50

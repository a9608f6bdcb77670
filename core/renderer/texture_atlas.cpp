/*
 * Ties a run-time atlas to the asset system and leaves the packing to its data object.
 * CreateTextureAtlas registers an empty atlas, AddImage collects names, and Build queues the atlas
 * as a load, whose Load then runs the data object's Process. The device hooks pass straight on to
 * the pages.
 */
#include "core/renderer/texture_atlas.h"

#include "core/assets/asset_manager.h"
#include "core/platform/format.h"
#include "core/renderer/texture_atlas_data.h"

#include <cstdint>

namespace QL50 {

TTextureAtlas::TTextureAtlas() : m_data(std::make_unique<TTextureAtlasData>())
{
}

TTextureAtlas::~TTextureAtlas()
{
    if (TAssetManager* manager = GetAssetManager())
        manager->UnregisterAsset(m_name);
}

TClassId TTextureAtlas::GetClassId()
{
    return reinterpret_cast<TClassId>(&TTextureAtlas::GetClassId);
}

const char* TTextureAtlas::GetClassName() const
{
    return "TTextureAtlas";
}

bool TTextureAtlas::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TAsset::IsKindOf(id);
}

bool TTextureAtlas::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TTextureAtlas::ReleaseDeviceData()
{
    m_data->OnDeviceLost();
}

void TTextureAtlas::RestoreDeviceData()
{
    m_data->OnDeviceReset();
}

bool TTextureAtlas::Load()
{
    return m_data->Process();
}

float TTextureAtlas::GetProgress() const
{
    return m_data->GetProgress();
}

void TTextureAtlas::AddImage(const str& name)
{
    m_data->AddImage(name);
}

void TTextureAtlas::Build(bool wait)
{
    // A second call does nothing, even with wait. The flag goes up before the images are loaded or
    // the load is queued, since from then on AddImage turns names away and the image lists belong
    // to the build.
    if (m_data->IsBuilding())
        return;
    m_data->SetBuilding();
    if (wait)
        m_data->LoadImagesNow();
    QueueLoad(wait);
}

std::shared_ptr<TTextureAtlas> CreateTextureAtlas(const str& name)
{
    auto atlas = std::make_shared<TTextureAtlas>();
    atlas->m_name = name.IsEmpty()
                        ? Format("atlas:%x", static_cast<uint64_t>(reinterpret_cast<uintptr_t>(atlas.get())))
                        : name;
    if (TAssetManager* manager = GetAssetManager())
        manager->RegisterAsset(atlas->m_name, atlas, false);
    return atlas;
}

} // namespace QL50

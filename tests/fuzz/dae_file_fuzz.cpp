// ".dae" model files: the bytes are loaded as a container, and every mesh it
// lists must index only vertices it holds.
#include "core/assets/asset_manager.h"
#include "core/models/container_file.h"
#include "core/models/mesh.h"
#include "tests/fuzz/fuzz_support.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    static TAssetManager* assets = new TAssetManager();
    (void)assets;
    fuzz::TInputFile input("models/fuzz.dae", data, size);
    std::shared_ptr<TContainerFile> file = LoadContainerFile(str("models/fuzz.dae"), true);
    QL_FUZZ_CHECK(file != nullptr);
    QL_FUZZ_CHECK(file->GetLoadState() != TAsset::kNotLoaded);
    QL_FUZZ_CHECK(file->GetCameras().IsEmpty());
    TMeshList& meshes = file->GetMeshes();
    for (auto mesh = meshes.Begin(); mesh != meshes.End(); ++mesh) {
        const unsigned count = (*mesh)->GetVertexCount();
        const uint16_t* indices = (*mesh)->GetIndices();
        for (unsigned i = 0; i < (*mesh)->GetIndexCount(); ++i) {
            QL_FUZZ_CHECK(indices[i] < count);
        }
    }
    return 0;
}

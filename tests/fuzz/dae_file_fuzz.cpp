// ".dae" model files: the bytes are loaded as a container; a load that fails
// says why in a line naming the file, every mesh it lists must index only
// vertices it holds, and every model it yields is drawn on the recording
// device, posed by each animation at its start, middle and end.
#include "core/assets/asset_manager.h"
#include "core/models/container_file.h"
#include "core/models/mesh.h"
#include "core/models/model.h"
#include "core/models/skeletal_animation.h"
#include "core/platform/log_capture_for_tests.h"
#include "core/renderer/renderer_test_support.h"
#include "tests/fuzz/fuzz_support.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    static TAssetManager* assets = new TAssetManager();
    // Every input is read: none is handed the container of the one before.
    static std::weak_ptr<TContainerFile> previous;
    const std::string name = fuzz::FreshName("models/fuzz", ".dae");
    fuzz::TInputFile input(name.c_str(), data, size);
    const TLogCapture log;
    std::shared_ptr<TContainerFile> file = LoadContainerFile(str(name.c_str()), true);
    QL_FUZZ_CHECK(file != nullptr);
    QL_FUZZ_CHECK(file != previous.lock());
    QL_FUZZ_CHECK(file->GetFileName() == str(name.c_str()));
    previous = file;
    // What the loader keeps of finished loads goes, as every frame of the
    // game lets it go.
    struct Release
    {
        ~Release() { assets->ReleaseFinishedLoads(); }
    } release;
    QL_FUZZ_CHECK(file->GetLoadState() != TAsset::kNotLoaded);
    if (file->GetLoadState() == TAsset::kFailed)
        QL_FUZZ_CHECK(log.Contains("ERROR: Collada File " + name));
    QL_FUZZ_CHECK(file->GetCameras().IsEmpty());
    TMeshList& meshes = file->GetMeshes();
    for (auto mesh = meshes.Begin(); mesh != meshes.End(); ++mesh) {
        const unsigned count = (*mesh)->GetVertexCount();
        const uint16_t* indices = (*mesh)->GetIndices();
        for (unsigned i = 0; i < (*mesh)->GetIndexCount(); ++i) {
            QL_FUZZ_CHECK(indices[i] < count);
        }
    }

    TRenderer* renderer = TRenderer::CreateInstance(std::make_unique<FakeDevice>());
    QL_FUZZ_CHECK(renderer != nullptr);
    renderer->SetOption("initcache", "1");
    renderer->BeginDraw();
    renderer->Begin3d();
    TModelList& models = file->GetModels();
    TAnimationList& animations = file->GetAnimations();
    for (auto model = models.Begin(); model != models.End(); ++model) {
        TAnimationStateLinkList none;
        (*model)->Draw((*model)->GetMeshes(), none, TMat4());
        for (auto animation = animations.Begin(); animation != animations.End(); ++animation) {
            const float duration = (*animation)->GetDuration();
            for (float time : {0.0f, duration * 0.5f, duration}) {
                TAnimationStateLinkList states;
                states.PushBack(std::make_shared<TFixedAnimationState>(*animation, 1.0f, time));
                (*model)->Draw((*model)->GetMeshes(), states, TMat4());
            }
        }
    }
    renderer->Flush();
    renderer->End3d();
    renderer->EndDraw(true);
    TRenderer::DestroyInstance();
    return 0;
}

/*
 * Gives tests scene objects with just enough behaviour to be listed and found, and a container
 * that is filled by a function instead of a file. On a load, TContainerFileImpl calls ReadFile,
 * which passes the optional gate, runs the script, and registers and lists what it returned. A
 * test can watch this from its own thread through Entered() and Reads().
 */
#pragma once

// Small scene objects and a container with a scripted reader, for tests that
// fill container lists without a real file reader.

#include "core/assets/asset_manager.h"
#include "core/assets/asset_test_support.h"
#include "core/models/camera.h"
#include "core/models/container_file.h"
#include "core/models/mesh.h"
#include "core/models/model.h"
#include "core/renderer/animation.h"

#include <atomic>
#include <functional>
#include <memory>

namespace QL50::test {

class TFakeCamera : public TCamera
{
public:
    explicit TFakeCamera(const str& name) : TCamera(name) {}
    TMat4& GetMatrix() override { return m_matrix; }
    void SetMatrix(const TMat4& matrix) override { m_matrix = matrix; }
    void WriteToMessage(QlProtoBuf::Camera*) override {}

private:
    TMat4 m_matrix;
};

class TFakeMesh : public TMesh
{
public:
    explicit TFakeMesh(const str& name) : TMesh(name) {}
};

// Draws nothing, finds no mesh data and writes no message; it serves as a named entry in a model
// list.
class TFakeModel : public TModel
{
public:
    explicit TFakeModel(const str& name) : TModel(name) {}
    const TMat4& GetTransform() override { return m_transform; }
    void Draw(TVnList<TModelMeshData>&, TAnimationStateList&, const TMat4&) override {}
    TMeshDataList& GetMeshes() override { return m_meshes; }
    TModelMeshData* FindMeshData(const str&) override { return nullptr; }
    void WriteToMessage(QlProtoBuf::Model&) override {}

private:
    TMat4 m_transform;
    TMeshDataList m_meshes;
};

class TFakeAnimation : public TAnimation
{
public:
    explicit TFakeAnimation(const str& name) : TAnimation(name) {}
    float GetDuration() const override { return 1.0f; }
};

// A container whose reader runs the script given, appending what the
// script returns and registering each object under its contained name as
// the real readers do. Counts its reads.
class TFakeContainer : public TContainerFileImpl
{
public:
    // What one read yields. The result is what ReadFile returns, and the objects are listed even
    // when it is false, so a script can play a reader that fails part way.
    struct Contents
    {
        std::vector<std::shared_ptr<TCamera>> cameras;
        std::vector<std::shared_ptr<TMesh>> meshes;
        std::vector<std::shared_ptr<TModel>> models;
        std::vector<std::shared_ptr<TAnimation>> animations;
        bool result = true;
    };

    // The gate is not owned and may be null, which means the reader does not stop. A gate that is
    // given must live until the read has passed it.
    TFakeContainer(const str& name, std::function<Contents()> reader, TGate* gate = nullptr)
        : m_fileName(name), m_reader(std::move(reader)), m_gate(gate)
    {
    }

    const str& GetFileName() const override { return m_fileName; }
    int Reads() const { return m_reads; }
    bool Entered() const { return m_entered; }

protected:
    bool ReadFile() override
    {
        // Set before the gate, so a test that sees Entered() knows the read has begun and, with
        // the gate shut, cannot have filled a list yet.
        m_entered = true;
        if (m_gate) {
            m_gate->Pass();
        }
        ++m_reads;
        Contents contents = m_reader();
        for (auto& camera : contents.cameras) {
            Register(camera->GetName(), camera);
            m_cameras.PushBack(camera);
        }
        for (auto& mesh : contents.meshes) {
            Register(mesh->GetName(), mesh);
            m_meshes.PushBack(mesh);
        }
        for (auto& model : contents.models) {
            Register(model->GetName(), model);
            m_models.PushBack(model);
        }
        for (auto& animation : contents.animations) {
            Register(animation->GetAnimationName(), animation);
            m_animations.PushBack(animation);
        }
        return contents.result;
    }

private:
    void Register(const str& objectName, const std::shared_ptr<TAsset>& object)
    {
        // Without an asset manager the objects are listed but not cached. With one, roof in
        // models/house.k3d is cached under models/house followed by the object name in angle
        // brackets.
        if (TAssetManager* manager = GetAssetManager()) {
            manager->RegisterAsset(MakeContainedAssetName() + "<" + objectName + ">", object, false);
        }
    }

    str m_fileName;
    std::function<Contents()> m_reader;
    TGate* m_gate;
    // Both are atomic because the test thread polls them while the read may run on a loader
    // thread.
    std::atomic<int> m_reads{0};
    std::atomic<bool> m_entered{false};
};

} // namespace QL50::test

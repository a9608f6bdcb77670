#pragma once

#include "core/models/scene_object.h"
#include "core/platform/matrix.h"

#include <memory>

namespace QlProtoBuf {
class Camera;
}

namespace QL50 {

// A named camera matrix of a model file, kept exactly as the file holds it.
class TCamera : public TSceneObject
{
public:
    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    virtual TMat4& GetMatrix() = 0;
    virtual void SetMatrix(const TMat4& matrix) = 0;
    virtual void WriteToMessage(QlProtoBuf::Camera* message) = 0;

protected:
    explicit TCamera(const str& name);
};

class TCameraImpl : public TCamera
{
public:
    explicit TCameraImpl(const str& name);

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    TMat4& GetMatrix() override { return m_matrix; }
    void SetMatrix(const TMat4& matrix) override { m_matrix = matrix; }
    void WriteToMessage(QlProtoBuf::Camera* message) override;

private:
    TMat4 m_matrix;
};

std::shared_ptr<TCamera> CreateCamera(const str& name);
// Not registered: cameras are found through their container. A message
// without a matrix gives the zero matrix.
std::shared_ptr<TCamera> CreateCameraFromMessage(const str& containerName, const QlProtoBuf::Camera& message);

} // namespace QL50

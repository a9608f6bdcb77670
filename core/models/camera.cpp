/*
 * Gives a camera its class checks and carries its name and matrix to and from a protobuf message.
 * Each class uses the address of its own GetClassId function as its id, so no central list of ids
 * is needed. WriteToMessage and CreateCameraFromMessage handle the same two values in opposite
 * directions and must be changed together.
 */
#include "core/models/camera.h"

#include "core/models/camera.pb.h"
#include "core/models/message_values.h"

namespace QL50 {

TCamera::TCamera(const str& name) : TSceneObject(name)
{
}

TClassId TCamera::GetClassId()
{
    return reinterpret_cast<TClassId>(&TCamera::GetClassId);
}

const char* TCamera::GetClassName() const
{
    return "TCamera";
}

bool TCamera::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TSceneObject::IsKindOf(id);
}

bool TCamera::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

} // namespace QL50

namespace QL50 {

TCameraImpl::TCameraImpl(const str& name) : TCamera(name)
{
}

TClassId TCameraImpl::GetClassId()
{
    return reinterpret_cast<TClassId>(&TCameraImpl::GetClassId);
}

const char* TCameraImpl::GetClassName() const
{
    return "TCameraImpl";
}

bool TCameraImpl::IsKindOf(TClassId id) const
{
    // Asked for TCamera's id, the first comparison fails and the base's check succeeds, so a
    // TCameraImpl also counts as a TCamera.
    return id == GetClassId() || TCamera::IsKindOf(id);
}

bool TCameraImpl::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TCameraImpl::WriteToMessage(QlProtoBuf::Camera* message)
{
    message->set_name(GetName().c_str());
    Mat4ToMessage(GetMatrix(), *message->mutable_matrix());
}

std::shared_ptr<TCamera> CreateCamera(const str& name)
{
    return std::make_shared<TCameraImpl>(name);
}

std::shared_ptr<TCamera> CreateCameraFromMessage(const str&, const QlProtoBuf::Camera& message)
{
    TMat4 matrix;
    Mat4FromMessage(message.matrix(), matrix);
    std::shared_ptr<TCamera> camera = CreateCamera(str(message.name().c_str()));
    camera->SetMatrix(matrix);
    return camera;
}

} // namespace QL50

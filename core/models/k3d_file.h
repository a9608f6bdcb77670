#pragma once

#include "core/models/container_file.h"

namespace QL50 {

// A ".k3d" model file: one serialised K3dFile message.
class TK3dFile : public TContainerFileImpl
{
public:
    explicit TK3dFile(const str& name);
    ~TK3dFile() override;

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    const str& GetFileName() const override { return m_fileName; }

protected:
    // Reads the file whole and builds its objects: animations, cameras,
    // meshes, skins, then the models that use them. A file that does not
    // open, reads short, exceeds 64 MiB or does not parse fails with a log
    // line and leaves the lists empty.
    bool ReadFile() override;

private:
    bool Fail(const char* reason);

    str m_fileName;
};

} // namespace QL50

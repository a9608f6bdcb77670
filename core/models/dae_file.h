#pragma once

#include "core/models/container_file.h"

namespace QL50 {

// A ".dae" model file: a COLLADA document.
class TDaeFile : public TContainerFileImpl
{
public:
    explicit TDaeFile(const str& name);
    ~TDaeFile() override;

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    const str& GetFileName() const override { return m_fileName; }

protected:
    bool ReadFile() override;

private:
    // Logs the line and leaves the file failed.
    bool Fail(const str& message);

    str m_fileName;
};

} // namespace QL50

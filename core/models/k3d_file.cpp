#include "core/models/k3d_file.h"

namespace QL50 {

TK3dFile::TK3dFile(const str& name) : m_fileName(name)
{
}

TK3dFile::~TK3dFile()
{
    UnregisterFileName(m_fileName);
}

TClassId TK3dFile::GetClassId()
{
    return reinterpret_cast<TClassId>(&TK3dFile::GetClassId);
}

const char* TK3dFile::GetClassName() const
{
    return "TK3dFile";
}

bool TK3dFile::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TContainerFileImpl::IsKindOf(id);
}

bool TK3dFile::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

// The reader comes with the scene objects it builds; until then the file
// fails to load and the container stays empty.
bool TK3dFile::ReadFile()
{
    return false;
}

} // namespace QL50

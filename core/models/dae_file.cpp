#include "core/models/dae_file.h"

namespace QL50 {

TDaeFile::TDaeFile(const str& name) : m_fileName(name)
{
}

TDaeFile::~TDaeFile()
{
    UnregisterFileName(m_fileName);
}

TClassId TDaeFile::GetClassId()
{
    return reinterpret_cast<TClassId>(&TDaeFile::GetClassId);
}

const char* TDaeFile::GetClassName() const
{
    return "TDaeFile";
}

bool TDaeFile::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TContainerFileImpl::IsKindOf(id);
}

bool TDaeFile::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

// The reader comes with the scene objects it builds; until then the file
// fails to load and the container stays empty.
bool TDaeFile::ReadFile()
{
    return false;
}

} // namespace QL50

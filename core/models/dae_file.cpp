/*
 * Turns a COLLADA file into the lists of a container. ReadFile loads the bytes, refuses what is
 * not a UTF-8 XML document with a COLLADA root, hands the root to TDaeReader, and then copies the
 * reader's objects into the lists and registers them. Early refusals go through Fail, which logs
 * and sets the state; a failure inside the reader leaves in place what it had built.
 */
#include "core/models/dae_file.h"

#include "core/models/camera.h"
#include "core/models/dae_reader.h"
#include "core/models/mesh.h"
#include "core/models/model.h"
#include "core/platform/log.h"
#include "core/platform/whole_file.h"
#include "core/platform/xml_file.h"
#include "core/renderer/animation.h"

#include <string>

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
    // The address of the function serves as the id: each class has its own GetClassId, so the ids
    // differ without a table to keep.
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

// Returns false for the caller to pass on, so that ReadFile can log, mark the file failed and
// leave in one statement.
bool TDaeFile::Fail(const str& message)
{
    LogLine(message);
    SetLoadState(kFailed);
    return false;
}

namespace {

// A byte-order mark of UTF-16, or a first character of one with a zero byte.
bool IsUtf16(const std::string& text)
{
    if (text.size() < 2) {
        return false;
    }
    // Plain char may be signed, and then 0xff would never compare equal; hence the casts.
    const unsigned char a = static_cast<unsigned char>(text[0]);
    const unsigned char b = static_cast<unsigned char>(text[1]);
    // Without a mark, an opening bracket (0x3c) is stored as 3c 00 or 00 3c, so exactly one zero
    // among the first two bytes gives UTF-16 away.
    return (a == 0xff && b == 0xfe) || (a == 0xfe && b == 0xff) || (a != 0 && b == 0) || (a == 0 && b != 0);
}

} // namespace

bool TDaeFile::ReadFile()
{
    // Options after "?" tell two containers of one file apart; they are no
    // part of the path.
    std::string path(m_fileName.c_str());
    // Without a question mark find gives npos and substr keeps the whole name; scene.dae?lod
    // becomes scene.dae.
    path = path.substr(0, path.find('?'));
    const char* name = m_fileName.c_str();
    std::string text;
    if (!ReadWholeFile(str(path.c_str()), text)) {
        return Fail(StrPrintf("ERROR: Collada File %s could not be read.", name));
    }
    // As UTF-8 such a document stops at its first NUL, before any element.
    if (IsUtf16(text)) {
        return Fail(StrPrintf("ERROR: Collada File %s is UTF-16 text; only UTF-8 documents are read.", name));
    }
    TiXmlDocument document;
    if (!ParseXml(document, text.data(), text.size(), TIXML_ENCODING_UTF8)) {
        if (document.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
            return Fail(StrPrintf("ERROR: Collada File %s has no root element.", name));
        }
        return Fail(
            StrPrintf("ERROR: Collada File %s is not well-formed XML: %s", name, document.ErrorDesc()));
    }
    const TiXmlElement* root = document.FirstChildElement();
    if (!root) {
        return Fail(StrPrintf("ERROR: Collada File %s has no root element.", name));
    }
    if (std::string(root->Value()) != "COLLADA") {
        return Fail(StrPrintf("ERROR: Collada File %s missing 'COLLADA' element.", name));
    }

    const str base = MakeContainedAssetName();
    TDaeReader reader(base, m_fileName, root);
    m_cameras.Append(reader.GetCameras());
    m_models.Append(reader.GetModels());
    m_meshes.Append(reader.GetMeshes());
    m_animations.Append(reader.GetAnimations());

    // Only contained names: a bare object name would shadow any asset of
    // that name.
    for (auto it = m_cameras.Begin(); it != m_cameras.End(); ++it) {
        RegisterContained(base, (*it)->GetName(), *it);
    }
    // Objects of one name share one contained name, and the last one registered keeps it.
    for (auto it = m_meshes.Begin(); it != m_meshes.End(); ++it) {
        RegisterContained(base, (*it)->GetName(), *it);
    }
    for (auto it = m_models.Begin(); it != m_models.End(); ++it) {
        RegisterContained(base, (*it)->GetName(), *it);
    }
    for (auto it = m_animations.Begin(); it != m_animations.End(); ++it) {
        RegisterContained(base, (*it)->GetAnimationName(), *it);
    }
    SetLoadState(reader.IsOk() ? kLoaded : kFailed);
    return reader.IsOk();
}

} // namespace QL50

#pragma once

// Small COLLADA documents written in the tests, served as memory files, and
// read either through a container or by a reader over a parsed element.

#include "core/models/container_file.h"
#include "core/models/dae_reader.h"
#include "core/models/mesh.h"
#include "core/models/model_test_support.h"
#include "core/platform/file_index.h"
#include "core/platform/xml_file.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

namespace QL50::test {

inline std::string Collada(const std::string& body, const std::string& asset = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA version=\"1.4.1\">" +
           (asset.empty() ? std::string() : "<asset>" + asset + "</asset>") + body + "</COLLADA>";
}

// A float source of id with params named by the letters of names (a '_' is
// an unnamed param), each of type "float".
inline std::string FloatSource(const std::string& id, const std::string& values, int count,
                               const std::string& names)
{
    std::string params;
    for (char c : names) {
        params += c == '_' ? std::string("<param type=\"float\"/>")
                           : "<param name=\"" + std::string(1, c) + "\" type=\"float\"/>";
    }
    int n = 0;
    std::vector<float> parsed;
    DaeParseFloats(parsed, values.c_str());
    n = int(parsed.size());
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" + std::to_string(n) +
           "\">" + values + "</float_array><technique_common><accessor source=\"#" + id +
           "-array\" count=\"" + std::to_string(count) + "\" stride=\"" + std::to_string(names.size()) +
           "\">" + params + "</accessor></technique_common></source>";
}

// A geometry whose mesh has the sources given, a "vertices" element over the
// source "pos", and the primitive elements given.
inline std::string Geometry(const std::string& id, const std::string& sources, const std::string& primitives)
{
    return "<geometry id=\"" + id + "\"><mesh>" + sources + "<vertices id=\"" + id +
           "-vtx\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" + primitives +
           "</mesh></geometry>";
}

inline std::string Geometries(const std::string& geometries)
{
    return "<library_geometries>" + geometries + "</library_geometries>";
}

// A parsed document and a reader over its root, as a load makes them.
struct ParsedDae
{
    explicit ParsedDae(const std::string& text, const char* baseName = "models/test")
    {
        ok = ParseXml(document, text.data(), text.size(), TIXML_ENCODING_UTF8);
        EXPECT_TRUE(ok) << document.ErrorDesc();
        reader = std::make_unique<TDaeReader>(str(baseName), str(baseName), document.FirstChildElement());
    }

    std::vector<std::shared_ptr<TMesh>> Meshes()
    {
        std::vector<std::shared_ptr<TMesh>> out;
        for (auto it = reader->GetMeshes().Begin(); it != reader->GetMeshes().End(); ++it) {
            out.push_back(*it);
        }
        return out;
    }

    TiXmlDocument document;
    bool ok = false;
    std::unique_ptr<TDaeReader> reader;
};

// Serves files from memory for the length of a test.
class MemoryFiles
{
public:
    ~MemoryFiles()
    {
        for (const std::string& name : m_names) {
            RegisterMemoryFile(str(name.c_str()), nullptr, 0);
        }
    }
    void Serve(const std::string& name, const std::string& bytes)
    {
        m_files.push_back(std::make_unique<std::string>(bytes));
        m_names.push_back(name);
        RegisterMemoryFile(str(name.c_str()), m_files.back()->data(), unsigned(m_files.back()->size()));
    }

    // For files the loader thread may still read after the test: the bytes
    // must outlive it.
    void ServeLasting(const std::string& name, const std::string& bytes)
    {
        m_names.push_back(name);
        RegisterMemoryFile(str(name.c_str()), bytes.data(), unsigned(bytes.size()));
    }

private:
    std::vector<std::unique_ptr<std::string>> m_files;
    std::vector<std::string> m_names;
};

inline std::vector<uint16_t> IndicesOf(const TMesh& mesh)
{
    return std::vector<uint16_t>(mesh.GetIndices(), mesh.GetIndices() + mesh.GetIndexCount());
}

} // namespace QL50::test

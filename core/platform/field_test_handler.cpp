/*
 * Turns status blocks into lines appended to the metrics file. A block's values are read from the
 * recorder state, and AppendRecord puts the name, local time and play seconds before them and
 * escapes each through MetricsCsvValue. The description of the computer takes the same path at
 * destruction, after the run is finished.
 */
#include "core/platform/field_test_handler.h"

#include "core/platform/settings.h"
#include "core/platform/xml_file.h"

#include <tinyxml.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace QL50 {

// FinishRun is called here, while the object is still a TFieldTestHandler: in the base destructor
// a virtual call would no longer reach this WriteBlock. The computer records follow as the last
// lines.
TFieldTestHandler::~TFieldTestHandler()
{
    FinishRun();
    WriteComputerDescription();
}

void TFieldTestHandler::WriteBlock(const TStatusBlock& block, const TRecorderState& state)
{
    std::vector<str> values;
    for (const auto& value : block.values)
        values.push_back(value->GetValue(state));
    AppendRecord(block.name, values);
}

void TFieldTestHandler::AppendRecord(const str& name, const std::vector<str>& values)
{
    if (!CanWrite())
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    str line = name;
    // tm counts months from 0 and years from 1900. Play time is cut to whole seconds, so 7500 ms
    // gives 7.
    line +=
        StrPrintf(",%02d.%02d.%04d,%02d:%02d:%02d,%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, int(State().PlayTime() / 1000));
    for (const str& value : values)
        line += str(",") + MetricsCsvValue(value);
    line += str("\r\n");

    // A record that cannot be written is lost; the recorder carries on.
    if (std::FILE* file = std::fopen(State().OutputPath().c_str(), "ab")) {
        std::fwrite(line.c_str(), 1, size_t(line.ByteLength()), file);
        std::fclose(file);
    }
}

void TFieldTestHandler::WriteComputerDescription()
{
    if (!CanWrite())
        return;
    // Storing the data folder in "getspecs" is the request; a settings hook answers by filling
    // "specs", read next.
    SetSetting("getspecs", State().dataDirectory);
    const str specs = GetSetting("specs");
    if (specs.IsEmpty())
        return;
    std::vector<str> names;
    std::vector<str> texts;
    TiXmlDocument document;
    if (const TiXmlElement* root =
            ParseXml(document, specs.c_str(), static_cast<std::size_t>(specs.ByteLength()))
                ? document.RootElement()
                : nullptr) {
        for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement()) {
            names.push_back(item->Value());
            const char* text = item->GetText();
            // An element without text adds an empty value, so both records keep the same number of
            // columns.
            texts.push_back(text ? text : "");
        }
    }
    AppendRecord("ComputerSpecFields", names);
    AppendRecord("ComputerSpecs", texts);
}

str MetricsCsvValue(const str& value)
{
    std::string text;
    for (const char* c = value.c_str(); *c; ++c) {
        if (*c == '"')
            text += '"';
        text += *c;
    }
    // The first character is tested after the doubling, so "-1" and an empty value are quoted and
    // 12abc is not.
    if (text.find(',') != std::string::npos || text.empty() || text[0] < '0' || text[0] > '9')
        text = '"' + text + '"';
    return str(text.c_str(), unsigned(text.size()));
}

} // namespace QL50

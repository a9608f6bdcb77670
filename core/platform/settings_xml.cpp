/*
 * Fills the settings table from an XML file: each child element of the root goes through
 * SetSetting in document order, so storing an input of the cheat state recomputes it during the
 * load.
 */
#include "core/platform/directories.h"
#include "core/platform/settings.h"
#include "core/platform/thread_index.h"
#include "core/platform/xml_file.h"

#include <tinyxml.h>

#include <string>

namespace QL50 {

void LoadSettingsXml()
{
    RegisterThread();
    SetProgramLocation();
    ReadSettingsXml("::assets/settings.xml");
}

void ReadSettingsXml(const str& path)
{
    TiXmlDocument document;
    if (!ReadXmlFile(path, document))
        return;
    // Gives "cheatmode" a value even when the file holds none of its inputs.
    OnSettingsChanged();
    const TiXmlElement* root = document.RootElement();
    if (!root)
        return;
    for (const TiXmlElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        const char* text = element->GetText();
        SetSetting(element->Value(), text ? text : "");
    }
}

} // namespace QL50

#pragma once

#include "core/platform/str.h"

#include <map>
#include <string>
#include <vector>

namespace QL50 {

// Labels to the user-visible texts of the game, read from strings files so
// that every text can be translated by replacing data. Texts may hold escapes
// expanded at lookup: "%%" a percent sign, "%1%" to "%5%" the arguments,
// "%LABEL%" another label's stored text.
class StringTable
{
public:
    // Empties the table, then adds the file.
    bool Load(const str& fileName);
    // False when the file cannot be opened or its packed form is damaged (the
    // table is then unchanged); later rows replace earlier ones.
    bool AddFile(const str& fileName);

    // The label's text with its escapes expanded, or "#####" (logged) when the
    // label or one of its escapes cannot be resolved.
    str GetString(const str& label, const str& a1 = str(), const str& a2 = str(), const str& a3 = str(),
                  const str& a4 = str(), const str& a5 = str());

    // The labels handed to movies: every "FLASH_" label, or when there is
    // none, every label of the form flash<number>_...
    void CollectFlashLabels(std::vector<str>& out) const;

private:
    bool AddContent(const str& fileName, const std::string& content);
    void AddRows(const std::string& text);
    bool ExpandEscape(const std::string& name, const str* args, std::string& out) const;
    bool AppendStoredText(const std::string& label, std::string& out) const;

    std::map<str, str> m_texts;
    int m_stringTest = -1; // the "stringtest" setting, read at the first lookup
};

} // namespace QL50

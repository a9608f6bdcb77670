/*
 * Runs the XML reading functions against hostile and oversized input and compares only the result
 * and the document's error state. One fixture places text right before an inaccessible page, so an
 * overread of the source crashes the test instead of passing unnoticed. The depth tests build
 * their documents from a generator and probe both sides of the limit.
 */
#include "core/platform/xml_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace QL50 {
namespace {

// Text placed so that its last byte is the last readable one: the page after
// it is inaccessible, so any read past the text faults.
class TextAtAGuardPage
{
public:
    explicit TextAtAGuardPage(const std::string& text)
    {
        m_page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        m_mapping = static_cast<char*>(
            mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_mapping + m_page, m_page, PROT_NONE);
        // The text ends exactly at the page border: with 4096-byte pages, 9 bytes start at offset
        // 4087. A text longer than one page would start before the mapping. No NUL follows it, so
        // its size must travel with the pointer.
        m_text = m_mapping + m_page - text.size();
        std::memcpy(m_text, text.data(), text.size());
    }
    ~TextAtAGuardPage() { munmap(m_mapping, 2 * m_page); }
    TextAtAGuardPage(const TextAtAGuardPage&) = delete;
    TextAtAGuardPage& operator=(const TextAtAGuardPage&) = delete;

    const char* Text() const { return m_text; }

private:
    std::size_t m_page = 0;
    char* m_mapping = nullptr;
    char* m_text = nullptr;
};

TEST(XmlFile, TextEndingInAnyUtf8LeadByteIsParsedWithinItsBytes)
{
    struct Case
    {
        const char* text;
        bool parses;
    };
    // A lone lead byte after a complete root element still parses; one that cuts off a tag, a
    // value or an open element is an error.
    const Case cases[] = {
        {"<a>1</a>\xD9", true}, {"<a>1</a>\xE2", true}, {"<a>1</a>\xF0", true},
        {"<a \xF0", false},     {"<a>\xE2", false},     {"<a x=\"\xD9", false},
        {"<\xF0", false},       {"\xF0", false},        {"<a>1</a>", true},
    };
    for (const Case& c : cases) {
        for (TiXmlEncoding encoding : {TIXML_ENCODING_UTF8, TIXML_DEFAULT_ENCODING}) {
            SCOPED_TRACE(c.text);
            const std::string text = c.text;
            TextAtAGuardPage guarded(text);
            TiXmlDocument document;
            EXPECT_EQ(ParseXml(document, guarded.Text(), text.size(), encoding), c.parses);
        }
    }
}

TEST(XmlFile, AMissingFileIsNoDocument)
{
    TiXmlDocument document;
    EXPECT_FALSE(ReadXmlFile("::/nonexistent/folder/file.xml", document));
    EXPECT_FALSE(ParseXml(document, nullptr, 0));
}

std::string Nested(int depth, const std::string& inner = "")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e a=\"x>y\">";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

TEST(XmlFile, DocumentsNestedDeeperThanTheLimitAreRefusedUnparsed)
{
    struct Case
    {
        std::string text;
        bool parses;
    };
    // Comments, CDATA, processing instructions, declarations and empty
    // elements open no level.
    const std::string noLevels = "<!-- <a><b> --><![CDATA[<c><d>]]><?pi <e>?><f/><g x='<'/>";
    // Depth 1000 passes and 1001 fails. The second case has 999 real levels, so two openings
    // counted by mistake would push it over.
    const Case cases[] = {
        {Nested(kMaxXmlDepth), true},
        {Nested(kMaxXmlDepth - 1, noLevels), true},
        {"<!DOCTYPE d [<!ELEMENT d ANY>]>" + Nested(kMaxXmlDepth), true},
        {Nested(kMaxXmlDepth + 1), false},
        {Nested(100000), false},
    };
    for (const Case& c : cases) {
        // The trace shows the size because the largest text has 100000 * 15 = 1500000 characters.
        SCOPED_TRACE(c.text.size());
        TiXmlDocument parsed;
        EXPECT_EQ(ParseXml(parsed, c.text.data(), c.text.size(), TIXML_ENCODING_UTF8), c.parses);
        EXPECT_EQ(parsed.Error(), !c.parses);
        if (!c.parses) {
            EXPECT_EQ(parsed.FirstChildElement(), nullptr);
        }
    }
}

} // namespace
} // namespace QL50

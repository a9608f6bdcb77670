/*
 * Checks two services of the platform object: which link texts may be opened, and the form of
 * generated identifiers. The link test calls the opening functions only with texts that must be
 * refused, so a passing run opens no link.
 */
#include "core/platform/platform.h"

#include "core/platform/link_opening.h"

#include <gtest/gtest.h>

using namespace QL50;

TEST(OpenUrl, OnlyWebLinksAreHandedToTheDesktop)
{
    struct Case
    {
        const char* url;
        bool web;
    } cases[] = {
        {"http://example.test/", true},
        {"HTTPS://example.test/page?a=1&b=2", true},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.test/", false},
        {"--help", false},
        {"/usr/bin/xterm", false},
        {"http://example.test/a b", false},
        {"http://example.test/\n", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWebLink(c.url), c.web) << c.url;
    // Refused links never reach a process, and a watched one has failed
    // from the start.
    EXPECT_FALSE(TPlatform::OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(TPlatform::OpenURL("--version"));
    EXPECT_EQ(OpenURLWatched("javascript:alert(1)")(), TLinkOutcome::kFailed);
}

TEST(PlatformGuid, GuidsAreRandomVersionFourIdentifiers)
{
    uint8_t a[16];
    uint8_t b[16];
    TPlatform::CreateGuid(a);
    TPlatform::CreateGuid(b);
    // The explicit length of 16 keeps a zero byte from ending the comparison early.
    EXPECT_NE(std::string(reinterpret_cast<char*>(a), 16), std::string(reinterpret_cast<char*>(b), 16));
    EXPECT_EQ(a[6] >> 4, 4);
    // The top two bits must be binary 10, so the byte lies between 0x80 and 0xBF.
    EXPECT_EQ(a[8] >> 6, 2);
}

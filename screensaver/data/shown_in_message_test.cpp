#include "screensaver/data/shown_in_message.h"

#include <gtest/gtest.h>

namespace saver {
namespace {

TEST(ShownInMessage, OnlyATextWithAControlCharacterIsQuotedAndEscaped)
{
    const struct
    {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"/tmp/a b/saver.scr", "/tmp/a b/saver.scr"},
        // Quotes and backslashes of a plain text need no escape: it is not
        // quoted.
        {"/tmp/\"odd\"\\name", "/tmp/\"odd\"\\name"},
        {"/tmp/caf\xc3\xa9/\xff", "/tmp/caf\xc3\xa9/\xff"},
        {"/tmp/two\nlines", "\"/tmp/two\\nlines\""},
        {"tab\there\r", "\"tab\\there\\r\""},
        {"\x1b[2J\x7f", "\"\\x1b[2J\\x7f\""},
        {std::string("nul\0", 4), "\"nul\\x00\""},
        // Once quoted, its own quotes and backslashes are escaped so that
        // the quotes show where it ends.
        {"a\"b\\c\a", "\"a\\\"b\\\\c\\x07\""},
        {"caf\xc3\xa9\n", "\"caf\xc3\xa9\\n\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownInMessage(c.text), c.shown) << c.shown;
}

} // namespace
} // namespace saver

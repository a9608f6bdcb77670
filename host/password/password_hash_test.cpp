/*
 * Takes passwords through hashing and checking, then gives both functions input they must refuse.
 */
#include "host/password/password_hash.h"

#include <gtest/gtest.h>

using namespace host::password;

TEST(PasswordHash, AHashVerifiesItsPasswordOnlyAndIsSaltedEachTime)
{
    const std::string hash = HashPassword("SECRET");
    ASSERT_EQ(hash.compare(0, 3, "$y$"), 0) << hash;
    EXPECT_EQ(hash.find("SECRET"), std::string::npos);
    EXPECT_TRUE(VerifyPassword("SECRET", hash));
    EXPECT_FALSE(VerifyPassword("secret", hash));
    EXPECT_FALSE(VerifyPassword("", hash));
    // The new salt makes even the same password give another hash.
    EXPECT_NE(HashPassword("SECRET"), hash);
}

TEST(PasswordHash, MalformedHashesVerifyNothing)
{
    for (const char* hash : {"", "SECRET", "$y$", "*0", "$1$short"})
        EXPECT_FALSE(VerifyPassword("SECRET", hash)) << hash;
    // The explicit length keeps the null byte; without it the string would be just "a".
    EXPECT_EQ(HashPassword(std::string("a\0b", 3)), "");
}

/*
 * Runs WithFullStop over a table of messages, where one ending at or below 0x2E, or an empty one,
 * stays unchanged.
 */
#include <gtest/gtest.h>

#include "calc/number/errors.h"

namespace hensai {
namespace {

TEST(WithFullStop, AppendsUnlessTheLastCharacterIsLowAscii)
{
    // The Japanese message ends in a byte above 0x7F, which a signed char would hold as a negative
    // number.
    const std::pair<const char*, const char*> cases[] = {
        {"整数のオーバーフロー", "整数のオーバーフロー."},
        {"abc", "abc."},
        {"a/", "a/."},  // 0x2F is above the limit
        {"abc.", "abc."},
        {"a,", "a,"},
        {"a-", "a-"},
        {"a)", "a)"},
        {"a ", "a "},
        {"a\n", "a\n"},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(WithFullStop(message), shown) << message;
}

}  // namespace
}  // namespace hensai

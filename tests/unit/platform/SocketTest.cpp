/*
 * Compares DottedIPv4Text with the system's inet_ntop on the same four bytes, over parts of one,
 * two and three digits and the lowest and highest addresses.
 */
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace tolvex::platform {
namespace {

TEST(DottedIPv4Text, WritesWhatInetNtopWrites) {
    const unsigned char cases[][4] = {{0, 0, 0, 0},         {127, 0, 0, 1},    {9, 10, 99, 100},
                                      {199, 200, 201, 255}, {192, 168, 1, 10}, {255, 255, 255, 255}};
    for (const auto& bytes : cases) {
        char expected[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, bytes, expected, sizeof expected);
        EXPECT_EQ(DottedIPv4Text(bytes), expected);
    }
}

}  // namespace
}  // namespace tolvex::platform

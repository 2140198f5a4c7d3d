#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/DisplayProbe.h"
#include "platform/UniqueFd.h"

namespace tolvex::platform {
namespace {

// An X server's abstract socket for display number `number`, listening but never answering.
UniqueFd ListenAsDisplay(int number) {
    // The leading NUL byte puts the name in Linux's abstract socket namespace, so nothing is
    // created on disk and the name goes away with the descriptor.
    const std::string path = std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    // The length counts exactly the bytes of path, NUL prefix included; using sizeof(address)
    // would pad the abstract name with trailing zeros and make it a different name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd.Get(), 4) != 0) {
        ADD_FAILURE() << "cannot listen as display " << number;
    }
    return fd;
}

TEST(LocalX11DisplayAnswers, OnlyADisplayWithAServerBehindItsSocket) {
    // Taken from the pid so parallel runs pick different displays, e.g. pid 12345 gives 12345 %
    // 900 = 645, display 9645, with 9646 as the dead neighbour.
    const int number = 9000 + static_cast<int>(::getpid() % 900);
    const UniqueFd server = ListenAsDisplay(number);
    const std::string live = ":" + std::to_string(number);
    const std::string dead = ":" + std::to_string(number + 1);
    struct Case {
        std::string Display;
        bool Answers;
    };
    // The remote name is expected to count as answering even though no server stands behind it in
    // this test.
    for (const Case& c : {Case{live, true}, Case{live + ".0", true}, Case{"unix" + live, true}, Case{dead, false},
                          Case{"", false}, Case{"garbage", false}, Case{":x", false}, Case{"remote.example:0", true}}) {
        EXPECT_EQ(LocalX11DisplayAnswers(c.Display), c.Answers) << c.Display;
    }
}

}  // namespace
}  // namespace tolvex::platform

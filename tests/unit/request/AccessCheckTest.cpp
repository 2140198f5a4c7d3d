#include <gtest/gtest.h>

#include <string>

#include "request/AccessCheck.h"

namespace tolvex::request {
namespace {

TEST(ConstantTimeEqualsTest, SameBytesOnly) {
    EXPECT_TRUE(ConstantTimeEquals("", ""));
    EXPECT_TRUE(ConstantTimeEquals("haslo", "haslo"));
    EXPECT_FALSE(ConstantTimeEquals("haslo", "hasl0"));
    EXPECT_FALSE(ConstantTimeEquals("haslo", "hasl"));
    EXPECT_FALSE(ConstantTimeEquals("", "x"));
    // a shorter text padded with zero bytes is still a different text
    EXPECT_FALSE(ConstantTimeEquals("a", std::string("a\0", 2)));
    EXPECT_FALSE(ConstantTimeEquals("Jan", "jan"));
}

struct AccessCase {
    const char* FolderLogin;
    const char* FolderPassword;
    const char* LoginName;
    const char* LoginPassword;
    bool Allowed;
};

TEST(CheckAccessTest, Table) {
    const AccessCase cases[] = {
        {"", "", "", "", true},       // open folder
        {"", "tajne", "", "", true},  // no login: the password is ignored
        {"", "tajne", "ktos", "x", true},
        {"jan", "tajne", "jan", "tajne", true},
        {"jan", "tajne", "jan", "zle", false},
        {"jan", "tajne", "Jan", "tajne", false},  // exact comparison
        {"jan", "tajne", "", "", false},
        {"jan", "tajne", "adam", "tajne", false},
        {"jan", "", "jan", "", true},  // login with an empty password
        {"jan", "", "jan", "x", false},
    };
    for (const AccessCase& c : cases) {
        EXPECT_EQ(CheckAccess(c.FolderLogin, c.FolderPassword, c.LoginName, c.LoginPassword), c.Allowed)
            << c.FolderLogin << "/" << c.FolderPassword << " vs " << c.LoginName << "/" << c.LoginPassword;
    }
}

}  // namespace
}  // namespace tolvex::request

/*
 * Table test of NormaliseSubPath, which removes dot segments and doubled separators from a sub
 * path below a root, or gives no value when the path would leave that root.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "request/Confinement.h"

namespace tolvex::request {
namespace {

struct NormaliseCase {
    const char* SubPath;
    // No value means the sub path is refused.
    std::optional<std::string> Expected;
};

class NormaliseSubPathTest : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseSubPathTest, KeepsThePathInsideItsRoot) {
    EXPECT_EQ(NormaliseSubPath(GetParam().SubPath), GetParam().Expected) << GetParam().SubPath;
}

// "/" and "\" both separate segments and may be mixed. ".." is a step up only when it stands
// alone, so "..." and "..a" are plain names. "/a/.." collapses to the empty sub path, which is the
// root itself.
INSTANTIATE_TEST_SUITE_P(
    Table, NormaliseSubPathTest,
    ::testing::Values(NormaliseCase{"", ""}, NormaliseCase{"/", "/"}, NormaliseCase{"\\", "\\"},
                      NormaliseCase{"\\rock\\a.mp3", "\\rock\\a.mp3"}, NormaliseCase{"/inne/x.txt", "/inne/x.txt"},
                      NormaliseCase{"\\rock\\", "\\rock\\"},
                      // dot segments inside the root are taken out
                      NormaliseCase{"\\a\\..\\b", "\\b"}, NormaliseCase{"/a/./b/", "/a/b/"},
                      NormaliseCase{"/a/b/../../", "/"}, NormaliseCase{"/a/..", ""}, NormaliseCase{"/a//b", "/a/b"},
                      NormaliseCase{"/...", "/..."}, NormaliseCase{"/..a/b..", "/..a/b.."},
                      // climbing out, with either separator or both
                      NormaliseCase{"\\..", std::nullopt}, NormaliseCase{"\\..\\", std::nullopt},
                      NormaliseCase{"/../conf/httpd.addr.conf", std::nullopt},
                      NormaliseCase{"\\a\\..\\..\\x", std::nullopt}, NormaliseCase{"/a\\../..", std::nullopt},
                      NormaliseCase{"/./../x", std::nullopt}, NormaliseCase{"//..//x", std::nullopt},
                      // text glued to the root's own name ("httpd" + "*" is another folder)
                      NormaliseCase{"*", std::nullopt}, NormaliseCase{"x/y", std::nullopt}));

}  // namespace
}  // namespace tolvex::request

/*
 * Checks ReplyTypeFor against a MimeTable read from a written mime.types. Names listed as
 * text/x-scriptlet go out as text/html, other listed extensions keep their type, and unlisted or
 * extensionless names get application/octet-stream.
 */
#include <gtest/gtest.h>

#include "http/MimeTable.h"
#include "request/ReplyType.h"
#include "support/AppFolderFixture.h"

namespace tolvex::request {
namespace {

TEST(ReplyTypeForTest, ScriptletGoesOutAsHtmlUnknownAsOctetStream) {
    testing::AppFolderFixture folder;
    const std::string source = folder.Write("mime.types", "text/x-scriptlet sct wsc\ntext/plain txt\n");
    http::MimeTable table(true, source);
    EXPECT_EQ(ReplyTypeFor(table, "strona.sct"), "text/html");
    EXPECT_EQ(ReplyTypeFor(table, "a.wsc"), "text/html");
    EXPECT_EQ(ReplyTypeFor(table, "a.txt"), "text/plain");
    EXPECT_EQ(ReplyTypeFor(table, "a.qqqzz"), "application/octet-stream");
    EXPECT_EQ(ReplyTypeFor(table, "README"), "application/octet-stream");
}

}  // namespace
}  // namespace tolvex::request

/*
 * Checks the Content-Disposition value built for a download and the name given to a folder's ZIP
 * archive.
 */
#include "request/Attachment.h"

#include <gtest/gtest.h>

namespace tolvex::request {
namespace {

TEST(Attachment, DispositionGivesAnAsciiStandInAndTheExactNameEncoded) {
    struct Case {
        const char* Name;
        const char* Value;
    };
    // In the quoted name, each non-ASCII letter becomes one "_" whatever its byte count, and so
    // does each quote, backslash, "%" and control byte. In filename* each such byte is
    // percent-encoded, as are space, ";", "," and "'", while "+", "#", "&" and "$" stay.
    const Case cases[] = {
        {"publiczny.zip", "attachment; filename=\"publiczny.zip\"; filename*=UTF-8''publiczny.zip"},
        {"Źródła.zip", "attachment; filename=\"_r_d_a.zip\"; filename*=UTF-8''%C5%B9r%C3%B3d%C5%82a.zip"},
        {"Привет 深い.zip",
         "attachment; filename=\"______ __.zip\"; "
         "filename*=UTF-8''%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82%20%E6%B7%B1%E3%81%84.zip"},
        {"a\"b\\c%d;e,f'g\x01.zip",
         "attachment; filename=\"a_b_c_d;e,f'g_.zip\"; filename*=UTF-8''a%22b%5Cc%25d%3Be%2Cf%27g%01.zip"},
        {"C++ #1 & $.zip", "attachment; filename=\"C++ #1 & $.zip\"; filename*=UTF-8''C++%20#1%20&%20$.zip"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttachmentDisposition(c.Name), c.Value) << c.Name;
    }
}

TEST(Attachment, ArchiveIsNamedAfterTheFoldersLastSegmentOrTheHost) {
    struct Case {
        const char* Path;
        const char* Host;
        const char* Name;
    };
    // Backslash counts as a separator. At the top level the host is used without its port, and a
    // host in brackets, an empty host or one with a space gives "folder.zip".
    const Case cases[] = {
        {"/muzyka/", "h", "muzyka.zip"},
        {"/muzyka/rock i pop/", "h", "rock i pop.zip"},
        {"/muzyka\\Źródła\\", "h", "Źródła.zip"},
        {"/", "serwer.example.pl:8080", "serwer.example.pl.zip"},
        {"\\", "localhost", "localhost.zip"},
        {"/", "[::1]:8080", "folder.zip"},
        {"/", "", "folder.zip"},
        {"/", "a b", "folder.zip"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderArchiveName(c.Path, c.Host), c.Name) << c.Path << " " << c.Host;
    }
}

}  // namespace
}  // namespace tolvex::request

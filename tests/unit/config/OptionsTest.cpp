/*
 * Tests the INI-style options file. ParseOptionValue turns text into a 32-bit number. ReadOption
 * and ReadAllOptions look up keys in the [Tolvex] section and fall back to defaults when anything
 * is missing or unreadable. WriteOption, WriteOptions and SaveOptions rewrite that section in
 * place with CRLF endings. OptionValues holds numbers, flags and texts keyed by OptionId, and
 * FirstOutOfRange checks them against each row's allowed range. A failed write is expected as
 * platform::FileError naming the path, with the old file left as it was.
 */
#include "config/Options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileError.h"
#include "support/TempFolder.h"

namespace tolvex::config {
namespace {

using testing::TempFolder;

TEST(ParseOptionValue, Table) {
    // Decimal, 0x or 0X hex and $ hex are accepted after optional leading blanks and at most one
    // sign, which comes before the prefix; 0x10 and $10 are both 16, so -$10 is -16. Any trailing
    // character fails, a blank or an embedded NUL included. Values outside int32 also fail:
    // 2147483648 and $80000000 are one past INT32_MAX, while -$80000000 is exactly INT32_MIN.
    const std::pair<std::string, std::optional<std::int32_t>> cases[] = {
        {"8080", 8080},
        {"0x1F90", 8080},
        {"0X1f90", 8080},
        {"$1F90", 8080},
        {"$1f90", 8080},
        {"  8080", 8080},
        {"\t8080", 8080},
        {"+5", 5},
        {"-5", -5},
        {"-$10", -16},
        {"-0x10", -16},
        {"007", 7},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$80000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"8080x", std::nullopt},
        {"80 80", std::nullopt},
        {"8080 ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"x10", std::nullopt},
        {"0x-5", std::nullopt},
        {"+-5", std::nullopt},
        {"- 5", std::nullopt},
        {"$1G", std::nullopt},
        {"12.5", std::nullopt},
        {std::string("80\0", 3), std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseOptionValue(text), expected) << '"' << text << '"';
    }
}

TEST(ReadOption, ValuesFromFilesOfEveryShape) {
    struct Case {
        std::string Content;
        std::int32_t Expected;
    };
    // Section and key names match case-insensitively, and blanks around them, inside the brackets
    // and around the value are ignored. The first Port in the section wins. A key before the
    // section or in another section is not read, and a value that is missing or cannot be parsed
    // falls back to the Port default of 80.
    const Case cases[] = {
        {"[Tolvex]\r\nPort=8080\r\n", 8080},
        {"[Tolvex]\r\nPort=abc\r\n", 80},
        {"[Tolvex]\r\nPort=0x1F90\r\n", 8080},
        {"[Tolvex]\r\nPort=$1F90\r\n", 8080},
        {"[Tolvex]\r\nPort=8080x\r\n", 80},
        {"[Tolvex]\r\nPort=\r\n", 80},
        {"[Tolvex]\r\nPort = 8080 \r\n", 8080},
        {"[TOLVEX]\r\nport=8080\r\n", 8080},
        {"  [ tolvex ]  \r\nPORT=8080\r\n", 8080},
        {"[Tolvex]\nPort=8080\n", 8080},
        {"[Tolvex]\rPort=8080\r", 8080},
        {"[Tolvex]\r\nPort=8080", 8080},
        {"[Tolvex]\r\nPort=1\r\nPort=2\r\n", 1},
        {"[Other]\r\nPort=8080\r\n", 80},
        {"Port=8080\r\n[Tolvex]\r\n", 80},
        {"[Tolvex]\r\nIcons=2\r\n[Other]\r\nPort=8080\r\n", 80},
        {"[Tolvex]\r\nPortX=8080\r\n", 80},
        {"", 80},
        {std::string("\0\xFF\r\n[Tolvex\r\n\0", 13), 80},
        {"[Tolvex]\r\n=8080\r\nPort\r\n", 80},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        const std::string file = dir.Write("config.conf", c.Content);
        EXPECT_EQ(ReadOption(file, OptionId::Port), c.Expected) << c.Content;
    }
    // A missing file and a path that names a folder both give the default instead of an error.
    EXPECT_EQ(ReadOption(dir / "brak.conf", OptionId::Port), 80);
    EXPECT_EQ(ReadOption(dir.Path(), OptionId::Port), 80);
}

TEST(ReadAllOptions, DefaultsWithoutAFile) {
    TempFolder dir;
    const OptionValues values = ReadAllOptions(dir / "conf/config.conf");
    EXPECT_EQ(values.Number(OptionId::Start), 0);
    EXPECT_EQ(values.Number(OptionId::Port), 80);
    EXPECT_EQ(values.Number(OptionId::Icons), 1);
    EXPECT_EQ(values.Number(OptionId::Message), 1);
    EXPECT_EQ(values.Number(OptionId::MessageTime), 2);
    EXPECT_EQ(values.Number(OptionId::MessageLayered), 0);
    EXPECT_EQ(values.Number(OptionId::NoIP), 0);
}

TEST(ReadAllOptions, ShippedConfiguration) {
    // Compared with the defaults in the test above, the shipped file changes only Port, to 8080.
    const OptionValues values = ReadAllOptions(TOLVEX_SOURCE_DIR "/dist/conf/config.conf");
    EXPECT_EQ(values.Number(OptionId::Start), 0);
    EXPECT_EQ(values.Number(OptionId::Port), 8080);
    EXPECT_EQ(values.Number(OptionId::Icons), 1);
    EXPECT_EQ(values.Number(OptionId::Message), 1);
    EXPECT_EQ(values.Number(OptionId::MessageTime), 2);
    EXPECT_EQ(values.Number(OptionId::MessageLayered), 0);
    EXPECT_EQ(values.Number(OptionId::NoIP), 0);
}

TEST(WriteOption, IntoFilesOfEveryShape) {
    struct Case {
        const char* Name;
        std::optional<std::string> Before;  // nullopt: no file
        std::string After;
    };
    // A key already present is replaced where it stands, keeping the section header's spelling but
    // writing the key in the table's case. A missing key goes after the section's last key line,
    // before any blank line or following section, and a missing section is appended at the end.
    // Every output line ends in CRLF, even when the input used LF only. Only the first [Tolvex]
    // section is touched.
    const Case cases[] = {
        {"no file", std::nullopt, "[Tolvex]\r\nPort=8080\r\n"},
        {"empty file", "", "[Tolvex]\r\nPort=8080\r\n"},
        {"section missing", "[Other]\r\nA=1\r\n", "[Other]\r\nA=1\r\n[Tolvex]\r\nPort=8080\r\n"},
        {"key present in other case", "[tolvex]\r\nPORT=80\r\nIcons=1\r\n", "[tolvex]\r\nPort=8080\r\nIcons=1\r\n"},
        {"key with blanks", "[Tolvex]\r\n  Port = 1 \r\n", "[Tolvex]\r\nPort=8080\r\n"},
        {"key in another section only", "[Other]\r\nPort=1\r\n[Tolvex]\r\nIcons=1\r\n",
         "[Other]\r\nPort=1\r\n[Tolvex]\r\nIcons=1\r\nPort=8080\r\n"},
        {"other sections after ours", "[Tolvex]\r\nStart=1\r\n\r\n[Other]\r\nA=1\r\n",
         "[Tolvex]\r\nStart=1\r\nPort=8080\r\n\r\n[Other]\r\nA=1\r\n"},
        {"empty section before another", "[Tolvex]\r\n[Other]\r\nA=1\r\n",
         "[Tolvex]\r\nPort=8080\r\n[Other]\r\nA=1\r\n"},
        {"LF-only file", "[Tolvex]\nStart=1\n", "[Tolvex]\r\nStart=1\r\nPort=8080\r\n"},
        {"no final line end", "[Tolvex]\r\nStart=1", "[Tolvex]\r\nStart=1\r\nPort=8080\r\n"},
        {"comments and odd lines kept", "; uwaga\r\n[Tolvex]\r\nśmieci\r\nPort=1\r\n",
         "; uwaga\r\n[Tolvex]\r\nśmieci\r\nPort=8080\r\n"},
        {"only the first section", "[Tolvex]\r\nA=1\r\n[Tolvex]\r\nPort=1\r\n",
         "[Tolvex]\r\nA=1\r\nPort=8080\r\n[Tolvex]\r\nPort=1\r\n"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        const std::string file = dir / "config.conf";
        if (c.Before) {
            dir.Write("config.conf", *c.Before);
        }
        WriteOption(file, OptionId::Port, 8080);
        EXPECT_EQ(TempFolder::Read(file), c.After) << c.Name;
        // Reading the value back after each write shows that the written form parses under
        // ReadOption's own rules.
        EXPECT_EQ(ReadOption(file, OptionId::Port), 8080) << c.Name;
    }
}

// The first run and a settings save write the keys one at a time into a missing file.
TEST(WriteOption, KeysWrittenOneByOneFormTheWholeFile) {
    TempFolder dir;
    const std::string file = dir / "config.conf";
    WriteOption(file, OptionId::Start, 1);
    WriteOption(file, OptionId::Port, 8080);
    WriteOption(file, OptionId::Icons, 1);
    WriteOption(file, OptionId::Message, 1);
    WriteOption(file, OptionId::MessageTime, 2);
    WriteOption(file, OptionId::MessageLayered, 0);
    WriteOption(file, OptionId::NoIP, 0);
    // Writing Port twice more only replaces its line, so the keys keep the order of their first
    // write.
    WriteOption(file, OptionId::Port, -5);
    WriteOption(file, OptionId::Port, 8080);
    EXPECT_EQ(TempFolder::Read(file),
              "[Tolvex]\r\nStart=1\r\nPort=8080\r\nIcons=1\r\nMessage=1\r\nMessageTime=2\r\n"
              "MessageLayered=0\r\nNoIP=0\r\n");
}

TEST(WriteOption, NegativeAndExtremeValues) {
    TempFolder dir;
    const std::string file = dir / "config.conf";
    // The extreme values survive the decimal write and read, and four writes of the same key leave
    // a single line.
    for (const std::int32_t value : {-5, INT32_MIN, INT32_MAX, 0}) {
        WriteOption(file, OptionId::MessageTime, value);
        EXPECT_EQ(ReadOption(file, OptionId::MessageTime), value);
    }
    EXPECT_EQ(TempFolder::Read(file), "[Tolvex]\r\nMessageTime=0\r\n");
}

TEST(WriteOption, FailureNamesTheFileAndChangesNothing) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "folder");
    // A path in a missing folder and a path that is a folder fail with the same text. The missing
    // folder is not created, and the existing folder is not replaced.
    for (const std::string& path : {dir / "brak/config.conf", dir / "folder"}) {
        try {
            WriteOption(path, OptionId::Port, 8080);
            ADD_FAILURE() << "no exception for " << path;
        } catch (const platform::FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "brak"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

TEST(WriteOptions, TextsRoundTripOnOneLineEach) {
    TempFolder dir;
    const std::string file = dir / "config.conf";
    const OptionEntry entries[] = {
        {OptionId::HttpsPort, 8443},
        {OptionId::HttpsCertFile, std::string("/home/zażółć/cert chain.pem")},
        // A line break must not smuggle a key of its own into the file.
        {OptionId::AcmeEmail, std::string("a@b.pl\r\nHttpsPort=1")},
    };
    WriteOptions(file, entries);
    // The line break is removed from the text rather than escaped, so the e-mail stays on one line
    // and HttpsPort keeps 8443.
    EXPECT_EQ(TempFolder::Read(file),
              "[Tolvex]\r\nHttpsPort=8443\r\nHttpsCertFile=/home/zażółć/cert chain.pem\r\n"
              "AcmeEmail=a@b.plHttpsPort=1\r\n");
    const OptionValues values = ReadAllOptions(file);
    EXPECT_EQ(values.Number(OptionId::HttpsPort), 8443);
    EXPECT_EQ(values.Text(OptionId::HttpsCertFile), "/home/zażółć/cert chain.pem");
    // Keys absent from the file read as their defaults: an empty key file, the default ACME
    // directory address, and HttpsLoginsOnly on.
    EXPECT_EQ(values.Text(OptionId::HttpsKeyFile), "");
    EXPECT_EQ(values.Text(OptionId::AcmeDirectory), "https://acme-v02.api.letsencrypt.org/directory");
    EXPECT_EQ(values.Number(OptionId::HttpsLoginsOnly), 1);
}

TEST(WriteOption, UnreadableFileIsNotReplaced) {
    if (testing::RunningAsRoot()) {
        GTEST_SKIP() << "root reads every file";
    }
    TempFolder dir;
    const std::string file = dir.Write("config.conf", "[Tolvex]\r\nStart=1\r\n");
    // With no permissions the old file cannot be read, and WriteOption must throw rather than
    // replace it.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    EXPECT_THROW(WriteOption(file, OptionId::Port, 8080), platform::FileError);
    // Read permission is given back so the unchanged content can be checked.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_EQ(TempFolder::Read(file), "[Tolvex]\r\nStart=1\r\n");
}

// A save writes every row of the table but Start, in the table's order, and reads back whole.
TEST(SaveOptions, EveryKeyOfTheTableRoundTrips) {
    TempFolder dir;
    const std::string file = dir.Write("config.conf", "[Tolvex]\r\nStart=1\r\n");
    OptionValues values;
    values.SetNumber(OptionId::Port, 8081);
    values.SetFlag(OptionId::RouterPorts, true);
    values.SetText(OptionId::AcmeDomain, "example.ddns.net");
    SaveOptions(file, values);
    // Start=1 from the file stays because the save skips Start. Every other row is written with
    // its value or default, and flags are written as 0 or 1.
    EXPECT_EQ(TempFolder::Read(file),
              "[Tolvex]\r\nStart=1\r\nPort=8081\r\nIcons=1\r\nMessage=1\r\nMessageTime=2\r\nMessageLayered=0\r\n"
              "NoIP=0\r\nHttpsPort=0\r\nHttpsCert=0\r\nHttpsCertFile=\r\nHttpsKeyFile=\r\n"
              "AcmeDomain=example.ddns.net\r\nAcmeDirectory=https://acme-v02.api.letsencrypt.org/directory\r\n"
              "AcmeEmail=\r\nHttpsLoginsOnly=1\r\nHttpsRedirectAll=0\r\nRouterPorts=1\r\n");
    OptionValues expected = values;
    expected.SetNumber(OptionId::Start, 1);
    // The values read back equal those saved plus the Start that was already in the file.
    EXPECT_EQ(ReadAllOptions(file), expected);
}

TEST(OptionValues, FlagsReadForWhatTheyMean) {
    struct Case {
        OptionId Id;
        const char* Line;
        bool On;
    };
    // RouterPorts and Message read as on at 1 but off at 2. HttpsLoginsOnly reads as on at 2 and
    // off at 0. When unset, RouterPorts is off and HttpsLoginsOnly is on.
    const Case cases[] = {
        {OptionId::RouterPorts, "RouterPorts=1", true},   {OptionId::RouterPorts, "RouterPorts=2", false},
        {OptionId::RouterPorts, "RouterPorts=x", false},  {OptionId::Message, "Message=2", false},
        {OptionId::Message, "Message=0", false},          {OptionId::HttpsLoginsOnly, "HttpsLoginsOnly=2", true},
        {OptionId::HttpsLoginsOnly, "HttpsLoginsOnly=0", false},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        const std::string file = dir.Write("config.conf", std::string("[Tolvex]\r\n") + c.Line + "\r\n");
        EXPECT_EQ(ReadAllOptions(file).Flag(c.Id), c.On) << c.Line;
    }
    EXPECT_FALSE(OptionValues().Flag(OptionId::RouterPorts));
    EXPECT_TRUE(OptionValues().Flag(OptionId::HttpsLoginsOnly));
}

TEST(FirstOutOfRange, RangesOfTheTable) {
    struct Case {
        OptionId Id;
        std::int32_t Value;
        std::optional<OptionId> Refused;
    };
    // Port must be 1 to 65535 and HttpsPort 0 to 65535, MessageTime may not be negative,
    // RouterPorts refuses 2, and Icons refuses 3. MessageLayered -7 and Start 5 are not refused.
    const Case cases[] = {
        {OptionId::Port, 1, std::nullopt},
        {OptionId::Port, 65535, std::nullopt},
        {OptionId::Port, 0, OptionId::Port},
        {OptionId::Port, 65536, OptionId::Port},
        {OptionId::MessageTime, -1, OptionId::MessageTime},
        {OptionId::MessageTime, 0, std::nullopt},
        {OptionId::HttpsPort, 0, std::nullopt},
        {OptionId::HttpsPort, -1, OptionId::HttpsPort},
        {OptionId::HttpsPort, 65536, OptionId::HttpsPort},
        {OptionId::RouterPorts, 2, OptionId::RouterPorts},
        {OptionId::Icons, 3, OptionId::Icons},
        {OptionId::MessageLayered, -7, std::nullopt},
        {OptionId::Start, 5, std::nullopt},  // not saved with the settings
    };
    for (const Case& c : cases) {
        OptionValues values;
        values.SetNumber(c.Id, c.Value);
        // Only one value changes from the defaults in each case, so the id that comes back, if
        // any, is the changed one.
        EXPECT_EQ(FirstOutOfRange(values), c.Refused) << RowOf(c.Id).Key << "=" << c.Value;
    }
}

}  // namespace
}  // namespace tolvex::config

/*
 * Tests where the application folder is placed and how it is filled. InstalledTree lays out a
 * program folder and a shipped default folder in a temporary root. ChooseAppFolder picks the
 * folder from the executable's folder, the data home and the home folder. LayOutAppFolder copies
 * missing shipped files into it with private permissions, PrepareAppFolder does both with values
 * read from the environment, and failures surface as AppFolderError.
 */
#include "platform/AppFolderSetup.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace tolvex::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;

// An installed tree: <prefix>/bin holds the program, <prefix>/share/tolvex-mirrowind the
// default application folder as the package ships it.
struct InstalledTree {
    TempFolder root;
    // bin and share are built from root, so root must stay declared before them, because members
    // are initialised in declaration order.
    std::string bin = root / "usr/bin";
    std::string share = root / "usr/share/tolvex-mirrowind";
    // The contents are kept so tests can compare copies against them. The last file is built with
    // an explicit length of 8 so that its NUL byte is kept.
    std::map<std::string, std::string> files = {
        {"conf/config.conf", "[Tolvex]\r\nStart=0\r\nPort=8080\r\n"},
        {"conf/httpd.addr.conf", ""},
        {"htdocs/header.html", "<html><body>"},
        {"htdocs/icons/folder.gif", std::string("GIF89a\0\x01", 8)},
    };

    InstalledTree() {
        fs::create_directories(bin);
        for (const auto& [name, content] : files) {
            fs::create_directories(fs::path(share + "/" + name).parent_path());
            root.Write("usr/share/tolvex-mirrowind/" + name, content);
        }
        // These are shipped empty folders, which the layout must recreate even though they hold no
        // files.
        for (const char* empty : {"httpd", "logs", "no-ip"}) {
            fs::create_directories(share + "/" + empty);
        }
    }
};

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask keeps the permission bits, including set-id and sticky, and drops the file-type
    // bits.
    return st.st_mode & 07777;
}

TEST(ChooseAppFolder, WhereTheFolderIs) {
    InstalledTree tree;
    TempFolder build;
    fs::create_directories(build / "conf");
    const std::string home = tree.root / "home/jan";
    const std::string data = tree.root / "data";
    struct Case {
        std::string exeFolder, xdgDataHome, home, folder, defaultFolder;
    };
    // Only the build folder holds conf, while the installed bin has a share folder beside it. A
    // trailing slash is dropped. A data home that is empty or relative falls back to .local/share
    // under home, with no doubled slash when home is "/".
    const Case cases[] = {
        // A build tree or an unpacked archive: the executable's folder, used as it stands.
        {build.Path(), data, home, build.Path(), ""},
        {build.Path() + "/", "", "", build.Path(), ""},
        // Installed: the data home, laid out from <prefix>/share next to the executable.
        {tree.bin, data, home, data + "/tolvex-mirrowind", tree.share},
        {tree.bin, data + "/", home, data + "/tolvex-mirrowind", tree.share},
        {tree.bin, "", home, home + "/.local/share/tolvex-mirrowind", tree.share},
        {tree.bin, "relative/data", home, home + "/.local/share/tolvex-mirrowind", tree.share},
        {tree.bin, "", "/", "/.local/share/tolvex-mirrowind", tree.share},
    };
    for (const Case& c : cases) {
        const AppFolderChoice choice = ChooseAppFolder(c.exeFolder, c.xdgDataHome, c.home);
        EXPECT_EQ(choice.Folder, c.folder) << c.exeFolder << " " << c.xdgDataHome << " " << c.home;
        EXPECT_EQ(choice.DefaultFolder, c.defaultFolder) << c.exeFolder << " " << c.xdgDataHome;
    }
}

TEST(ChooseAppFolder, WithoutDefaultFolderOnlyAFolderThatIsThereAlready) {
    TempFolder lone;  // the executable copied somewhere on its own
    fs::create_directories(lone / "bin");
    TempFolder data;
    try {
        // There is no shipped default folder and nothing yet in the data home, so the error names
        // both paths and points to --app-folder.
        ChooseAppFolder(lone / "bin", data.Path(), "");
        FAIL() << "no error";
    } catch (const AppFolderError& error) {
        EXPECT_EQ(std::string(error.what()), "Nie znaleziono domyślnego folderu programu " + lone.Path() +
                                                 "/share/tolvex-mirrowind, z którego powstaje folder " + data.Path() +
                                                 "/tolvex-mirrowind; podaj folder opcją --app-folder.");
    }

    fs::create_directories(data / "tolvex-mirrowind/conf");
    const AppFolderChoice choice = ChooseAppFolder(lone / "bin", data.Path(), "");
    // Once the folder in the data home holds conf, it is used as it is, with no default folder to
    // copy from.
    EXPECT_EQ(choice.Folder, data / "tolvex-mirrowind");
    EXPECT_EQ(choice.DefaultFolder, "");
}

TEST(ChooseAppFolder, NoDataHomeAtAll) {
    InstalledTree tree;
    for (const char* home : {"", "relative/home"}) {
        // With no data home, an empty or relative home leaves nowhere to place the folder.
        EXPECT_THROW(ChooseAppFolder(tree.bin, "", home), AppFolderError) << home;
    }
}

TEST(LayOutAppFolder, FirstStartCopiesTheDefaultFolder) {
    InstalledTree tree;
    const std::string folder = tree.root / "fresh/account/.local/share/tolvex-mirrowind";
    // The call creates both the folder and the missing parents above it.
    LayOutAppFolder(tree.share, folder);

    for (const auto& [name, content] : tree.files) {
        // Contents are compared byte for byte, including the file that holds a NUL.
        EXPECT_EQ(TempFolder::Read(folder + "/" + name), content) << name;
    }
    for (const char* sub : {"conf", "htdocs", "httpd", "logs", "no-ip", "htdocs/icons"}) {
        EXPECT_TRUE(fs::is_directory(folder + "/" + sub)) << sub;
    }
    // It holds passwords and the access log: the user's alone, and so is the data home made
    // on the way.
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(tree.root / "fresh/account"), 0700u);
    EXPECT_EQ(ModeOf(folder + "/conf/httpd.addr.conf"), 0600u);
    // For config.conf only owner read and write are required; the other bits are not checked.
    EXPECT_EQ(ModeOf(folder + "/conf/config.conf") & 0600, 0600u);
    // Nothing but the shipped files: no temporary names left behind.
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(count, tree.files.size());
}

TEST(LayOutAppFolder, LaterStartsKeepTheUsersFilesAndAddMissingOnes) {
    InstalledTree tree;
    TempFolder data;
    const std::string folder = data / "tolvex-mirrowind";
    LayOutAppFolder(tree.share, folder);

    const std::string changedConfig = "[Tolvex]\r\nStart=1\r\nPort=8123\r\n";
    // TempFolder writes relative to the data root, so these paths name files inside the laid-out
    // folder.
    data.Write("tolvex-mirrowind/conf/config.conf", changedConfig);
    data.Write("tolvex-mirrowind/conf/httpd.addr.conf", "/\r\nsrv\r\nsrv\r\njan\r\ntajne\r\n");
    fs::remove(folder + "/htdocs/header.html");
    fs::remove_all(folder + "/no-ip");
    data.Write("tolvex-mirrowind/httpd/witaj.txt", "moje");
    // A newer install brings a file the folder has never seen.
    tree.root.Write("usr/share/tolvex-mirrowind/htdocs/icons/webp.gif", "GIF89a");

    // A second run, this time with a trailing slash, must keep the user's edits and extra file,
    // restore what was removed and add the newly shipped file.
    LayOutAppFolder(tree.share, folder + "/");

    EXPECT_EQ(TempFolder::Read(folder + "/conf/config.conf"), changedConfig);
    EXPECT_EQ(TempFolder::Read(folder + "/conf/httpd.addr.conf"), "/\r\nsrv\r\nsrv\r\njan\r\ntajne\r\n");
    EXPECT_EQ(TempFolder::Read(folder + "/httpd/witaj.txt"), "moje");
    EXPECT_EQ(TempFolder::Read(folder + "/htdocs/header.html"), "<html><body>");
    EXPECT_EQ(TempFolder::Read(folder + "/htdocs/icons/webp.gif"), "GIF89a");
    EXPECT_TRUE(fs::is_directory(folder + "/no-ip"));
}

TEST(LayOutAppFolder, AFolderThatCannotBeMadeIsReported) {
    InstalledTree tree;
    TempFolder data;
    data.Write("plik", "a file where a folder should be");
    // Both cases fail: a folder under a regular file, and the regular file itself. Either way the
    // message begins with the folder asked for and names the file's path as the folder that could
    // not be made.
    const std::string folders[] = {data / "plik/tolvex-mirrowind", data / "plik"};
    for (const std::string& folder : folders) {
        try {
            LayOutAppFolder(tree.share, folder);
            FAIL() << "no error for " << folder;
        } catch (const AppFolderError& error) {
            const std::string message = error.what();
            // rfind from position 0 checks that the message starts with this prefix.
            EXPECT_EQ(message.rfind("Nie można przygotować folderu programu " + folder + ": ", 0), 0u) << message;
            EXPECT_NE(message.find("nie można utworzyć folderu " + data / "plik"), std::string::npos) << message;
        }
    }
}

TEST(LayOutAppFolder, AnUnwritableFolderIsReported) {
    if (testing::RunningAsRoot()) {
        // Permission bits do not stop root, so the expected failures would not happen.
        GTEST_SKIP() << "root writes into any folder";
    }
    InstalledTree tree;
    TempFolder data;
    const std::string folder = data / "tolvex-mirrowind";
    LayOutAppFolder(tree.share, folder);
    fs::remove(folder + "/htdocs/header.html");
    fs::permissions(folder + "/htdocs", fs::perms::owner_read | fs::perms::owner_exec);
    // header.html is missing and htdocs cannot be written, so copying the file back fails.
    EXPECT_THROW(LayOutAppFolder(tree.share, folder), AppFolderError);
    fs::permissions(folder + "/htdocs", fs::perms::owner_all);
    fs::permissions(folder + "/logs", fs::perms::owner_read | fs::perms::owner_exec);
    // A logs folder that cannot be written is reported too, even though no shipped file belongs in
    // it.
    EXPECT_THROW(LayOutAppFolder(tree.share, folder), AppFolderError);
    // Write permission is restored so the temporary folder can be removed afterwards.
    fs::permissions(folder + "/logs", fs::perms::owner_all);
}

TEST(LayOutAppFolder, AMissingDefaultFolderIsReported) {
    TempFolder data;
    EXPECT_THROW(LayOutAppFolder(data / "nothing-here", data / "tolvex-mirrowind"), AppFolderError);
}

TEST(PrepareAppFolder, TakesTheDataHomeFromTheEnvironment) {
    InstalledTree tree;
    const std::string data = tree.root / "data";
    const std::string home = tree.root / "home";
    {
        ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
        ScopedEnv homeVariable("HOME", home.c_str());
        // The data home from the environment wins over HOME, and the folder is also laid out, as
        // the reads below show.
        EXPECT_EQ(PrepareAppFolder(tree.bin), data + "/tolvex-mirrowind");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv homeVariable("HOME", home.c_str());
        // When ScopedEnv is given nullptr for XDG_DATA_HOME, the folder goes under HOME.
        EXPECT_EQ(PrepareAppFolder(tree.bin), home + "/.local/share/tolvex-mirrowind");
    }
    EXPECT_EQ(TempFolder::Read(data + "/tolvex-mirrowind/conf/config.conf"), tree.files["conf/config.conf"]);
    EXPECT_TRUE(fs::is_regular_file(home + "/.local/share/tolvex-mirrowind/htdocs/icons/folder.gif"));
}

}  // namespace
}  // namespace tolvex::platform

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyValueFile.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/SmallFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using foundation::AppHome;
using foundation::FileManager;

void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream{path} << text;
}

std::string read(const std::filesystem::path& path) {
    std::ifstream in{path};
    return {std::istreambuf_iterator<char>{in}, {}};
}

TEST(FileManager, CopyFailsAndLeavesTheDestinationWhenSomethingStandsThere) {
    testsupport::ScopedDirectory dir;
    write(dir.path() / "seed", "seed");
    write(dir.path() / "store", "old");
    std::string error;
    EXPECT_FALSE(FileManager::defaultManager().copyItemAtPath(dir.path() / "seed",
                                                              dir.path() / "store", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read(dir.path() / "store"), "old");

    ASSERT_TRUE(FileManager::defaultManager().removeItemAtPath(dir.path() / "store"));
    EXPECT_TRUE(
        FileManager::defaultManager().copyItemAtPath(dir.path() / "seed", dir.path() / "store"));
    EXPECT_EQ(read(dir.path() / "store"), "seed");
}

TEST(FileManager, CopyWithoutASourceLeavesTheDestination) {
    testsupport::ScopedDirectory dir;
    write(dir.path() / "store", "old");
    EXPECT_FALSE(
        FileManager::defaultManager().copyItemAtPath(dir.path() / "none", dir.path() / "store"));
    EXPECT_EQ(read(dir.path() / "store"), "old");
}

// A full disk, as the kernel reports it to the writer: the write past the limit fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int){nullptr};
    bool m_set{false};
};

TEST(FileManager, CopyCutShortLeavesNoPartialFile) {
    testsupport::ScopedDirectory dir;
    write(dir.path() / "seed", std::string(256 * 1024, 's'));
    std::string error;
    bool copied = true;
    {
        FileSizeLimit limit{16 * 1024};
        ASSERT_TRUE(limit.set());
        copied = FileManager::defaultManager().copyItemAtPath(dir.path() / "seed",
                                                              dir.path() / "store", &error);
    }
    EXPECT_FALSE(copied);
    EXPECT_NE(error.find("store"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "store"));
}

// A disk that fills up during the copy: the line names both files and the system's reason,
// and nothing of the copy is left, whether the disk was full at once or after a part.
TEST(FileManager, CopyOntoAFullDiskSaysNoSpaceAndLeavesNothing) {
    testsupport::ScopedDirectory dir;
    write(dir.path() / "seed", std::string(200 * 1024, 's'));
    const auto from = dir.path() / "seed";
    const struct {
        const char* name;
        bool filled;
    } cases[] = {{"full at once", true}, {"full after a part", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::SmallFileSystem disk{128 * 1024};
        if (c.filled) {
            disk.fill();
        }
        const auto to = disk.path() / "store";
        std::string error;
        EXPECT_FALSE(FileManager::defaultManager().copyItemAtPath(from, to, &error));
        EXPECT_EQ(error, "cannot copy " + from.string() + " to " + to.string() +
                             ": No space left on device");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(to)));
    }
}

// A dangling link stands there too: the copy must not write through it.
TEST(FileManager, CopyLeavesALinkAtTheDestinationAsItIs) {
    testsupport::ScopedDirectory dir;
    write(dir.path() / "seed", "seed");
    std::filesystem::create_symlink(dir.path() / "elsewhere", dir.path() / "store");
    std::string error;
    EXPECT_FALSE(FileManager::defaultManager().copyItemAtPath(dir.path() / "seed",
                                                              dir.path() / "store", &error));
    EXPECT_NE(error.find("File exists"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "store"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
}

TEST(FileManager, CopyKeepsTheContentsAndTheMode) {
    testsupport::ScopedDirectory dir;
    std::string contents;
    for (int i = 0; i < 100000; ++i) {
        contents += static_cast<char>(i * 7);
    }
    write(dir.path() / "seed", contents);
    std::filesystem::permissions(dir.path() / "seed", std::filesystem::perms{0640});
    ASSERT_TRUE(
        FileManager::defaultManager().copyItemAtPath(dir.path() / "seed", dir.path() / "store"));
    EXPECT_EQ(read(dir.path() / "store"), contents);
    EXPECT_EQ(std::filesystem::status(dir.path() / "store").permissions(),
              std::filesystem::perms{0640});
}

TEST(FileManager, RemovingAMissingFileFails) {
    testsupport::ScopedDirectory dir;
    std::string error;
    EXPECT_FALSE(FileManager::defaultManager().removeItemAtPath(dir.path() / "none", &error));
    EXPECT_FALSE(error.empty());
}

TEST(FileManager, ModificationDateFollowsWritesAndIsAbsentForMissingFiles) {
    testsupport::ScopedDirectory dir;
    const auto& files = FileManager::defaultManager();
    EXPECT_FALSE(files.modificationDate(dir.path() / "coordinates.csv"));
    write(dir.path() / "coordinates.csv", "header\n");
    const auto first = files.modificationDate(dir.path() / "coordinates.csv");
    ASSERT_TRUE(first);
    const auto now = std::chrono::system_clock::now();
    EXPECT_LT(std::chrono::abs(now - *first), std::chrono::seconds{5});
    std::filesystem::last_write_time(dir.path() / "coordinates.csv",
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours{24});
    EXPECT_LT(*files.modificationDate(dir.path() / "coordinates.csv"),
              now - std::chrono::hours{23});
}

TEST(KeyValueFile, EachLineWithAKeyAndAnEqualsSignIsAPairInItsOrder) {
    testsupport::ScopedDirectory dir;
    using Pairs = std::vector<foundation::KeyValueFile::Pair>;
    const struct {
        const char* text;
        Pairs pairs;
        std::vector<int> otherLines;
    } cases[] = {
        {"permission = denied\n", {{"permission", "denied", 1}}, {}},
        {"  spaced\t=\tout  \r\n", {{"spaced", "out", 1}}, {}},
        {"no sign\n = no key\n\n", {}, {1, 2}},
        {"a = b = c\nempty =\n", {{"a", "b = c", 1}, {"empty", "", 2}}, {}},
        {"k = 1\nk = 2\nlast = no line end",
         {{"k", "1", 1}, {"k", "2", 2}, {"last", "no line end", 3}},
         {}},
        {"# a = comment\n  ; another = one\nkey = # not one\n", {{"key", "# not one", 3}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write(dir.path() / "settings.ini", c.text);
        const auto read = foundation::readKeyValueFile(dir.path() / "settings.ini");
        EXPECT_FALSE(read.missing);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.pairs, c.pairs);
        EXPECT_EQ(read.otherLines, c.otherLines);
    }
}

TEST(KeyValueFile, AMissingFileIsToldApartFromOneThatCannotBeRead) {
    testsupport::ScopedDirectory dir;
    const auto missing = foundation::readKeyValueFile(dir.path() / "none.ini");
    EXPECT_TRUE(missing.missing);
    EXPECT_EQ(missing.error, "");
    std::filesystem::create_directory(dir.path() / "folder.ini");
    const auto folder = foundation::readKeyValueFile(dir.path() / "folder.ini");
    EXPECT_FALSE(folder.missing);
    EXPECT_EQ(folder.error, "it is no file");
    EXPECT_TRUE(folder.pairs.empty());
}

TEST(AppHome, HomeFlagMovesEverythingAndIsTakenOffTheArguments) {
    testsupport::ScopedDirectory dir;
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {{"app", "--home", dir.path().string(), "--other"}, {"app", "--other"}},
        {{"app", "--home=" + dir.path().string()}, {"app"}},
        {{"app", "--home", "/elsewhere", "--other", "--home=" + dir.path().string()},
         {"app", "--other"}},
    };
    for (auto c : cases) {
        std::string error;
        ASSERT_TRUE(AppHome::configureFromArguments(c.arguments, error)) << error;
        EXPECT_EQ(c.arguments, c.left);
        EXPECT_EQ(AppHome::root(), dir.path());
        EXPECT_EQ(AppHome::documentsDirectory(), dir.path() / "Documents");
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Documents"));
    }
}

TEST(AppHome, HomeFlagWithoutAFolderIsAnError) {
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"app", "--home"}, std::vector<std::string>{"app", "--home="},
          std::vector<std::string>{"app", "--home", "/elsewhere", "--home"}}) {
        std::string error;
        EXPECT_FALSE(AppHome::configureFromArguments(arguments, error));
        EXPECT_NE(error.find("--home"), std::string::npos);
    }
}

} // namespace

// The app's own binary at the shell's start: a flag's value that is itself a flag, a home that
// cannot be a folder, a Qt platform that does not start, a script step that holds a NUL, and
// snapshots onto a disk that is full.

#include "AppTest.h"
#include "tests/support/SmallFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using apptest::describeRun;
using apptest::systemReason;
using namespace std::chrono_literals;
using namespace std::string_literals;

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class AppShellStartTest : public apptest::AppTest {};

struct FlagForAValue {
    const char* name;
    std::vector<std::string> arguments;
    const char* told;
};

void PrintTo(const FlagForAValue& flag, std::ostream* out) {
    *out << flag.name;
}

class FlagForAValueTest : public AppShellStartTest,
                          public ::testing::WithParamInterface<FlagForAValue> {};

// A flag whose value was left out takes the next flag for it: the start is refused instead,
// and no file or folder is made under the flag's name.
TEST_P(FlagForAValueTest, IsRefusedInOneLine) {
    auto arguments = GetParam().arguments;
    arguments.insert(arguments.begin(), {"--home", home().string()});
    const auto run = this->run(arguments, {});
    // The app runs in the test's own folder, which keeps nothing a start made there.
    std::error_code removal;
    EXPECT_EQ(fs::remove_all("--offscreen", removal), 0u) << "made in " << fs::current_path();
    ASSERT_EQ(run.exitCode, 2) << describeRun(run);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find(GetParam().told), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(home() / "Documents")) << "the app started";
    EXPECT_FALSE(fs::exists(home() / "--offscreen"));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FlagForAValueTest,
    ::testing::Values(FlagForAValue{"Home",
                                    {"--home", "--offscreen"},
                                    "--home needs a folder, not the flag \"--offscreen\""},
                      FlagForAValue{"Snapshot",
                                    {"--snapshot", "--offscreen"},
                                    "--snapshot needs a folder, not the flag \"--offscreen\""},
                      FlagForAValue{"Script",
                                    {"--script", "--offscreen"},
                                    "--script needs a file, not the flag \"--offscreen\""},
                      FlagForAValue{"Language",
                                    {"--language", "--offscreen"},
                                    "--language needs a value, not the flag \"--offscreen\""}),
    [](const auto& info) { return std::string{info.param.name}; });

struct FileHome {
    const char* name;
    // The home beneath the file that stands in its way; null for the file itself.
    const char* beneath;
};

void PrintTo(const FileHome& home, std::ostream* out) {
    *out << home.name;
}

class FileHomeTest : public AppShellStartTest, public ::testing::WithParamInterface<FileHome> {};

TEST_P(FileHomeTest, IsRefusedInOneLineAndLeftAsItWas) {
    const auto file = work() / "home-file";
    std::ofstream{file} << "not a home\n";
    const auto home = GetParam().beneath ? file / GetParam().beneath : file;
    const auto run = this->run({"--home", home.string()}, {});
    ASSERT_EQ(run.exitCode, 2) << describeRun(run);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    // Told before the app takes on the user's locale: in the C library's own words.
    EXPECT_NE(
        run.err.find("the home " + home.string() + " cannot be used as a folder (Not a directory)"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(apptest::readFile(file), "not a home\n");
}

INSTANTIATE_TEST_SUITE_P(Homes, FileHomeTest,
                         ::testing::Values(FileHome{"ARegularFile", nullptr},
                                           FileHome{"BeneathARegularFile", "home"}),
                         [](const auto& info) { return std::string{info.param.name}; });

struct FailingPlatform {
    const char* name;
    std::map<std::string, std::string> environment;
    // What the line gives as the reason.
    const char* reason;
};

void PrintTo(const FailingPlatform& platform, std::ostream* out) {
    *out << platform.name;
}

class FailingPlatformTest : public AppShellStartTest,
                            public ::testing::WithParamInterface<FailingPlatform> {
protected:
    void SetUp() override {
        std::ofstream{work() / "kms.json"} << R"({"device": ")" << (work() / "no-card").string()
                                           << "\"}\n";
    }
};

// Without its runtime folder Qt notes where its files go instead; that note is not the reason.
TEST_P(FailingPlatformTest, EndsInOneLineWithTheReason) {
    auto environment = GetParam().environment;
    environment["XDG_RUNTIME_DIR"] = "";
    for (auto& [name, value] : environment) {
        if (value.starts_with("WORK/")) {
            value = (work() / value.substr(5)).string();
        }
    }
    const auto run = this->run({"--home", home().string()}, environment, 60s);
    ASSERT_EQ(run.exitCode, 1) << describeRun(run);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.find("The display could not be opened ("), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("); --offscreen runs without one\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("QStandardPaths"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(home() / "Documents")) << "the app started";
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, FailingPlatformTest,
    ::testing::Values(
        // A frame buffer platform starts without a screen when its device is missing.
        FailingPlatform{"FrameBufferWithoutItsDevice",
                        {{"QT_QPA_PLATFORM", "linuxfb:fb=/nonexistent/fb0"}},
                        "Failed to open framebuffer /nonexistent/fb0"},
        FailingPlatform{
            "EglWithoutItsDevice",
            {{"QT_QPA_PLATFORM", "eglfs"}, {"QT_QPA_EGLFS_KMS_CONFIG", "WORK/kms.json"}},
            "Could not open DRM device"},
        // libwayland says so itself, on the console unless held.
        FailingPlatform{"WaylandWithoutARuntimeFolder",
                        {{"WAYLAND_DISPLAY", "wayland-none"}},
                        "XDG_RUNTIME_DIR is invalid or not set"}),
    [](const auto& info) { return std::string{info.param.name}; });

struct NulStep {
    const char* name;
    std::string script;
    int exitCode;
    // The whole line, the NUL shown escaped.
    std::string told;
};

void PrintTo(const NulStep& step, std::ostream* out) {
    *out << step.name;
}

class NulStepTest : public AppShellStartTest, public ::testing::WithParamInterface<NulStep> {};

TEST_P(NulStepTest, IsShownEscapedInItsLine) {
    const auto script = work() / "nul.script";
    std::ofstream{script, std::ios::binary} << GetParam().script;
    const auto run =
        this->run({"--home", home().string(), "--offscreen", "--script", script.string()}, {});
    ASSERT_EQ(run.exitCode, GetParam().exitCode) << describeRun(run);
    EXPECT_NE(run.err.find(GetParam().told + "\n"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, NulStepTest,
    ::testing::Values(NulStep{"Unknown", "ju\0mp 3\n"s, 2,
                              "line 1: unknown step \"ju\\x00mp\" (see --help)"},
                      NulStep{"Awaited", "wait screen Map\0View 0.2\n"s, 1,
                              "Script line 1 (wait screen Map\\x00View 0.2): no screen "
                              "Map\\x00View within 0.2 s"}),
    [](const auto& info) { return std::string{info.param.name}; });

// Every file in a folder and its subfolders that is empty.
std::vector<fs::path> emptyFiles(const fs::path& folder) {
    std::vector<fs::path> empty;
    for (const auto& entry : fs::recursive_directory_iterator{folder}) {
        if (entry.is_regular_file() && entry.file_size() == 0) {
            empty.push_back(entry.path());
        }
    }
    return empty;
}

// The console lines that tell of a file not written.
std::vector<std::string> unwrittenLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in{err};
    for (std::string line; std::getline(in, line);) {
        if (line.find("could not write") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The reason of a full disk as the app gives it, in the language of the test's environment.
std::string noSpace() {
    return "(" + systemReason(ENOSPC) + ")";
}

struct FullDiskWrite {
    const char* name;
    // The script, with DISK for the full disk's folder.
    std::string script;
    // Whether the snapshots go onto the full disk.
    bool snapshotsThere;
    // The file that could not be written, in DISK.
    const char* file;
};

void PrintTo(const FullDiskWrite& write, std::ostream* out) {
    *out << write.name;
}

class FullDiskWriteTest : public AppShellStartTest,
                          public ::testing::WithParamInterface<FullDiskWrite> {};

// A picture or description that cannot be written all is not left half written, and its line
// says why.
TEST_P(FullDiskWriteTest, LeavesNothingAndTellsWhy) {
    testsupport::SmallFileSystem disk{64 * 1024};
    disk.fill();
    std::string text = GetParam().script;
    if (const auto at = text.find("DISK"); at != std::string::npos) {
        text.replace(at, 4, disk.path().string());
    }
    std::ofstream{work() / "full.script"} << text;
    std::vector<std::string> arguments{"--home", home().string(), "--offscreen", "--script",
                                       (work() / "full.script").string()};
    if (GetParam().snapshotsThere) {
        arguments.insert(arguments.end(), {"--snapshot", disk.path().string()});
    }
    const auto run = this->run(arguments, {});
    ASSERT_EQ(run.exitCode, 1) << describeRun(run);
    const auto file = disk.path() / GetParam().file;
    EXPECT_NE(run.err.find(file.string() + " " + noSpace() + "\n"), std::string::npos) << run.err;
    for (const auto& entry : fs::directory_iterator{disk.path()}) {
        EXPECT_EQ(entry.path().filename(), "filler") << "left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FullDiskWriteTest,
    ::testing::Values(FullDiskWrite{"Picture", "snapshot picture\n", true, "001-picture.png"},
                      FullDiskWrite{"Description", "describe DISK/screen.txt\n", false,
                                    "screen.txt"}),
    [](const auto& info) { return std::string{info.param.name}; });

class SmallDiskWalkTest : public AppShellStartTest,
                          public ::testing::WithParamInterface<std::size_t> {};

// The walk with its home on a disk that fills up on the way: each snapshot that could not be
// written is gone, and its line says why.
TEST_P(SmallDiskWalkTest, LeavesNoEmptySnapshot) {
    testsupport::SmallFileSystem disk{GetParam()};
    const auto home = disk.path() / "home";
    // The pictures' sizes, and so where the disk fills up, follow the language of their texts.
    const auto run = this->run({"--home", home.string(), "--language", "en"}, {});
    ASSERT_EQ(run.exitCode, 1) << describeRun(run);
    const auto lines = unwrittenLines(run.err);
    EXPECT_FALSE(lines.empty()) << run.err;
    for (const auto& line : lines) {
        EXPECT_TRUE(line.ends_with(noSpace())) << line;
    }
    EXPECT_EQ(emptyFiles(home / "Caches" / "snapshots"), std::vector<fs::path>{});
}

// Full at a description beside its picture, and at a picture.
INSTANTIATE_TEST_SUITE_P(Sizes, SmallDiskWalkTest, ::testing::Values(64 * 1024, 100 * 1024),
                         [](const auto& info) { return std::to_string(info.param / 1024) + "KB"; });

} // namespace

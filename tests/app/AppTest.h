#pragma once

#include "AppProcess.h"
#include "tests/support/ScopedHome.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace apptest {

// A test of the app's binary in a work folder of its own, which holds the app's home and the
// snapshots and is gone after the test.
class AppTest : public ::testing::Test {
protected:
    std::filesystem::path work() const { return m_work.path(); }
    std::filesystem::path home() const { return work() / "home"; }
    std::filesystem::path snapshots() const { return work() / "snapshots"; }

    AppRun run(std::vector<std::string> arguments, std::map<std::string, std::string> environment,
               std::chrono::seconds limit = std::chrono::seconds{120}) const {
        return AppProcess::run(std::move(arguments), std::move(environment), work(), limit);
    }

    testsupport::ScopedDirectory m_work;
};

} // namespace apptest

#include "tests/data/DataTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using namespace datatest;

// A list of transmitters all within the box around (60, 10), named <prefix> <i>.
std::string listOf(const std::string& prefix, int count) {
    std::string list = "name;latitude;longitude;height;range\n";
    for (int i = 0; i < count; ++i) {
        list += prefix + " " + std::to_string(i) + ";60 0 " + std::to_string(i) + ";10 0 " +
                std::to_string(i) + ";100;40\n";
    }
    return list;
}

// Whether the rows are exactly one list: all of its rows, in its order, and nothing else.
bool isWholeList(const std::vector<std::string>& rows, const std::string& prefix, int count) {
    if (rows.size() != static_cast<std::size_t>(count)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (rows[i] != prefix + " " + std::to_string(i)) {
            return false;
        }
    }
    return true;
}

TEST(ImportRaceTest, QueriesDuringImportsSeeAllTheOldRowsOrAllTheNewOnes) {
    LaunchedApp app;
    ASSERT_TRUE(app.launch());
    const auto database = app.database();
    const auto queue = database->getQueue();
    constexpr int imports = 200;
    const auto listA = listOf("A", 40);
    const auto listB = listOf("B", 55);
    writeList(listA);
    database->updateTransmitters();

    NotificationCounter finished{"loadingDataFinished"};
    std::atomic<bool> importing{true};
    std::thread importer{[&] {
        for (int i = 0; i < imports; ++i) {
            writeList(i % 2 ? listA : listB);
            database->updateTransmitters();
        }
        importing = false;
    }};

    std::mutex mutex;
    std::vector<std::string> mixed;
    int queries = 0;
    int sawA = 0;
    int sawB = 0;
    auto check = [&](const std::vector<std::shared_ptr<Transmitters>>& found, const char* query) {
        const auto rows = names(found);
        const bool a = isWholeList(rows, "A", 40);
        const bool b = isWholeList(rows, "B", 55);
        std::lock_guard lock{mutex};
        ++queries;
        sawA += a;
        sawB += b;
        if (!a && !b) {
            mixed.push_back(std::string{query} + ": " + std::to_string(rows.size()) + " rows");
        }
    };
    while (importing) {
        // Sent without waiting, as the screens send them, and drained now and then.
        for (int i = 0; i < 4; ++i) {
            queue->async([&] {
                check(database->getAllTransmitters(), "all");
                check(database->getTransmittersAroundLocation({60.0, 10.0}), "around");
            });
        }
        queue->sync([] {});
    }
    importer.join();
    queue->sync([] {});

    EXPECT_TRUE(mixed.empty()) << mixed.size() << " mixed results, first " << mixed.front();
    EXPECT_EQ(finished.count(), imports);
    EXPECT_GT(queries, 0);
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    EXPECT_TRUE(alertsShown().empty());
}

} // namespace

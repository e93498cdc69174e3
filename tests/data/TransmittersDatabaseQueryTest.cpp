#include "tests/data/DataTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <thread>

namespace {

using namespace datatest;

class TransmittersDatabaseQueryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(app.launch()); }

    // Replaces the table's rows, past the stack, with rows at the given positions.
    void storeAt(const std::vector<std::tuple<std::string, double, double>>& rows) {
        auto connection = openStore();
        ASSERT_TRUE(connection);
        ASSERT_TRUE(connection->execute("DELETE FROM ZTRANSMITTERS"));
        auto insert = connection->prepare("INSERT INTO ZTRANSMITTERS (Z_ENT, Z_OPT, ZNAME, "
                                          "ZLATITUDE, ZLONGITUDE, ZALTITUDE, ZRANGE) VALUES (1, "
                                          "1, ?, ?, ?, 100, 30)");
        ASSERT_TRUE(insert);
        for (const auto& [name, latitude, longitude] : rows) {
            ASSERT_TRUE(insert->bindText(1, name) && insert->bindDouble(2, latitude) &&
                        insert->bindDouble(3, longitude));
            ASSERT_EQ(insert->step(), persistence::sqlite::StepResult::Done);
            insert->reset();
        }
    }

    std::set<std::string> namesAround(location::Coordinate2D position) {
        std::vector<std::string> found;
        onMyQ([&] { found = names(app.database()->getTransmittersAroundLocation(position)); });
        return {found.begin(), found.end()};
    }

    LaunchedApp app;
};

TEST_F(TransmittersDatabaseQueryTest, BothQueriesOfAnEmptyTableReturnNoRows) {
    executeOnStore("DELETE FROM ZTRANSMITTERS");
    onMyQ([&] {
        EXPECT_TRUE(app.database()->getAllTransmitters().empty());
        EXPECT_TRUE(app.database()->getTransmittersAroundLocation({59.9, 10.7}).empty());
    });
}

TEST_F(TransmittersDatabaseQueryTest, AllTransmittersComeInKeyOrderWithTheirStoredValues) {
    const auto seed = seedListRows();
    onMyQ([&] {
        const auto rows = app.database()->getAllTransmitters();
        ASSERT_EQ(rows.size(), seed.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->name(), seed[i].name);
            EXPECT_EQ(rows[i]->latitude().doubleValue(), seed[i].latitude);
            EXPECT_EQ(rows[i]->longitude().doubleValue(), seed[i].longitude);
            EXPECT_EQ(rows[i]->altitude().intValue(), static_cast<int>(seed[i].altitude));
            EXPECT_EQ(rows[i]->range().longLongValue(), seed[i].range);
        }
    });
}

TEST_F(TransmittersDatabaseQueryTest, AllTransmittersHandedOverOneByOneAreTheListsRows) {
    std::vector<std::string> listed;
    std::vector<std::string> visited;
    onMyQ([&] {
        listed = names(app.database()->getAllTransmitters());
        app.database()->getAllTransmitters(
            [&](std::shared_ptr<Transmitters> row) { visited.push_back(row->name()); });
    });
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(visited, listed);
}

TEST_F(TransmittersDatabaseQueryTest, TheBoxAroundAPositionIncludesItsBoundsAndNothingBeyond) {
    const location::Coordinate2D user{60.0, 10.0};
    const double north = user.latitude + 0.2;
    const double south = user.latitude - 0.2;
    const double east = user.longitude + 0.3;
    const double west = user.longitude - 0.3;
    constexpr double inf = std::numeric_limits<double>::infinity();
    storeAt({
        {"centre", 60.0, 10.0},
        {"north bound", north, 10.0},
        {"south bound", south, 10.0},
        {"east bound", 60.0, east},
        {"west bound", 60.0, west},
        {"north-east corner", north, east},
        {"south-west corner", south, west},
        {"past north", std::nextafter(north, inf), 10.0},
        {"past south", std::nextafter(south, -inf), 10.0},
        {"past east", 60.0, std::nextafter(east, inf)},
        {"past west", 60.0, std::nextafter(west, -inf)},
        {"far away", 63.4, 10.4},
    });

    EXPECT_EQ(namesAround(user),
              (std::set<std::string>{"centre", "north bound", "south bound", "east bound",
                                     "west bound", "north-east corner", "south-west corner"}));
}

TEST_F(TransmittersDatabaseQueryTest, TheBoxIsNotWrappedAtTheDateLine) {
    storeAt({{"west of the date line", 65.0, -179.9}, {"east of the date line", 65.0, 179.9}});

    EXPECT_EQ(namesAround({65.0, 179.9}), std::set<std::string>{"east of the date line"});
    EXPECT_EQ(namesAround({65.0, -179.9}), std::set<std::string>{"west of the date line"});
}

TEST_F(TransmittersDatabaseQueryTest, AQueryAfterAnImportSeesTheImportedRowsUnderReusedKeys) {
    std::shared_ptr<Transmitters> before;
    onMyQ([&] { before = app.database()->getAllTransmitters().front(); });
    ASSERT_EQ(storedRows().front().key, 1);

    writeList("name;latitude;longitude;height;range\n"
              "Imported first;60 0 0;10 0 0;265.7;12\n"
              "Imported second;60 6 0;10 6 0;40;8\n");
    app.database()->updateTransmitters();
    ASSERT_EQ(storedRows().front().key, 1) << "the new first row takes the deleted row's key";

    onMyQ([&] {
        const auto all = app.database()->getAllTransmitters();
        ASSERT_EQ(names(all), (std::vector<std::string>{"Imported first", "Imported second"}));
        EXPECT_EQ(all[0]->latitude().doubleValue(), 60.0);
        EXPECT_EQ(all[0]->altitude().doubleValue(), 265.7);
        EXPECT_EQ(all[0]->range().intValue(), 12);
        EXPECT_EQ(names(app.database()->getTransmittersAroundLocation({60.0, 10.0})), names(all));
        // An object of the earlier fetch still holds what it read then.
        EXPECT_NE(before->name(), "Imported first");
    });
}

TEST_F(TransmittersDatabaseQueryTest, TheQueueAndTheSharedInstanceAreAlwaysTheSame) {
    const auto database = TransmittersDatabase::transmittersDatabase();
    EXPECT_EQ(database->getQueue(), database->getQueue());
    std::vector<std::shared_ptr<TransmittersDatabase>> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen) {
        threads.emplace_back([&slot] { slot = TransmittersDatabase::transmittersDatabase(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(
        std::all_of(seen.begin(), seen.end(), [&](const auto& d) { return d == database; }));
}

} // namespace

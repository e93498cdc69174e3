#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "tests/data/DataTestSupport.h"
#include "tests/support/ReadOnlyMount.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace datatest;

std::filesystem::path seedStore() {
    const auto seed =
        foundation::Bundle::mainBundle().pathForResource("TransmittersDBCreator", "sqlite");
    EXPECT_TRUE(seed) << "the build makes the seed store in the bundle";
    return seed.value_or("");
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in{path, std::ios::binary};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log of a committed transaction that a checkpoint has not yet folded into its store:
// what a crash of an earlier run could leave beside the store. Replayed into a fresh copy of
// the seed, it would replace the seed's rows with one row named "Left over".
std::string leftOverLog() {
    testsupport::ScopedDirectory folder;
    const auto other = folder.path() / "other.sqlite";
    std::filesystem::copy_file(seedStore(), other);
    std::string error;
    auto connection = persistence::sqlite::Connection::open(
        other, persistence::sqlite::OpenMode::ReadWrite, error);
    EXPECT_TRUE(connection) << error;
    EXPECT_TRUE(connection->execute(
        "PRAGMA wal_autocheckpoint = 0; DELETE FROM ZTRANSMITTERS; INSERT INTO ZTRANSMITTERS "
        "(Z_ENT, Z_OPT, ZNAME, ZLATITUDE, ZLONGITUDE, ZALTITUDE, ZRANGE) VALUES (1, 1, 'Left "
        "over', 1, 2, 3, 4)"))
        << connection->lastErrorMessage();
    return readFile(other.string() + "-wal");
}

class AppDelegateTest : public ::testing::Test {
protected:
    LaunchedApp app;
};

TEST(SeedStore, HoldsAtLeastFortyTransmittersInNorway) {
    LaunchedApp app;
    ASSERT_TRUE(app.launch());
    const auto rows = storedRows();
    EXPECT_GE(rows.size(), 40u);
    for (const auto& row : rows) {
        EXPECT_TRUE(row.latitude > 57.9 && row.latitude < 81.0) << row;
        EXPECT_TRUE(row.longitude > 4.0 && row.longitude < 32.0) << row;
        EXPECT_GT(row.range, 0) << row;
    }
}

TEST_F(AppDelegateTest, LaunchReplacesTheRowsOfAnEarlierRunWithTheSeedRows) {
    std::filesystem::copy_file(seedStore(), storePath());
    executeOnStore("DELETE FROM ZTRANSMITTERS WHERE Z_PK > 2; UPDATE ZTRANSMITTERS SET ZNAME = "
                   "'Imported earlier'; INSERT INTO ZTRANSMITTERS (Z_ENT, Z_OPT, ZNAME) VALUES "
                   "(1, 1, 'Also earlier')");

    ASSERT_TRUE(app.launch());

    EXPECT_EQ(storedRows(), seedListRows());
}

TEST_F(AppDelegateTest, FirstLaunchCopiesTheSeedAndQueriesSeeItsRows) {
    ASSERT_FALSE(std::filesystem::exists(storePath()));

    ASSERT_TRUE(app.launch());

    EXPECT_EQ(storedRows(), seedListRows());
    std::vector<std::string> seen;
    onMyQ([&] { seen = names(app.database()->getAllTransmitters()); });
    std::vector<std::string> seedNames;
    for (const auto& row : seedListRows()) {
        seedNames.push_back(row.name);
    }
    EXPECT_EQ(seen, seedNames);
}

TEST(AppDelegateJournals, LeftOverJournalFilesAreGoneAndNeverReplayedIntoTheSeed) {
    for (const bool storeExists : {true, false}) {
        SCOPED_TRACE(storeExists ? "beside an earlier store" : "without a store file");
        LaunchedApp app;
        const auto log = leftOverLog();
        ASSERT_FALSE(log.empty());
        if (storeExists) {
            std::filesystem::copy_file(seedStore(), storePath());
        }
        std::ofstream{storePath().string() + "-wal", std::ios::binary} << log;
        std::ofstream{storePath().string() + "-journal", std::ios::binary} << "left over";

        ASSERT_TRUE(app.launch());

        EXPECT_FALSE(std::filesystem::exists(storePath().string() + "-journal"));
        EXPECT_FALSE(std::filesystem::exists(storePath().string() + "-wal"));
        EXPECT_EQ(storedRows(), seedListRows());
    }
}

TEST(AppDelegateLaunch, ReturnsYesWhateverTheLaunchOptions) {
    const std::vector<ui::LaunchOptions> cases{
        {}, {{"url", "transmitter-finder://open"}}, {{"location", "1"}, {"remote", "yes"}}};
    for (const auto& options : cases) {
        LaunchedApp app;
        EXPECT_TRUE(app.delegate().applicationDidFinishLaunchingWithOptions(
            ui::Application::sharedApplication(), options));
        EXPECT_EQ(storedRows().size(), seedListRows().size());
    }
}

TEST_F(AppDelegateTest, TheContextIsMadeOnMyQAndHandedToTheDatabase) {
    ASSERT_TRUE(app.launch());

    const auto context = app.database()->context();
    ASSERT_TRUE(context);
    EXPECT_EQ(context, app.delegate().managedObjectContext());
    EXPECT_EQ(context->queue(), app.database()->getQueue());
    EXPECT_EQ(context->queue()->label(), "myQ");
    EXPECT_EQ(context->persistentStoreCoordinator(), app.delegate().persistentStoreCoordinator());
    EXPECT_EQ(app.delegate().persistentStoreCoordinator()->model(),
              app.delegate().managedObjectModel());
}

TEST_F(AppDelegateTest, EveryActivationPostsApplicationResumedWithNoObject) {
    ASSERT_TRUE(app.launch());
    std::vector<const void*> objects;
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.addObserver(&objects, "ApplicationResumed", [&](const foundation::Notification& note) {
        objects.push_back(note.object);
    });

    auto& application = ui::Application::sharedApplication();
    app.delegate().applicationDidBecomeActive(application);
    app.delegate().applicationWillResignActive(application);
    app.delegate().applicationDidEnterBackground(application);
    app.delegate().applicationWillEnterForeground(application);
    app.delegate().applicationDidBecomeActive(application);
    center.removeObserver(&objects);

    EXPECT_EQ(objects, (std::vector<const void*>{nullptr, nullptr}));
}

TEST_F(AppDelegateTest, TerminationAfterAnImportWritesNothingAndReturns) {
    ASSERT_TRUE(app.launch());
    writeList("name;lat;lon;height;range\nA;60 0 0;10 0 0;50;20\n");
    app.database()->updateTransmitters();
    const auto imported = storedRows();
    ASSERT_EQ(imported.size(), 1u);

    app.delegate().applicationWillTerminate(ui::Application::sharedApplication());

    EXPECT_EQ(storedRows(), imported);
}

bool besideTheStore(const char* suffix) {
    return std::filesystem::exists(storePath().string() + suffix);
}

TEST_F(AppDelegateTest, TerminationClosesTheStoreSoNoLogIsLeftBesideIt) {
    ASSERT_TRUE(app.launch());
    onMyQ([&] { app.database()->getAllTransmitters(); });
    ASSERT_TRUE(besideTheStore("-wal")) << "the store's open connection keeps a log";

    app.delegate().applicationWillTerminate(ui::Application::sharedApplication());

    EXPECT_FALSE(besideTheStore("-wal"));
    EXPECT_FALSE(besideTheStore("-shm"));
    EXPECT_EQ(storedRows(), seedListRows());
}

// A home that cannot be written but holds the store of an earlier run, with nothing beside it
// (that run closed the store, or a tool that read it removed its log): the launch goes on with
// the rows it finds, and an import, which cannot put its rows in, says why.
TEST(AppDelegateReadOnlyHome, TheStoreFoundIsReadAndAnImportSaysItCannotBeWritten) {
    LaunchedApp app;
    std::filesystem::create_directories(storePath().parent_path());
    std::filesystem::copy_file(seedStore(), storePath());
    executeOnStore("PRAGMA journal_mode = WAL; DELETE FROM ZTRANSMITTERS WHERE Z_PK > 3");
    writeList("name;lat;lon;height;range\nA;60 0 0;10 0 0;50;20\n");
    std::vector<std::string> found;
    for (const auto& row : storedRows()) {
        found.push_back(row.name);
    }
    ASSERT_EQ(found.size(), 3u);
    ASSERT_FALSE(besideTheStore("-wal"));
    ASSERT_FALSE(besideTheStore("-shm"));
    const testsupport::ReadOnlyMount home{foundation::AppHome::root()};
    foundation::AppHome::setRoot(home.path());

    ASSERT_TRUE(app.launch());
    std::vector<std::string> seen;
    onMyQ([&] { seen = names(app.database()->getAllTransmitters()); });
    EXPECT_EQ(seen, found);

    app.database()->updateTransmitters();
    const auto alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "DATABASE ERROR");
    EXPECT_EQ(alerts[0]->message(),
              "Database clean error: " + storePath().string() + " cannot be written");
    onMyQ([&] { seen = names(app.database()->getAllTransmitters()); });
    EXPECT_EQ(seen, found);
}

} // namespace

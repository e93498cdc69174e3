#include "platform/foundation/AppHome.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/data/DataTestSupport.h"
#include "tests/support/NumericLocale.h"
#include "tests/support/SmallFileSystem.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace datatest;

constexpr const char* header = "name;latitude;longitude;height;range\n";

bool needsUpdate() {
    return foundation::UserDefaults::standardUserDefaults().boolForKey("databaseNeedsUpdate");
}

void setNeedsUpdate(bool value) {
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.setBoolForKey(value, "databaseNeedsUpdate");
    defaults.synchronize();
}

std::vector<std::string> storedNames() {
    std::vector<std::string> result;
    for (const auto& row : storedRows()) {
        result.push_back(row.name);
    }
    return result;
}

class TransmittersDatabaseImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.launch());
        setNeedsUpdate(true);
    }

    // Imports the list and returns what the import wrote to the console.
    std::string import(const std::string& list) {
        writeList(list);
        ::testing::internal::CaptureStderr();
        app.database()->updateTransmitters();
        return ::testing::internal::GetCapturedStderr();
    }

    void expectOldRowsKept() {
        EXPECT_EQ(storedRows(), seedListRows());
        EXPECT_TRUE(needsUpdate());
        EXPECT_EQ(finished.count(), 1);
    }

    LaunchedApp app;
    NotificationCounter finished{"loadingDataFinished"};
};

TEST_F(TransmittersDatabaseImportTest, WithoutAListTheRowsAndTheFlagStay) {
    for (const bool flag : {true, false}) {
        setNeedsUpdate(flag);
        const int before = finished.count();

        app.database()->updateTransmitters();

        EXPECT_EQ(storedRows(), seedListRows());
        EXPECT_EQ(needsUpdate(), flag);
        EXPECT_EQ(finished.count(), before + 1);
    }
    EXPECT_TRUE(alertsShown().empty());
}

// A process may end at the post (a script that quits once the check is over): by then the
// defaults' file must already say that no import is owed, or the next start imports again.
TEST_F(TransmittersDatabaseImportTest, TheFlagIsClearedOnDiskBeforeThePost) {
    std::optional<bool> owedOnDiskAtThePost;
    const char observer = 0;
    foundation::NotificationCenter::defaultCenter().addObserver(
        &observer, "loadingDataFinished", [&](const foundation::Notification&) {
            owedOnDiskAtThePost =
                foundation::UserDefaults{foundation::AppHome::defaultsFile()}.boolForKey(
                    "databaseNeedsUpdate");
        });

    import(std::string{header} + "New;60 0 0;10 0 0;100;40\n");
    foundation::NotificationCenter::defaultCenter().removeObserver(&observer);

    ASSERT_TRUE(owedOnDiskAtThePost);
    EXPECT_FALSE(*owedOnDiskAtThePost);
    EXPECT_EQ(storedNames(), std::vector<std::string>{"New"});
}

TEST_F(TransmittersDatabaseImportTest, TheListsTransmitterLinesReplaceTheRowsInFileOrder) {
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases{
        {"an empty file", "", {}},
        {"a header alone", "name;latitude;longitude;height;range", {}},
        {"a header and a line feed", header, {}},
        {"lines of four and six fields among three transmitters",
         std::string{header} + "First;60 0 0;10 0 0;100;40\n"
                               "Four;60 0 0;10 0 0;100\n"
                               "Second;61 0 0;11 0 0;120;50\n"
                               "Six;60 0 0;10 0 0;100;40;extra\n"
                               "Third;62 0 0;12 0 0;140;60\n",
         {"First", "Second", "Third"}},
        {"no line feed after the last line",
         std::string{header} + "First;60 0 0;10 0 0;100;40\nLast;61 0 0;11 0 0;120;50",
         {"First", "Last"}},
        {"carriage returns before the line feeds",
         "name;latitude;longitude;height;range\r\nFirst;60 0 0;10 0 0;100;40\r\n"
         "Second;61 0 0;11 0 0;120;50\r\n",
         {"First", "Second"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setNeedsUpdate(true);
        const int before = finished.count();

        const auto console = import(c.list);

        EXPECT_EQ(storedNames(), c.names);
        for (const auto& row : storedRows()) {
            EXPECT_EQ(row.entity, 1);
            EXPECT_EQ(row.opt, 1);
            // A trailing carriage return does not keep the range from being a number.
            EXPECT_EQ(row.rangeType, "integer") << row;
        }
        EXPECT_FALSE(needsUpdate());
        EXPECT_EQ(finished.count(), before + 1);
        EXPECT_EQ(console, "");
    }
    EXPECT_TRUE(alertsShown().empty());
}

// The coordinates as SQLite holds them: the type of each and its value.
struct StoredCoordinates {
    std::string latitudeType;
    double latitude{0.0};
    std::string longitudeType;
    double longitude{0.0};
};

std::vector<StoredCoordinates> storedCoordinates() {
    auto connection = openStore();
    auto query = connection->prepare("SELECT typeof(ZLATITUDE), ZLATITUDE, typeof(ZLONGITUDE), "
                                     "ZLONGITUDE FROM ZTRANSMITTERS ORDER BY Z_PK");
    std::vector<StoredCoordinates> result;
    while (query && query->step() == persistence::sqlite::StepResult::Row) {
        result.push_back({std::string{query->columnText(0)}, query->columnDouble(1),
                          std::string{query->columnText(2)}, query->columnDouble(3)});
    }
    return result;
}

// The coordinates go into the store as numbers whatever the locale writes them with: a
// decimal comma would make them texts, which read as their whole degrees and which no
// query around a position finds.
TEST_F(TransmittersDatabaseImportTest, CoordinatesAreStoredAsNumbersWhateverTheNumericLocale) {
    const testsupport::NumericLocale restore;
    for (const char* locale : {"C", testsupport::kDecimalCommaLocale}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_NUMERIC, locale), nullptr)
            << "the locale " << locale << " is not installed (scripts/install-deps makes it)";

        import(std::string{header} + "Oslo;59 54 30;10 45 12;100;50\n");

        const auto stored = storedCoordinates();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].latitudeType, "real");
        EXPECT_DOUBLE_EQ(stored[0].latitude, 59.908337);
        EXPECT_EQ(stored[0].longitudeType, "real");
        EXPECT_DOUBLE_EQ(stored[0].longitude, 10.753333);
        std::vector<std::string> around;
        onMyQ([&] {
            around = names(app.database()->getTransmittersAroundLocation({59.9139, 10.7522}));
        });
        EXPECT_EQ(around, std::vector<std::string>{"Oslo"});
    }
}

// Each index of the table as SQLite keeps it: its name and the statement that makes it.
std::vector<std::pair<std::string, std::string>> storedIndexes() {
    auto connection = openStore();
    auto query = connection->prepare("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                     "AND tbl_name = 'ZTRANSMITTERS' ORDER BY name");
    std::vector<std::pair<std::string, std::string>> result;
    while (query && query->step() == persistence::sqlite::StepResult::Row) {
        result.emplace_back(query->columnText(0), query->columnText(1));
    }
    return result;
}

TEST_F(TransmittersDatabaseImportTest, TheTablesIndexesComeOutOfTheImportWholeAndAsTheyWere) {
    executeOnStore("CREATE INDEX \"by \"\"name\"\"\" ON ZTRANSMITTERS (ZNAME)");
    const auto before = storedIndexes();
    ASSERT_EQ(before.size(), 2u);

    import(std::string{header} + "First;60 0 0;10 0 0;100;40\nSecond;61 0 0;11 0 0;120;50\n");

    EXPECT_EQ(storedNames(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(storedIndexes(), before);
    // Every index holds exactly the table's rows.
    auto connection = openStore();
    auto check = connection->prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check && check->step() == persistence::sqlite::StepResult::Row);
    EXPECT_EQ(check->columnText(0), "ok");
}

TEST_F(TransmittersDatabaseImportTest, NamesWithQuotesAndApostrophesAreStoredExactly) {
    const std::vector<std::string> names{
        "O'Brien's mast", "The \"Big\" One",  "') OR 1=1 --", "x' DROP TABLE ZTRANSMITTERS --",
        "\"\"''\\",       "Percent %s %d %@", " padded "};
    std::string list = header;
    for (const auto& name : names) {
        list += name + ";60 0 0;10 0 0;100;40\n";
    }

    import(list);

    EXPECT_EQ(storedNames(), names);
    std::vector<std::string> fetched;
    onMyQ([&] { fetched = datatest::names(app.database()->getAllTransmitters()); });
    EXPECT_EQ(fetched, names);
}

TEST_F(TransmittersDatabaseImportTest,
       CoordinatesAreConvertedInSinglePrecisionAndStoredToSixDecimals) {
    struct Case {
        std::string cords;
        double stored;
    };
    const std::vector<Case> cases{
        // Single precision lands off the exact 59.908333 in the sixth decimal.
        {"59 54 30", 59.908337},
        {"59 54 30 N", 59.908337},
        {"59 54 30.5", 59.908474},
        {"63 25 21", 63.422501},
        // Minutes and seconds are added whatever the sign of the degrees.
        {"-10 30 0", -9.5},
        // Two blanks make an empty minutes part, and the minutes are read as seconds.
        {"10  45 12", 10.0125},
        // A leading blank makes the degrees part empty.
        {" 59 54 30", 0.998333},
        {"5e1 0 0", 50.0},
        {"abc def ghi", 0.0},
        // Below the smallest float however far beyond a double its digits reach: zero.
        {"0." + std::string(400, '0') + "1e5 30 0", 0.5},
    };
    std::string list = header;
    for (const auto& c : cases) {
        list += std::string{"Site "} + c.cords + ";" + c.cords + ";10 45 12;100;40\n";
    }

    import(list);

    const auto rows = storedRows();
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rows[i].latitude, cases[i].stored) << cases[i].cords;
        EXPECT_EQ(rows[i].longitude, 10.753333) << cases[i].cords;
    }
    EXPECT_TRUE(alertsShown().empty());
}

TEST_F(TransmittersDatabaseImportTest, ACoordinateOfTwoPartsIsStoredAsZeroWithACsvAlert) {
    import(std::string{header} + "Oslo;59 54;10 45 12;100;50\nBergen;60 23 0;5 19 0;80;45\n");

    const auto rows = storedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].latitude, 0.0);
    EXPECT_EQ(rows[0].longitude, 10.753333);
    EXPECT_FALSE(needsUpdate());
    EXPECT_EQ(finished.count(), 1);

    const auto alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "CSV ERROR");
    EXPECT_EQ(alerts[0]->message(), "CSV error for city: Oslo\nCord with error: 59 54");
    EXPECT_EQ(alerts[0]->buttonTitles(), std::vector<std::string>{"OK"});
    EXPECT_EQ(alerts[0]->delegate(), app.database());
    alerts[0]->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(storedRows(), rows);
}

TEST_F(TransmittersDatabaseImportTest, CoordinatesBeyondSinglePrecisionAreBadCoordinates) {
    // Stored as the text "inf" or "nan", they would read as 0 and put the row on the equator.
    const std::vector<std::string> cords{"3.4e38 3e38 0", "1e39 0 0", "-1e39 0 0", "1e39 -1e39 0",
                                         '1' + std::string(400, '0') + "e-1 0 0"};
    std::string list = header;
    for (const auto& c : cords) {
        list += "Far;" + c + ";10 45 12;100;40\n";
    }

    import(list);

    const auto connection = openStore();
    ASSERT_TRUE(connection);
    auto types = connection->prepare("SELECT typeof(ZLATITUDE), ZLATITUDE FROM ZTRANSMITTERS");
    ASSERT_TRUE(types);
    std::size_t rows = 0;
    while (types->step() == persistence::sqlite::StepResult::Row) {
        EXPECT_EQ(types->columnText(0), "real") << cords[rows];
        EXPECT_EQ(types->columnDouble(1), 0.0) << cords[rows];
        ++rows;
    }
    EXPECT_EQ(rows, cords.size());
    const auto alerts = alertsShown();
    ASSERT_EQ(alerts.size(), cords.size());
    for (std::size_t i = 0; i < cords.size(); ++i) {
        EXPECT_EQ(alerts[i]->title(), "CSV ERROR");
        EXPECT_EQ(alerts[i]->message(), "CSV error for city: Far\nCord with error: " + cords[i]);
    }
}

TEST_F(TransmittersDatabaseImportTest, OnlyTheFirstTenBadCoordinatesHaveAnAlertOfTheirOwn) {
    // Twelve lines with a bad latitude, then one with both coordinates bad: ten alerts of their
    // own (lines 1 to 10), and one for the three lines after them.
    std::string list = header;
    for (int i = 1; i <= 12; ++i) {
        list += "Line " + std::to_string(i) + ";59;10 45 12;100;40\n";
    }
    list += "Both;59;10;100;40\nGood;60 0 0;10 0 0;100;40\n";

    import(list);

    const auto rows = storedRows();
    ASSERT_EQ(rows.size(), 14u);
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(rows[i].latitude, 0.0) << rows[i];
    }
    EXPECT_EQ(rows[12].longitude, 0.0);
    EXPECT_EQ(rows[13].latitude, 60.0);
    EXPECT_FALSE(needsUpdate());
    EXPECT_EQ(finished.count(), 1);
    const auto alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 11u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(alerts[i]->message(),
                  "CSV error for city: Line " + std::to_string(i + 1) + "\nCord with error: 59");
    }
    EXPECT_EQ(alerts[10]->title(), "CSV ERROR");
    EXPECT_EQ(alerts[10]->message(),
              "CSV errors in 3 more lines: each coordinate with an error was stored as 0");
    EXPECT_EQ(alerts[10]->buttonTitles(), std::vector<std::string>{"OK"});

    // The count is the import's own: the next import starts again from none.
    import(std::string{header} + "Again;59;10 0 0;100;40\n");
    const auto again = alertsShown();
    ASSERT_EQ(again.size(), 12u);
    EXPECT_EQ(again[11]->message(), "CSV error for city: Again\nCord with error: 59");
}

TEST_F(TransmittersDatabaseImportTest, LinesLongerThanAReadAndAcrossReadsAreReadWhole) {
    // Lines of every length around the reads' edges, and names far longer than one read.
    std::vector<std::string> names;
    std::string list = header;
    for (std::size_t i = 0; i < 3000; ++i) {
        names.push_back('T' + std::to_string(i) + std::string(i % 700, 'n'));
    }
    names.push_back(std::string(700 * 1024, 'L'));
    names.push_back("after the long one");
    names.push_back(std::string(300 * 1024, 'M'));
    for (const auto& name : names) {
        list += name + ";60 0 0;10 0 0;100;40\n";
        list += "\n\n;;\n";
    }

    import(list);

    EXPECT_EQ(storedNames(), names);
    EXPECT_FALSE(needsUpdate());
}

TEST_F(TransmittersDatabaseImportTest, AListThatIsNotAsciiLeavesTheRowsAndTheFlag) {
    const auto console = import(std::string{header} + "Troms\xc3\xb8;69 39 0;18 57 0;60;40\n");

    expectOldRowsKept();
    EXPECT_EQ(console.rfind("Error = ", 0), 0u) << console;
    EXPECT_NE(console.find("ASCII"), std::string::npos) << console;
    EXPECT_TRUE(alertsShown().empty());
}

TEST_F(TransmittersDatabaseImportTest, AStoreThatCannotBeOpenedIsReportedAndNotMade) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(storePath().string() + suffix);
    }

    import(std::string{header} + "New;60 0 0;10 0 0;100;40\n");

    EXPECT_FALSE(std::filesystem::exists(storePath()));
    EXPECT_TRUE(needsUpdate());
    EXPECT_EQ(finished.count(), 1);
    const auto alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "DATABASE ERROR");
    EXPECT_EQ(alerts[0]->message(),
              "Database clean error: unable to open database file (No such file or directory)");
}

TEST_F(TransmittersDatabaseImportTest, AFailedDeleteKeepsTheOldRowsInsteadOfAddingTheList) {
    executeOnStore("CREATE TRIGGER refuse_delete BEFORE DELETE ON ZTRANSMITTERS BEGIN SELECT "
                   "RAISE(ABORT, 'deleting refused'); END");

    import(std::string{header} + "New;60 0 0;10 0 0;100;40\n");

    expectOldRowsKept();
    const auto alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "DATABASE ERROR");
    EXPECT_EQ(alerts[0]->message(), "Database clean error: deleting refused");
    EXPECT_EQ(alerts[0]->buttonTitles(), std::vector<std::string>{"OK"});
}

TEST_F(TransmittersDatabaseImportTest, AFailedInsertLosesOnlyItsOwnRow) {
    executeOnStore("CREATE TRIGGER refuse_one BEFORE INSERT ON ZTRANSMITTERS WHEN NEW.ZNAME = "
                   "'Refused' BEGIN SELECT RAISE(ABORT, 'insert refused'); END");

    import(std::string{header} + "First;60 0 0;10 0 0;100;40\nRefused;60 0 0;10 0 0;100;40\n"
                                 "Last;60 0 0;10 0 0;100;40\n");

    EXPECT_EQ(storedNames(), (std::vector<std::string>{"First", "Last"}));
    EXPECT_FALSE(needsUpdate());
    EXPECT_EQ(finished.count(), 1);
    const auto alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "DATABASE ERROR");
    EXPECT_EQ(alerts[0]->message(), "Insert to database error: insert refused");
}

TEST_F(TransmittersDatabaseImportTest, AnInsertThatEndsTheTransactionKeepsTheOldRows) {
    executeOnStore("CREATE TRIGGER end_transaction BEFORE INSERT ON ZTRANSMITTERS WHEN NEW.ZNAME = "
                   "'Refused' BEGIN SELECT RAISE(ROLLBACK, 'transaction refused'); END");

    const auto console =
        import(std::string{header} + "First;60 0 0;10 0 0;100;40\nRefused;60 0 0;10 0 0;100;40\n"
                                     "Last;60 0 0;10 0 0;100;40\n");

    expectOldRowsKept();
    EXPECT_EQ(console, "Error = transaction refused\n");
    const auto alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "Insert to database error: transaction refused");
}

TEST_F(TransmittersDatabaseImportTest, AnImportWaitsForABusyStoreInsteadOfFailing) {
    writeList(std::string{header} + "After the wait;60 0 0;10 0 0;100;40\n");
    // Another connection that keeps the store's file locked until it goes.
    auto blocker = openStore();
    ASSERT_TRUE(blocker);
    ASSERT_TRUE(blocker->execute("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE "
                                 "ZTRANSMITTERS SET Z_OPT = Z_OPT; COMMIT"))
        << blocker->lastErrorMessage();
    std::thread importer{[&] { app.database()->updateTransmitters(); }};
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    EXPECT_EQ(finished.count(), 0) << "the import went through a locked store";

    blocker.reset();
    importer.join();

    EXPECT_EQ(storedNames(), std::vector<std::string>{"After the wait"});
    EXPECT_FALSE(needsUpdate());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(alertsShown().empty());
}

// Makes every file write beyond the size fail, as a full disk would, for the object's life.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, m_saved.rlim_max};
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set() const { return m_set; }

private:
    rlimit m_saved{};
    void (*m_signal)(int){nullptr};
    bool m_set{false};
};

TEST_F(TransmittersDatabaseImportTest, AFailedCommitKeepsTheOldRowsAndTheFlag) {
    // Far more rows than the log can take under the limit; they stay in memory until the
    // commit writes them, so the commit is what fails.
    std::string list = header;
    for (int i = 0; i < 3000; ++i) {
        list += "Transmitter number " + std::to_string(i) + ";60 0 " + std::to_string(i % 60) +
                ";10 0 0;100;40\n";
    }
    writeList(list);
    std::string console;
    {
        FileSizeLimit limit{64 * 1024};
        ASSERT_TRUE(limit.set());
        ::testing::internal::CaptureStderr();
        app.database()->updateTransmitters();
        console = ::testing::internal::GetCapturedStderr();
    }

    expectOldRowsKept();
    const auto alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 1u) << console;
    EXPECT_EQ(alerts[0]->title(), "DATABASE ERROR");
    EXPECT_EQ(alerts[0]->message().rfind("Insert to database error: disk I/O error", 0), 0u)
        << alerts[0]->message();
    std::size_t fetched = 0;
    onMyQ([&] { fetched = app.database()->getAllTransmitters().size(); });
    EXPECT_EQ(fetched, seedListRows().size());
}

// The disk fills up between the launch and the import: the rows that the commit cannot write
// bring up the alert, and the store keeps its rows.
TEST(TransmittersDatabaseOnAFullDisk, AnImportThatRunsOutOfRoomShowsTheDatabaseErrorAlert) {
    testsupport::SmallFileSystem disk{512 * 1024};
    LaunchedApp app;
    foundation::AppHome::setRoot(disk.path());
    foundation::UserDefaults::resetStandardUserDefaults();
    ASSERT_TRUE(app.launch());
    setNeedsUpdate(true);
    NotificationCounter finished{"loadingDataFinished"};
    std::string list = header;
    for (int i = 0; i < 2000; ++i) {
        list += "Transmitter number " + std::to_string(i) + ";60 0 " + std::to_string(i % 60) +
                ";10 0 0;100;40\n";
    }
    writeList(list);
    // A reader keeps the store's shared index in place, so that the import meets the full disk
    // where it writes its rows.
    auto reader = openStore();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->execute("SELECT count(*) FROM ZTRANSMITTERS"));
    disk.fill();

    ::testing::internal::CaptureStderr();
    app.database()->updateTransmitters();
    const auto console = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(storedRows(), seedListRows());
    EXPECT_TRUE(needsUpdate());
    EXPECT_EQ(finished.count(), 1);
    const auto alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 1u) << console;
    EXPECT_EQ(alerts[0]->title(), "DATABASE ERROR");
    EXPECT_EQ(alerts[0]->message(), "Insert to database error: database or disk is full");
    EXPECT_EQ(alerts[0]->buttonTitles(), std::vector<std::string>{"OK"});
}

} // namespace

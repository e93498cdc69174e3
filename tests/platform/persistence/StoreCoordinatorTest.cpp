#include "platform/persistence/StoreCoordinator.h"

#include "platform/persistence/Sqlite.h"
#include "tests/platform/persistence/PersistenceTestSupport.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/StoreRows.h"

#include <fstream>
#include <set>

namespace {

using namespace persistence;

std::unique_ptr<sqlite::Connection> connect(const std::filesystem::path& path) {
    std::string error;
    auto connection = sqlite::Connection::open(path, sqlite::OpenMode::ReadWriteCreate, error);
    EXPECT_TRUE(connection) << error;
    return connection;
}

std::set<std::string> tables(const std::filesystem::path& path) {
    auto connection = connect(path);
    auto statement = connection->prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    std::set<std::string> names;
    while (statement && statement->step() == sqlite::StepResult::Row) {
        names.emplace(statement->columnText(0));
    }
    return names;
}

std::string journalMode(const std::filesystem::path& path) {
    auto connection = connect(path);
    auto statement = connection->prepare("PRAGMA journal_mode");
    return statement && statement->step() == sqlite::StepResult::Row
               ? std::string{statement->columnText(0)}
               : std::string{};
}

class StoreCoordinatorTest : public ::testing::Test {
protected:
    std::filesystem::path path() const { return folder.path() / "store.sqlite"; }

    std::shared_ptr<PersistentStore> add(const std::shared_ptr<const Model>& model,
                                         std::string& error) {
        return StoreCoordinator::create(model)->addSqliteStore(path(), error);
    }

    testsupport::ScopedDirectory folder;
    std::shared_ptr<const Model> model{persistencetest::transmittersModel()};
};

TEST_F(StoreCoordinatorTest, AnAbsentFileBecomesAnEmptyStoreOfTheModel) {
    std::string error;
    const auto store = add(model, error);

    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->path(), path());
    EXPECT_EQ(store->identifier().size(), 36u);
    EXPECT_EQ(tables(path()),
              (std::set<std::string>{"ZTRANSMITTERS", "Z_METADATA", "Z_PRIMARYKEY"}));
    EXPECT_EQ(journalMode(path()), "wal");
    EXPECT_EQ(testsupport::rowCount(path()), 0);
    auto connection = connect(path());
    auto rows = connection->prepare("SELECT Z_ENT, Z_NAME, Z_MAX FROM Z_PRIMARYKEY");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->step(), sqlite::StepResult::Row);
    EXPECT_EQ(rows->columnInt64(0), 1);
    EXPECT_EQ(rows->columnText(1), "Transmitters");
    EXPECT_EQ(rows->columnInt64(2), 0);
}

TEST_F(StoreCoordinatorTest, AStoreOfTheModelOpensAgainWithItsRowsAndIdentifier) {
    std::string error;
    const auto made = add(model, error);
    ASSERT_TRUE(made) << error;
    ASSERT_TRUE(connect(path())->execute("INSERT INTO ZTRANSMITTERS (Z_ENT, Z_OPT, ZNAME) VALUES "
                                         "(1, 1, 'Kept')"));

    const auto reopened = add(model, error);

    ASSERT_TRUE(reopened) << error;
    EXPECT_EQ(reopened->identifier(), made->identifier());
    auto rows = connect(path())->prepare("SELECT ZNAME FROM ZTRANSMITTERS");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->step(), sqlite::StepResult::Row);
    EXPECT_EQ(rows->columnText(0), "Kept");
}

TEST_F(StoreCoordinatorTest, ADatabaseWithoutTablesBecomesAnEmptyStore) {
    std::ofstream{path()};
    std::string error;
    EXPECT_TRUE(add(model, error)) << error;
    EXPECT_TRUE(tables(path()).contains("ZTRANSMITTERS"));
}

TEST_F(StoreCoordinatorTest, AFileThatIsNotAStoreOfTheModelIsRefusedAndLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    };
    const auto otherModel = persistencetest::modelFrom(
        "model TransmittersDB\nentity Transmitters ZTRANSMITTERS\nattribute name ZNAME string\n");
    const std::vector<Case> cases{
        {"a text file",
         [](const auto& file) { std::ofstream{file} << "name;latitude;longitude\nOslo;59;10\n"; },
         "not a database"},
        {"a database of other tables",
         [](const auto& file) { connect(file)->execute("CREATE TABLE notes (text)"); },
         "no table Z_METADATA"},
        {"a store of another model",
         [&](const auto& file) {
             std::string error;
             ASSERT_TRUE(StoreCoordinator::create(otherModel)->addSqliteStore(file, error));
         },
         "another model"},
        {"the layout with a column missing",
         [&](const auto& file) {
             std::string error;
             ASSERT_TRUE(StoreCoordinator::create(model)->addSqliteStore(file, error));
             connect(file)->execute("ALTER TABLE ZTRANSMITTERS DROP COLUMN ZRANGE");
         },
         "no column ZRANGE"},
        {"a folder", [](const auto& file) { std::filesystem::create_directory(file); },
         "unable to open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScopedDirectory caseFolder;
        const auto file = caseFolder.path() / "store.sqlite";
        c.make(file);
        const auto before =
            std::filesystem::is_regular_file(file) ? std::filesystem::file_size(file) : 0;
        std::string error;
        EXPECT_FALSE(StoreCoordinator::create(model)->addSqliteStore(file, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        if (std::filesystem::is_regular_file(file)) {
            EXPECT_EQ(std::filesystem::file_size(file), before);
        }
    }
}

// A store that SQLite makes but cannot give the layout (a full disk) is not left behind, with
// none of what SQLite put beside it, to pass for a store later.
TEST_F(StoreCoordinatorTest, AStoreThatCannotBeMadeOnAFullDiskLeavesNoFile) {
    testsupport::SmallFileSystem disk{64 * 1024};
    disk.fill();
    const auto file = disk.path() / "store.sqlite";
    std::string error;
    EXPECT_FALSE(StoreCoordinator::create(model)->addSqliteStore(file, error));
    EXPECT_NE(error.find("cannot open " + file.string()), std::string::npos) << error;
    EXPECT_NE(error.find("database or disk is full"), std::string::npos) << error;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator{disk.path()}) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"filler"});
}

TEST_F(StoreCoordinatorTest, ACoordinatorHoldsOneStore) {
    auto coordinator = StoreCoordinator::create(model);
    std::string error;
    ASSERT_TRUE(coordinator->addSqliteStore(path(), error)) << error;
    EXPECT_FALSE(coordinator->addSqliteStore(folder.path() / "second.sqlite", error));
    EXPECT_EQ(coordinator->store()->path(), path());
}

TEST_F(StoreCoordinatorTest, ACoordinatorWithoutAModelOpensNothing) {
    std::string error;
    EXPECT_FALSE(add(nullptr, error));
    EXPECT_FALSE(std::filesystem::exists(path()));
}

} // namespace

#include "platform/persistence/Context.h"

#include "platform/dispatch/Queue.h"
#include "tests/platform/persistence/PersistenceTestSupport.h"
#include "tests/support/ReadOnlyMount.h"
#include "tests/support/ScopedHome.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace persistence;
using namespace std::chrono_literals;

class Row final : public ManagedObject {
public:
    using ManagedObject::ManagedObject;
    std::string name() const { return stringForKey("name"); }
    Number latitude() const { return numberForKey("latitude"); }
    Number range() const { return numberForKey("range"); }
};

class ContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(coordinator->addSqliteStore(path(), error)) << error;
        queue->sync([&] {
            context = Context::create(queue);
            context->setPersistentStoreCoordinator(coordinator);
        });
        execute("INSERT INTO ZTRANSMITTERS (Z_PK, Z_ENT, Z_OPT, ZNAME, ZLATITUDE, ZLONGITUDE, "
                "ZALTITUDE, ZRANGE) VALUES (1, 1, 1, 'Tryvann', 59.9886, 10.6681, 118, 80), "
                "(2, 1, 1, 'Ulriken', 60.3775, 5.3872, 45.5, 60), (3, 1, 1, NULL, NULL, 1, 2, "
                "'12 km')");
    }

    void TearDown() override {
        queue->sync([&] { context.reset(); });
    }

    std::filesystem::path path() const { return folder.path() / "store.sqlite"; }

    void execute(const std::string& sql) {
        std::string error;
        auto connection = sqlite::Connection::open(path(), sqlite::OpenMode::ReadWrite, error);
        ASSERT_TRUE(connection) << error;
        ASSERT_TRUE(connection->execute(sql)) << connection->lastErrorMessage();
    }

    std::optional<std::vector<std::shared_ptr<Row>>> fetch(std::optional<Predicate> predicate,
                                                           std::string& error) {
        std::optional<std::vector<std::shared_ptr<Row>>> rows;
        queue->sync([&] {
            FetchRequest request;
            request.setEntity(context->entityForName("Transmitters"));
            if (predicate) {
                request.setPredicate(*predicate);
            }
            rows = context->executeFetchRequest<Row>(request, error);
        });
        return rows;
    }

    std::vector<std::string> namesFor(std::optional<Predicate> predicate) {
        std::string error;
        const auto rows = fetch(std::move(predicate), error);
        EXPECT_TRUE(rows) << error;
        std::vector<std::string> names;
        for (const auto& row : rows.value_or(std::vector<std::shared_ptr<Row>>{})) {
            names.push_back(row->name());
        }
        return names;
    }

    testsupport::ScopedDirectory folder;
    std::shared_ptr<StoreCoordinator> coordinator{
        StoreCoordinator::create(persistencetest::transmittersModel())};
    std::shared_ptr<dispatch::Queue> queue{dispatch::createSerialQueue("test")};
    std::shared_ptr<Context> context;
};

TEST_F(ContextTest, AFetchReadsEveryRowWithItsAttributesAsStored) {
    std::string error;
    const auto rows = fetch(std::nullopt, error);
    ASSERT_TRUE(rows) << error;
    ASSERT_EQ(rows->size(), 3u);
    const auto& tryvann = *(*rows)[0];
    EXPECT_EQ(tryvann.name(), "Tryvann");
    EXPECT_EQ(tryvann.latitude().doubleValue(), 59.9886);
    EXPECT_EQ(std::get<std::int64_t>(tryvann.valueForKey("range")), 80);
    EXPECT_EQ(std::get<double>(tryvann.valueForKey("altitude")), 118.0);
    EXPECT_EQ(std::get<double>((*rows)[1]->valueForKey("altitude")), 45.5);
    // NULLs read as nothing, and a text in a numeric column as its leading number.
    const auto& odd = *(*rows)[2];
    EXPECT_TRUE(std::holds_alternative<std::monostate>(odd.valueForKey("name")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(odd.valueForKey("latitude")));
    EXPECT_EQ(odd.range().intValue(), 12);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(odd.valueForKey("height")));
}

// A caller that keeps only what it makes of the rows holds one row object at a time: each is
// let go before the next is read, and the last before the fetch returns.
TEST_F(ContextTest, AVisitingFetchHandsOverEachRowInTurnAndLetsItGo) {
    std::vector<std::string> visited;
    std::weak_ptr<Row> previous;
    bool heldTwo = false;
    bool made = false;
    std::string error;
    queue->sync([&] {
        FetchRequest request;
        request.setEntity(context->entityForName("Transmitters"));
        made = context->executeFetchRequest<Row>(request, error, [&](std::shared_ptr<Row> row) {
            heldTwo = heldTwo || !previous.expired();
            previous = row;
            visited.push_back(row->name());
        });
    });
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(visited, namesFor(std::nullopt));
    EXPECT_FALSE(heldTwo);
    EXPECT_TRUE(previous.expired());
}

TEST_F(ContextTest, APredicateComparesWithItsBoundArguments) {
    struct Case {
        const char* format;
        std::vector<Value> arguments;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases{
        {"latitude >=%f and latitude <= %f", {59.9886, 60.0}, {"Tryvann"}},
        {"latitude > %f AND latitude < %f", {59.9886, 61.0}, {"Ulriken"}},
        {"range == %d", {std::int64_t{60}}, {"Ulriken"}},
        {"range = %d && latitude != %f", {std::int64_t{80}, 1.0}, {"Tryvann"}},
        {"name == %@", {std::string{"Ulriken"}}, {"Ulriken"}},
        {"latitude <= %f", {std::monostate{}}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesFor(Predicate::withFormat(c.format, c.arguments)), c.names) << c.format;
    }
}

TEST_F(ContextTest, TextArgumentsAreMatchedExactlyAndNeverRunAsSql) {
    const std::string quoted = "O'Brien's \"Big\" mast";
    execute("INSERT INTO ZTRANSMITTERS (Z_ENT, Z_OPT, ZNAME) VALUES (1, 1, 'O''Brien''s \"Big\" "
            "mast')");
    EXPECT_EQ(namesFor(Predicate::withFormat("name == %@", {quoted})),
              std::vector<std::string>{quoted});
    for (const char* attack : {"x' OR '1'='1", "x'; DROP TABLE ZTRANSMITTERS; --"}) {
        EXPECT_TRUE(namesFor(Predicate::withFormat("name == %@", {std::string{attack}})).empty());
    }
    EXPECT_EQ(namesFor(std::nullopt).size(), 4u);
}

TEST_F(ContextTest, APredicateThatDoesNotReadFailsTheFetch) {
    struct Case {
        const char* format;
        std::vector<Value> arguments;
        const char* error;
    };
    const std::vector<Case> cases{
        {"height > %f", {1.0}, "no attribute height"},
        {"latitude >= %f and", {1.0}, "expected"},
        {"latitude >= 5", {}, "expected"},
        {"latitude ~ %f", {1.0}, "expected"},
        {"latitude >= %f or range <= %d", {1.0, std::int64_t{2}}, "expected \"and\""},
        {"latitude >= %f", {1.0, 2.0}, "1 placeholders but 2 arguments"},
        {"", {}, "expected"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(fetch(Predicate::withFormat(c.format, c.arguments), error)) << c.format;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.format << ": " << error;
    }
}

TEST_F(ContextTest, EveryFetchReadsTheTableAsItStandsNow) {
    std::string error;
    const auto before = fetch(std::nullopt, error);
    ASSERT_TRUE(before) << error;

    execute("DELETE FROM ZTRANSMITTERS; INSERT INTO ZTRANSMITTERS (Z_PK, Z_ENT, Z_OPT, ZNAME, "
            "ZRANGE) VALUES (1, 1, 1, 'Replacement', 5)");

    const auto after = fetch(std::nullopt, error);
    ASSERT_TRUE(after) << error;
    ASSERT_EQ(after->size(), 1u);
    EXPECT_EQ((*after)[0]->name(), "Replacement");
    EXPECT_EQ((*after)[0]->range().intValue(), 5);
    EXPECT_EQ((*before)[0]->name(), "Tryvann");
}

TEST_F(ContextTest, AFetchWithoutAnEntityOrAStoreFails) {
    std::string error;
    queue->sync([&] {
        EXPECT_FALSE(context->executeFetchRequest<Row>(FetchRequest{}, error));
        auto detached = Context::create(queue);
        FetchRequest request;
        request.setEntity(coordinator->model()->entityNamed("Transmitters"));
        EXPECT_FALSE(detached->executeFetchRequest<Row>(request, error));
        EXPECT_FALSE(detached->hasChanges());
    });
    EXPECT_NE(error.find("without a store coordinator"), std::string::npos) << error;
}

// Another connection that holds the store's file locked: nothing else can read it until the
// connection goes.
std::unique_ptr<sqlite::Connection> lockExclusively(const std::filesystem::path& path) {
    std::string error;
    auto blocker = sqlite::Connection::open(path, sqlite::OpenMode::ReadWrite, error);
    EXPECT_TRUE(blocker) << error;
    EXPECT_TRUE(blocker->execute("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE "
                                 "ZTRANSMITTERS SET Z_OPT = Z_OPT; COMMIT"))
        << blocker->lastErrorMessage();
    return blocker;
}

TEST_F(ContextTest, AFetchWaitsForABusyStoreInsteadOfFailing) {
    auto blocker = lockExclusively(path());
    std::atomic<bool> done{false};
    std::optional<std::vector<std::shared_ptr<Row>>> rows;
    std::string error;
    queue->async([&] {
        FetchRequest request;
        request.setEntity(context->entityForName("Transmitters"));
        rows = context->executeFetchRequest<Row>(request, error);
        done = true;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(done) << "the fetch went through a locked store: " << error;

    blocker.reset();
    queue->sync([] {});

    ASSERT_TRUE(done);
    ASSERT_TRUE(rows) << error;
    EXPECT_EQ(rows->size(), 3u);
}

// What an earlier run left beside a store in a home that has since become read-only: nothing
// (its connections closed, or a tool that read the store folded the log in and removed it), or
// the log of a run that ended without closing the store and the log's index, the log holding
// a row that the file does not.
enum class LeftBeside { Nothing, LogAndIndex };

class ReadOnlyStoreTest : public ContextTest, public ::testing::WithParamInterface<LeftBeside> {
protected:
    // The store as the earlier run left it, in a folder of its own.
    void leaveStore(const std::filesystem::path& home) {
        const auto copy = [&](const char* suffix) {
            std::filesystem::copy_file(path().string() + suffix,
                                       (home / "store.sqlite").string() + suffix);
        };
        if (GetParam() == LeftBeside::Nothing) {
            ASSERT_FALSE(std::filesystem::exists(path().string() + "-wal"));
            copy("");
            return;
        }
        std::string error;
        auto writer = sqlite::Connection::open(path(), sqlite::OpenMode::ReadWrite, error);
        ASSERT_TRUE(writer) << error;
        ASSERT_TRUE(writer->execute("PRAGMA wal_autocheckpoint = 0; INSERT INTO ZTRANSMITTERS "
                                    "(Z_PK, Z_ENT, Z_OPT, ZNAME) VALUES (4, 1, 1, 'Gaustatoppen')"))
            << writer->lastErrorMessage();
        // Copied while the writer still holds the store open, as a run that was cut short.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            copy(suffix);
        }
        ASSERT_GT(std::filesystem::file_size((home / "store.sqlite").string() + "-wal"), 0u);
    }

    std::vector<std::string> expectedNames() const {
        std::vector<std::string> names{"Tryvann", "Ulriken", ""};
        if (GetParam() == LeftBeside::LogAndIndex) {
            names.push_back("Gaustatoppen");
        }
        return names;
    }
};

// In a folder that cannot be written SQLite can make neither the log nor its index, through
// which it reads a store that keeps a write-ahead log: the store is read all the same, with
// every row it holds, its log's included.
TEST_P(ReadOnlyStoreTest, AStoreInAReadOnlyFolderIsReadWithAllOfItsRows) {
    testsupport::ScopedDirectory writable;
    leaveStore(writable.path());
    const testsupport::ReadOnlyMount home{writable.path()};

    auto readOnly = StoreCoordinator::create(persistencetest::transmittersModel());
    std::string error;
    ASSERT_TRUE(readOnly->addSqliteStore(home.path() / "store.sqlite", error)) << error;
    queue->sync([&] { context->setPersistentStoreCoordinator(readOnly); });

    EXPECT_EQ(namesFor(std::nullopt), expectedNames());
    queue->sync([&] { context->setPersistentStoreCoordinator(nullptr); });
}

INSTANTIATE_TEST_SUITE_P(LeftByAnEarlierRun, ReadOnlyStoreTest,
                         ::testing::Values(LeftBeside::Nothing, LeftBeside::LogAndIndex),
                         [](const ::testing::TestParamInfo<LeftBeside>& info) {
                             return info.param == LeftBeside::Nothing ? "NothingBesideIt"
                                                                      : "ItsLogAndIndex";
                         });

// A log without its index, which SQLite cannot read it without and cannot make there: the
// store would be read without the log's rows, so it is refused, saying why.
TEST_F(ContextTest, AStoreInAReadOnlyFolderWhoseLogHasNoIndexIsRefusedSayingWhy) {
    testsupport::ScopedDirectory writable;
    const auto store = writable.path() / "store.sqlite";
    {
        std::string error;
        auto writer = sqlite::Connection::open(path(), sqlite::OpenMode::ReadWrite, error);
        ASSERT_TRUE(writer) << error;
        ASSERT_TRUE(writer->execute("PRAGMA wal_autocheckpoint = 0; DELETE FROM ZTRANSMITTERS"))
            << writer->lastErrorMessage();
        std::filesystem::copy_file(path(), store);
        std::filesystem::copy_file(path().string() + "-wal", store.string() + "-wal");
    }
    const testsupport::ReadOnlyMount home{writable.path()};

    std::string error;
    EXPECT_FALSE(StoreCoordinator::create(persistencetest::transmittersModel())
                     ->addSqliteStore(home.path() / "store.sqlite", error));
    EXPECT_EQ(error, "cannot open " + (home.path() / "store.sqlite").string() +
                         " as a store of the model TransmittersDB: its write-ahead log cannot be "
                         "read without the log's index " +
                         (home.path() / "store.sqlite").string() +
                         "-shm, which cannot be made in a folder that cannot be written");
}

} // namespace

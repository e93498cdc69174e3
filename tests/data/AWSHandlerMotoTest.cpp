// The cloud check against a real S3-compatible server that checks every signature.
#include "data/AWSHandler.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/FileManager.h"
#include "tests/data/AWSHandlerTestSupport.h"
#include "tests/support/s3/MotoBucketTest.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace awstest;

class CloudCheckAgainstMoto : public testsupport::MotoBucketTest {
protected:
    static std::unique_ptr<CloudCheckProcess> process() {
        return std::make_unique<CloudCheckProcess>(s_server->endpoint(), s_server->credentials());
    }
    static void put(const std::string& key, const std::string& content) {
        s_server->putObject(bucket, key, content);
    }
    static std::chrono::sys_seconds lastModified(const std::string& key) {
        for (const auto& object : s_server->listObjects(bucket)) {
            if (object.key == key) {
                return object.lastModified;
            }
        }
        ADD_FAILURE() << key << " is not in the bucket";
        return {};
    }
    // The device's list, dated relative to the bucket's list.
    static void holdOldListDated(const CloudCheckProcess& app, std::chrono::seconds fromObject) {
        const auto list = app.documents() / "coordinates.csv";
        writeFile(list, oldList);
        setModificationTime(list, lastModified("coordinates.csv") + fromObject);
    }
};

TEST_F(CloudCheckAgainstMoto, FirstRunDownloadsTheListAndImportsIt) {
    put("coordinates.csv", newList);
    const auto app = process();

    const auto finish = app->connectAndWait();

    EXPECT_FALSE(finish.onMainThread) << "the import posts on the client's thread";
    EXPECT_FALSE(finish.databaseNeedsUpdate) << "cleared before the import posts";
    EXPECT_FALSE(finish.fileDownloadAborted) << "cleared when the download completed";
    EXPECT_EQ(app->storedNames(), namesIn(newList));
    EXPECT_EQ(readFile(app->documents() / "coordinates.csv"), newList);
    EXPECT_EQ(foundation::FileManager::defaultManager().modificationDate(app->documents() /
                                                                         "coordinates.csv"),
              lastModified("coordinates.csv"))
        << "dated as the object, not by the device's clock";
    EXPECT_FALSE(flag("databaseNeedsUpdate"));
    EXPECT_FALSE(flag("fileDownloadAborted"));
}

TEST_F(CloudCheckAgainstMoto, UnchangedBucketOnlyPostsOnTheMainQueueAndKeepsTheSeedRows) {
    put("coordinates.csv", newList);
    const auto app = process();
    holdOldListDated(*app, 1h);
    const auto seed = app->storedNames();

    const auto finish = app->connectAndWait();

    EXPECT_TRUE(finish.onMainThread);
    EXPECT_EQ(app->storedNames(), seed);
    EXPECT_EQ(readFile(app->documents() / "coordinates.csv"), oldList);
    EXPECT_FALSE(flag("databaseNeedsUpdate"));
    EXPECT_FALSE(flag("fileDownloadAborted"));
}

TEST_F(CloudCheckAgainstMoto, ListDateDecidesWhetherTheBucketsListIsDownloaded) {
    const struct {
        const char* name;
        std::chrono::seconds localFromObject;
        bool downloaded;
    } cases[] = {
        {"local list one second older", -1s, true},
        {"local list dated as the object", 0s, false},
        {"local list one second newer", 1s, false},
    };
    put("coordinates.csv", newList);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto app = process();
        holdOldListDated(*app, c.localFromObject);
        const auto seed = app->storedNames();

        const auto finish = app->connectAndWait();

        EXPECT_EQ(finish.onMainThread, !c.downloaded);
        EXPECT_EQ(readFile(app->documents() / "coordinates.csv"), c.downloaded ? newList : oldList);
        EXPECT_EQ(app->storedNames(), c.downloaded ? namesIn(newList) : seed);
        EXPECT_FALSE(flag("databaseNeedsUpdate"));
        EXPECT_FALSE(flag("fileDownloadAborted"));
    }
}

TEST_F(CloudCheckAgainstMoto, EachObjectIsComparedWithItsOwnFileSoTheListStillRefreshes) {
    // "a.csv" sorts first and is newer than the device's list, but not than the device's a.csv.
    put("a.csv", "bucket's a");
    put("coordinates.csv", newList);
    const auto app = process();
    holdOldListDated(*app, -1h);
    writeFile(app->documents() / "a.csv", "device's a");
    setModificationTime(app->documents() / "a.csv", lastModified("a.csv") + 1h);

    const auto finish = app->connectAndWait();

    EXPECT_FALSE(finish.onMainThread);
    EXPECT_EQ(readFile(app->documents() / "a.csv"), "device's a");
    EXPECT_EQ(readFile(app->documents() / "coordinates.csv"), newList);
    EXPECT_EQ(app->storedNames(), namesIn(newList));

    // Nothing is due any more: the next check downloads nothing and only posts.
    const auto next = app->activateAndWait();
    EXPECT_TRUE(next.onMainThread);
    EXPECT_EQ(readFile(app->documents() / "a.csv"), "device's a");
    EXPECT_FALSE(flag("databaseNeedsUpdate"));
    EXPECT_FALSE(flag("fileDownloadAborted"));
}

TEST_F(CloudCheckAgainstMoto, AnObjectNewerThanItsOwnFileIsDownloadedWhateverTheListsDate) {
    put("a.csv", "bucket's a");
    put("coordinates.csv", newList);
    const auto app = process();
    holdOldListDated(*app, 1h);
    writeFile(app->documents() / "a.csv", "device's a");
    setModificationTime(app->documents() / "a.csv", lastModified("a.csv") - 1h);

    const auto finish = app->connectAndWait();

    EXPECT_FALSE(finish.onMainThread);
    EXPECT_EQ(readFile(app->documents() / "a.csv"), "bucket's a");
    EXPECT_EQ(readFile(app->documents() / "coordinates.csv"), oldList);
    EXPECT_EQ(app->storedNames(), namesIn(oldList));
}

TEST_F(CloudCheckAgainstMoto, EmptyBucketImportsOnlyWhenAnImportIsOwed) {
    for (const bool owed : {false, true}) {
        SCOPED_TRACE(owed ? "import owed" : "no import owed");
        const auto app = process();
        writeFile(app->documents() / "coordinates.csv", oldList);
        setFlag("databaseNeedsUpdate", owed);
        const auto seed = app->storedNames();

        const auto finish = app->connectAndWait();

        EXPECT_EQ(finish.onMainThread, !owed);
        EXPECT_EQ(app->storedNames(), owed ? namesIn(oldList) : seed);
        EXPECT_FALSE(flag("databaseNeedsUpdate"));
        EXPECT_FALSE(flag("fileDownloadAborted"));
    }
}

TEST_F(CloudCheckAgainstMoto, EachCheckDownloadsOnlyTheFirstMissingObject) {
    put("coordinates.csv", newList);
    put("later.csv", "later");
    const auto app = process();

    app->connectAndWait();
    EXPECT_EQ(readFile(app->documents() / "coordinates.csv"), newList);
    EXPECT_FALSE(std::filesystem::exists(app->documents() / "later.csv"));
    EXPECT_EQ(app->storedNames(), namesIn(newList));

    // The next activation takes the next missing object, and imports the list again.
    const auto second = app->activateAndWait();
    EXPECT_FALSE(second.onMainThread);
    EXPECT_EQ(readFile(app->documents() / "later.csv"), "later");
    EXPECT_EQ(app->storedNames(), namesIn(newList));

    // Then nothing is missing or newer.
    const auto third = app->activateAndWait();
    EXPECT_TRUE(third.onMainThread);
    EXPECT_FALSE(flag("databaseNeedsUpdate"));
    EXPECT_FALSE(flag("fileDownloadAborted"));
}

TEST_F(CloudCheckAgainstMoto, UnfinishedLastDownloadTakesTheFirstObjectWhateverItsDate) {
    put("coordinates.csv", newList);
    const auto app = process();
    holdOldListDated(*app, 1h);
    setFlag("fileDownloadAborted", true);

    const auto finish = app->connectAndWait();

    EXPECT_FALSE(finish.onMainThread);
    EXPECT_FALSE(finish.fileDownloadAborted);
    EXPECT_EQ(readFile(app->documents() / "coordinates.csv"), newList);
    EXPECT_EQ(app->storedNames(), namesIn(newList));
    EXPECT_FALSE(flag("databaseNeedsUpdate"));
    EXPECT_FALSE(flag("fileDownloadAborted"));
}

TEST_F(CloudCheckAgainstMoto, ObjectInASubfolderGetsItsFoldersAndTheStoredListIsImported) {
    put("notes/2024/read me.txt", "not a list");
    const auto app = process();
    writeFile(app->documents() / "coordinates.csv", oldList);

    const auto finish = app->connectAndWait();

    EXPECT_FALSE(finish.onMainThread);
    EXPECT_EQ(readFile(app->documents() / "notes/2024/read me.txt"), "not a list");
    EXPECT_EQ(readFile(app->documents() / "coordinates.csv"), oldList);
    EXPECT_EQ(app->storedNames(), namesIn(oldList));
    EXPECT_FALSE(flag("databaseNeedsUpdate"));
    EXPECT_FALSE(flag("fileDownloadAborted"));
}

TEST_F(CloudCheckAgainstMoto, WithoutALocalListAnExistingObjectIsNotCountedNewer) {
    // Were it counted newer, every check would fetch "a.csv" again and never reach the list.
    put("a.csv", "bucket's a");
    put("coordinates.csv", newList);
    const auto app = process();
    writeFile(app->documents() / "a.csv", "device's a");

    app->connectAndWait();

    EXPECT_EQ(readFile(app->documents() / "a.csv"), "device's a");
    EXPECT_EQ(readFile(app->documents() / "coordinates.csv"), newList);
    EXPECT_EQ(app->storedNames(), namesIn(newList));
}

TEST_F(CloudCheckAgainstMoto, ActivationsDuringACheckStartNoSecondCheck) {
    put("coordinates.csv", newList);
    const auto app = process();
    holdOldListDated(*app, 1h);

    AWSHandler::awsConnection();
    CloudCheckProcess::activate(); // while the listing is out
    // No import is owed, so the check ends only on the main queue, which waits for the test.
    ASSERT_TRUE(dispatch::mainQueue().waitForWork(10s));
    EXPECT_TRUE(AWSHandler::isCloudCheckRunning());
    CloudCheckProcess::activate();
    EXPECT_EQ(app->finishCount(), 0);
    app->waitForCheckEnd();

    // Once the check has ended, an activation starts the next one.
    const auto next = app->activateAndWait();
    EXPECT_TRUE(next.onMainThread);
    EXPECT_EQ(app->finishCount(), 2);
}

TEST_F(CloudCheckAgainstMoto, WrongKeyPairIsToldWithTheServersCodeAndThenImportsTheStoredList) {
    put("coordinates.csv", newList);
    const auto credentials = s_server->credentials();
    const std::string wrongSecret = "WRONGwrongWRONGwrongWRONGwrongWRONGwrong";
    const struct {
        const char* name;
        storage::StaticCredentials keyPair;
        const char* code;
    } cases[] = {
        {"wrong secret",
         {credentials.accessKeyId, storage::Secret{wrongSecret}},
         "SignatureDoesNotMatch"},
        {"unknown key id",
         {"AKIAUNKNOWNKEY000000", credentials.secretAccessKey},
         "InvalidAccessKeyId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AWSHandler::resetForTesting(10s);
        CloudCheckProcess app{s_server->endpoint(), c.keyPair};
        writeFile(app.documents() / "coordinates.csv", oldList);
        setModificationTime(app.documents() / "coordinates.csv", utc(2020, 1, 1));

        testing::internal::CaptureStderr();
        const auto finish = app.connectAndWait();
        const auto told = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(finish.onMainThread);
        EXPECT_TRUE(AWSHandler::isCloudRetryUsed());
        EXPECT_EQ(readFile(app.documents() / "coordinates.csv"), oldList);
        EXPECT_EQ(app.storedNames(), namesIn(oldList));
        EXPECT_TRUE(flag("fileDownloadAborted"));
        EXPECT_FALSE(flag("databaseNeedsUpdate"));
        // One line for the check, though both of its listings got the answer, naming the
        // status and the server's code.
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
        EXPECT_NE(told.find("HTTP 403"), std::string::npos) << told;
        EXPECT_NE(told.find(c.code), std::string::npos) << told;
        EXPECT_EQ(told.find(c.keyPair.secretAccessKey.reveal()), std::string::npos) << told;

        // The next check tells it again, once.
        testing::internal::CaptureStderr();
        app.activateAndWait();
        const auto toldAgain = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(toldAgain.begin(), toldAgain.end(), '\n'), 1) << toldAgain;
        EXPECT_NE(toldAgain.find(c.code), std::string::npos) << toldAgain;
    }
}

TEST_F(CloudCheckAgainstMoto, ObjectsNamedAsTheStoreOrItsJournalsAreNeverDownloaded) {
    for (const char* key : {"TransmittersDB.sqlite", "TransmittersDB.sqlite-journal",
                            "TransmittersDB.sqlite-shm", "TransmittersDB.sqlite-wal"}) {
        put(key, "not a database");
    }
    put("coordinates.csv", newList);
    put("old/TransmittersDB.sqlite", "a file of that name elsewhere");
    const auto app = process();
    // The first listed object would be taken whatever its date.
    setFlag("fileDownloadAborted", true);
    const auto storeBefore = readFile(app->documents() / "TransmittersDB.sqlite");

    const auto finish = app->connectAndWait();

    EXPECT_FALSE(finish.onMainThread);
    EXPECT_EQ(readFile(app->documents() / "coordinates.csv"), newList);
    EXPECT_EQ(app->storedNames(), namesIn(newList)) << "the store is still a store";
    EXPECT_FALSE(std::filesystem::exists(app->documents() / "TransmittersDB.sqlite-journal"));
    EXPECT_NE(readFile(app->documents() / "TransmittersDB.sqlite"), "not a database");

    // The folder's copy is an ordinary object: the next check takes it.
    app->activateAndWait();
    EXPECT_EQ(readFile(app->documents() / "old/TransmittersDB.sqlite"),
              "a file of that name elsewhere");
    EXPECT_EQ(app->storedNames(), namesIn(newList));
}

} // namespace

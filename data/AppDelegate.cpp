#include "data/AppDelegate.h"

#include "data/TransmittersDatabase.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr const char* storeFileName = "TransmittersDB.sqlite";

// Nothing can run without the store; the one line says which file and why before the end.
[[noreturn]] void endWithoutStore(const std::string& why) {
    std::fprintf(stderr, "Error = %s\n", why.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace

bool AppDelegate::applicationDidFinishLaunchingWithOptions(ui::Application&,
                                                           const ui::LaunchOptions&) {
    TransmittersDatabase::transmittersDatabase()->setContext(managedObjectContext());
    return true;
}

void AppDelegate::applicationDidBecomeActive(ui::Application&) {
    foundation::NotificationCenter::defaultCenter().post("ApplicationResumed");
}

void AppDelegate::applicationWillTerminate(ui::Application&) {
    saveContext();
    // The process ends without tearing its objects down: the store is closed here, so that a
    // clean end leaves no write-ahead log and no index of it beside the store.
    if (const auto& context = m_managedObjectContext) {
        context->queue()->sync([&] { context->closeConnection(); });
    }
}

std::shared_ptr<persistence::Context> AppDelegate::managedObjectContext() {
    if (m_managedObjectContext) {
        return m_managedObjectContext;
    }
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator) {
        return nullptr;
    }
    auto queue = TransmittersDatabase::transmittersDatabase()->getQueue();
    std::shared_ptr<persistence::Context> context;
    queue->sync([&] {
        context = persistence::Context::create(queue);
        context->setPersistentStoreCoordinator(coordinator);
    });
    m_managedObjectContext = std::move(context);
    return m_managedObjectContext;
}

std::shared_ptr<const persistence::Model> AppDelegate::managedObjectModel() {
    if (m_managedObjectModel) {
        return m_managedObjectModel;
    }
    const auto& bundle = foundation::Bundle::mainBundle();
    const auto url = bundle.urlForResource("TransmittersDB", "mom");
    m_modelError = "TransmittersDB.mom is not in the bundle " + bundle.root().string();
    m_managedObjectModel = url ? persistence::Model::load(*url, m_modelError) : nullptr;
    return m_managedObjectModel;
}

std::shared_ptr<persistence::StoreCoordinator> AppDelegate::persistentStoreCoordinator() {
    if (m_persistentStoreCoordinator) {
        return m_persistentStoreCoordinator;
    }
    const auto documents = applicationDocumentsDirectory();
    const auto storeUrl = documents / storeFileName;
    auto& files = foundation::FileManager::defaultManager();
    std::string problem;
    // SQLite would only say "unable to open database file"; the file system says why.
    if (!files.createDirectoryAtPath(documents, &problem)) {
        endWithoutStore("cannot open " + storeUrl.string() + ": " + problem);
    }

    // Every run starts from the seed. The journal files go even when the store itself is
    // missing: SQLite would replay a left-over log into the fresh copy.
    auto storeFiles = {storeUrl, std::filesystem::path{storeUrl.string() + "-wal"},
                       std::filesystem::path{storeUrl.string() + "-shm"},
                       std::filesystem::path{storeUrl.string() + "-journal"}};
    for (const auto& file : storeFiles) {
        if (files.fileExistsAtPath(file)) {
            // A file that cannot be removed stays; the copy then fails and it is opened.
            files.removeItemAtPath(file);
        }
    }
    // A failed copy is let be: with no file there, opening the store makes an empty one.
    // Over a store that could not be removed the copy is meant to fail; any other failed copy
    // (a full disk) is worth its line, which names the real reason when the store then cannot
    // be opened either.
    std::optional<std::string> copyFailure;
    if (const auto seed =
            foundation::Bundle::mainBundle().pathForResource("TransmittersDBCreator", "sqlite")) {
        const bool storeLeft = files.fileExistsAtPath(storeUrl);
        if (!files.copyItemAtPath(*seed, storeUrl, &problem) && !storeLeft) {
            copyFailure = problem;
        }
    }

    auto model = managedObjectModel();
    if (!model) {
        endWithoutStore("cannot open " + storeUrl.string() + ": " + m_modelError);
    }
    m_persistentStoreCoordinator = persistence::StoreCoordinator::create(std::move(model));
    std::string error;
    if (!m_persistentStoreCoordinator->addSqliteStore(storeUrl, error)) {
        endWithoutStore(copyFailure.value_or(error));
    }
    if (copyFailure) {
        std::fprintf(stderr, "Error = %s\n", copyFailure->c_str());
    }
    return m_persistentStoreCoordinator;
}

std::filesystem::path AppDelegate::applicationDocumentsDirectory() const {
    return foundation::AppHome::documentsDirectory();
}

void AppDelegate::saveContext() {
    auto context = managedObjectContext();
    if (!context) {
        return;
    }
    context->queue()->sync([&] {
        std::string error;
        if (context->hasChanges() && !context->save(error)) {
            std::abort();
        }
    });
}

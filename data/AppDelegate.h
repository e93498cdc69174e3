#pragma once

#include "platform/persistence/Context.h"
#include "platform/persistence/Model.h"
#include "platform/persistence/StoreCoordinator.h"
#include "platform/ui/Application.h"

#include <filesystem>
#include <memory>
#include <string>

// The application's delegate. It owns the store stack for the life of the process: at launch
// it replaces the store of the previous run with the seed store, opens it, and hands the one
// context, made on "myQ", to TransmittersDatabase before any screen exists.
class AppDelegate final : public ui::ApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(ui::Application& application,
                                                  const ui::LaunchOptions& options) override;
    // Posts "ApplicationResumed".
    void applicationDidBecomeActive(ui::Application& application) override;
    // Saves the context and closes its connection to the store.
    void applicationWillTerminate(ui::Application& application) override;

    // Each is made on first use; a store that cannot be opened ends the process.
    std::shared_ptr<persistence::Context> managedObjectContext();
    std::shared_ptr<const persistence::Model> managedObjectModel();
    std::shared_ptr<persistence::StoreCoordinator> persistentStoreCoordinator();

    std::filesystem::path applicationDocumentsDirectory() const;
    // Saves the context, on "myQ", when it has changes; a failed save ends the process.
    void saveContext();

private:
    std::shared_ptr<persistence::Context> m_managedObjectContext;
    std::shared_ptr<const persistence::Model> m_managedObjectModel;
    std::shared_ptr<persistence::StoreCoordinator> m_persistentStoreCoordinator;
    std::string m_modelError;
};

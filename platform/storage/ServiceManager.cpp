#include "platform/storage/ServiceManager.h"

#include <mutex>

namespace storage {
namespace {

struct Registry {
    std::mutex mutex{};
    std::shared_ptr<Client> client{};
};

// Never destroyed: a client still at work when the process ends must not be joined from a
// static destructor, after the objects its continuations use may be gone.
Registry& registry() {
    static auto* instance = new Registry;
    return *instance;
}

void replaceDefault(std::shared_ptr<Client> client) {
    std::shared_ptr<Client> previous;
    {
        std::lock_guard lock{registry().mutex};
        previous = std::exchange(registry().client, std::move(client));
    }
    // `previous` goes here, outside the lock: its threads are joined unless others hold it.
}

} // namespace

void ServiceManager::setDefaultConfiguration(const ServiceConfiguration& configuration) {
    replaceDefault(Client::make(configuration));
}

std::shared_ptr<Client> ServiceManager::defaultClient() {
    std::lock_guard lock{registry().mutex};
    return registry().client;
}

void ServiceManager::resetDefault() {
    replaceDefault(nullptr);
}

} // namespace storage

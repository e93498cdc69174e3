#pragma once

#include "platform/storage/Client.h"
#include "platform/storage/ServiceConfiguration.h"

#include <memory>

namespace storage {

// The process-wide default: the configuration every later request of the process uses.
class ServiceManager {
public:
    // Makes the default client from the configuration, in place of any earlier one.
    static void setDefaultConfiguration(const ServiceConfiguration& configuration);
    // Null until a configuration has been registered.
    static std::shared_ptr<Client> defaultClient();
    // Drops the default client: it stops once its last user lets go, cancelling what is still
    // running. For tests, and for an orderly end of the process.
    static void resetDefault();
};

} // namespace storage

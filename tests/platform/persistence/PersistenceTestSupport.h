#pragma once

#include "platform/foundation/Bundle.h"
#include "platform/persistence/Model.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace persistencetest {

inline std::shared_ptr<persistence::Model> modelFrom(const std::string& text) {
    std::string error;
    auto model = persistence::Model::parse(text, error);
    EXPECT_TRUE(model) << error;
    return model;
}

// The app's model, from the bundle the build made.
inline std::shared_ptr<persistence::Model> transmittersModel() {
    const auto file = foundation::Bundle::mainBundle().pathForResource("TransmittersDB", "mom");
    EXPECT_TRUE(file);
    std::string error;
    auto model = persistence::Model::load(file.value_or(""), error);
    EXPECT_TRUE(model) << error;
    return model;
}

} // namespace persistencetest

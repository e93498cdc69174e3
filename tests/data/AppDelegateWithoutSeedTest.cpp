#include "platform/foundation/Bundle.h"
#include "tests/data/DataTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace datatest;

// This program's bundle is a copy of the build's without the seed store, as if copying the
// seed failed. It must be in place before anything asks for the main bundle.
const testsupport::ScopedDirectory& bundleWithoutSeed() {
    static const testsupport::ScopedDirectory folder;
    return folder;
}

const bool g_bundleReady = [] {
    const auto& folder = bundleWithoutSeed().path();
    std::filesystem::copy(TF_BUNDLE_DIR, folder, std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder / "TransmittersDBCreator.sqlite");
    return ::setenv(foundation::Bundle::environmentVariable, folder.c_str(), 1) == 0;
}();

TEST(AppDelegateWithoutSeed, TheStoreOpensEmptyAndTakesAnImport) {
    ASSERT_TRUE(g_bundleReady);
    ASSERT_FALSE(
        foundation::Bundle::mainBundle().pathForResource("TransmittersDBCreator", "sqlite"));
    LaunchedApp app;

    ASSERT_TRUE(app.launch());

    EXPECT_TRUE(storedRows().empty());
    onMyQ([&] {
        EXPECT_TRUE(app.database()->getAllTransmitters().empty());
        EXPECT_TRUE(app.database()->getTransmittersAroundLocation({60.0, 10.0}).empty());
    });
    writeList("name;latitude;longitude;height;range\nOnly;60 0 0;10 0 0;100;40\n");
    app.database()->updateTransmitters();
    std::vector<std::string> found;
    onMyQ([&] { found = names(app.database()->getAllTransmitters()); });
    EXPECT_EQ(found, std::vector<std::string>{"Only"});
}

} // namespace

#include "platform/foundation/Bundle.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// A conversion is a '%' not doubled; the count of those of each kind.
int conversions(const std::string& text, char kind) {
    int count = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%') {
            if (text[i + 1] == kind) {
                ++count;
            }
            ++i;
        }
    }
    return count;
}

class StringTablesTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { foundation::setPreferredLanguagesOverride({GetParam()}); }
    void TearDown() override { foundation::setPreferredLanguagesOverride({}); }

    std::string text(const std::string& key) const {
        return foundation::Bundle::mainBundle().localizedString(key, "");
    }
};

TEST_P(StringTablesTest, EveryKeyHasAText) {
    ASSERT_EQ(foundation::Bundle::mainBundle().localization(), GetParam());
    for (const char* key :
         {"notice", "arDescription", "arDisabled", "gpsDisabled", "clickToContinue",
          "numberOfElements", "zoomToReveal", "range", "rollWarning", "satelliteLabel"}) {
        const auto value = text(key);
        EXPECT_FALSE(value.empty()) << key;
        EXPECT_NE(value, key) << key << " has no text";
    }
}

TEST_P(StringTablesTest, OnlyTheClusterTitleIsAFormatWithItsOneCount) {
    const auto title = text("numberOfElements");
    EXPECT_EQ(conversions(title, 'd'), 1) << title;
    EXPECT_EQ(std::count(title.begin(), title.end(), '%'), 1) << title;
    for (const char* key :
         {"notice", "arDescription", "arDisabled", "gpsDisabled", "clickToContinue", "zoomToReveal",
          "range", "rollWarning", "satelliteLabel"}) {
        EXPECT_EQ(text(key).find('%'), std::string::npos) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, StringTablesTest, ::testing::Values("en", "nb"));

} // namespace

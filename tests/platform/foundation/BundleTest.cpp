#include "platform/foundation/Bundle.h"

#include "tests/support/ScopedHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace {

using foundation::Bundle;

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir.path() / "strings");
        std::ofstream{m_dir.path() / "strings" / "en.strings"}
            << "# English\nrange = Range\nclickToContinue = Tap to continue\nmulti = one\\ntwo\n";
        std::ofstream{m_dir.path() / "strings" / "nb.strings"}
            << "range = Rekkevidde\nwhy = Fordi\n";
        std::ofstream{m_dir.path() / "Info.txt"} << "# settings\nwhy = Because\nname = Finder\n";
        std::ofstream{m_dir.path() / "help_en.html"} << "<p>help</p>";
    }
    void TearDown() override { foundation::setPreferredLanguagesOverride({}); }

    testsupport::ScopedDirectory m_dir;
};

TEST_F(BundleTest, FindsResourcesByNameAndTypeOnly) {
    Bundle bundle{m_dir.path()};
    EXPECT_EQ(bundle.pathForResource("help_en", "html"), m_dir.path() / "help_en.html");
    EXPECT_FALSE(bundle.pathForResource("help_no", "html"));
    EXPECT_FALSE(bundle.pathForResource("../strings/en", "strings"));
    EXPECT_FALSE(bundle.pathForResource("strings", ""));
}

TEST_F(BundleTest, PicksTheTableOfTheFirstPreferredLanguageItHas) {
    Bundle bundle{m_dir.path()};
    struct Case {
        std::vector<std::string> preferred;
        const char* expected;
    };
    // A phone names its language with the region: "nb-NO" reads the Bokmål table.
    const Case cases[] = {
        {{"nb"}, "Rekkevidde"},
        {{"no"}, "Rekkevidde"},
        {{"nn"}, "Rekkevidde"},
        {{"en"}, "Range"},
        {{"de"}, "Range"},
        {{"de", "nb"}, "Rekkevidde"},
        {{"nb-NO"}, "Rekkevidde"},
        {{"nn-NO"}, "Rekkevidde"},
        {{"no-NO"}, "Rekkevidde"},
        {{"NB"}, "Rekkevidde"},
        {{"en-GB"}, "Range"},
        {{"sv-SE"}, "Range"},
        {{"de-DE", "nb"}, "Rekkevidde"},
        {{"sv-SE", "en-GB", "nb"}, "Range"},
    };
    for (const auto& c : cases) {
        foundation::setPreferredLanguagesOverride(c.preferred);
        EXPECT_EQ(bundle.localizedString("range"), c.expected) << c.preferred.front();
    }
}

TEST_F(BundleTest, MissingKeyGivesTheValueOrElseTheKey) {
    Bundle bundle{m_dir.path()};
    foundation::setPreferredLanguagesOverride({"nb"});
    EXPECT_EQ(bundle.localizedString("clickToContinue"), "clickToContinue");
    EXPECT_EQ(bundle.localizedString("clickToContinue", "fallback"), "fallback");
    foundation::setPreferredLanguagesOverride({"en"});
    EXPECT_EQ(bundle.localizedString("multi"), "one\ntwo");
}

TEST_F(BundleTest, AnInfoSettingTakesTheWordsOfTheChosenTableWhenItHasThem) {
    Bundle bundle{m_dir.path()};
    struct Case {
        std::vector<std::string> preferred;
        const char* key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"nb-NO"}, "why", "Fordi"},     {{"nn"}, "why", "Fordi"},
        {{"de", "nb"}, "why", "Fordi"},  {{"en"}, "why", "Because"},
        {{"de"}, "why", "Because"},      {{"nb"}, "name", "Finder"},
        {{"nb"}, "range", std::nullopt}, {{"en"}, "none", std::nullopt},
    };
    for (const auto& c : cases) {
        foundation::setPreferredLanguagesOverride(c.preferred);
        EXPECT_EQ(bundle.objectForInfoDictionaryKey(c.key), c.expected)
            << c.preferred.front() << " " << c.key;
    }
}

TEST_F(BundleTest, WithoutAnInfoFileTheAppHasNoSettings) {
    std::filesystem::remove(m_dir.path() / "Info.txt");
    Bundle bundle{m_dir.path()};
    foundation::setPreferredLanguagesOverride({"nb"});
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("why"), std::nullopt);
}

TEST(PrimaryLanguage, IsTheFirstSubtagInLowerCase) {
    struct Case {
        const char* preferred;
        const char* language;
    };
    const Case cases[] = {
        {"nb", "nb"},         {"nb-NO", "nb"}, {"nn-NO", "nn"},
        {"no-NO", "no"},      {"nb_NO", "nb"}, {"nb_NO.UTF-8", "nb"},
        {"nn_NO@euro", "nn"}, {"NB", "nb"},    {"Nb-no", "nb"},
        {"en-GB", "en"},      {"sv-SE", "sv"}, {"zh-Hant-TW", "zh"},
        {"en.UTF-8", "en"},   {"C", ""},       {"C.UTF-8", ""},
        {"POSIX", ""},        {"", ""},        {"-NO", ""},
        {"../nb", ""},        {"n/b", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::primaryLanguage(c.preferred), c.language) << c.preferred;
    }
}

TEST(PreferredLanguages, ComeFromTheLocaleEnvironment) {
    struct Case {
        const char* language;
        const char* lang;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", "nb_NO.UTF-8", {"nb"}}, {"nn:en_GB", "nb_NO.UTF-8", {"nn", "en", "nb"}},
        {"", "NB_NO.UTF-8", {"nb"}}, {"nb_NO:nb:en", "", {"nb", "en"}},
        {"", "C", {"en"}},           {"", "", {"en"}},
    };
    for (const auto& c : cases) {
        ::setenv("LANGUAGE", c.language, 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(foundation::preferredLanguages(), c.expected) << c.language << " " << c.lang;
    }
}

} // namespace

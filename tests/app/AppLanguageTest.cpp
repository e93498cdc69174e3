// The app's own binary in the user's language: its alerts, its labels and its help page in the
// same language, however the phone or the locale names it.

#include "AppProcess.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct Language {
    const char* name;
    std::vector<std::string> arguments;
    // The locale of the environment; LANGUAGE, LC_ALL and LC_MESSAGES are left out.
    const char* lang;
    // The notice's title, the prompt's label and the help page's title.
    const char* notice;
    const char* prompt;
    const char* page;
};

void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

const char* const norwegianNotice = "Merk";
const char* const norwegianPrompt = "Trykk for \xC3\xA5 fortsette";
const char* const norwegianPage = "Transmitter Finder: hjelp";

class AppLanguageTest : public ::testing::TestWithParam<Language> {
protected:
    testsupport::ScopedDirectory m_work;
};

// Without the camera view the walk shows the notice, then the map and the help page.
TEST_P(AppLanguageTest, AlertsLabelsAndTheHelpPageSpeakTheSameLanguage) {
    const auto& language = GetParam();
    const auto snapshots = m_work.path() / "snapshots";
    auto arguments = language.arguments;
    arguments.insert(arguments.end(), {"--home", (m_work.path() / "home").string(), "--snapshot",
                                       snapshots.string(), "--no-camera"});
    const auto run = apptest::AppProcess::run(
        arguments, {{"LANG", language.lang}, {"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}},
        m_work.path());
    ASSERT_EQ(run.exitCode, 0) << apptest::describeRun(run);

    EXPECT_NE(run.err.find(std::string{"Alert: "} + language.notice + ": "), std::string::npos)
        << run.err;
    const auto prompt = apptest::readFile(apptest::descriptionNamed(snapshots, "prompt"));
    EXPECT_NE(prompt.find(std::string{"text \""} + language.prompt + "\""), std::string::npos)
        << prompt;
    const auto help = apptest::readFile(apptest::descriptionNamed(snapshots, "help"));
    EXPECT_NE(help.find(std::string{" title \""} + language.page + "\"\n"), std::string::npos)
        << help;
}

INSTANTIATE_TEST_SUITE_P(
    Names, AppLanguageTest,
    ::testing::Values(
        Language{"PhoneBokmaal",
                 {"--language", "nb-NO"},
                 "en_GB.UTF-8",
                 norwegianNotice,
                 norwegianPrompt,
                 norwegianPage},
        Language{"PhoneNynorsk",
                 {"--language", "nn-NO"},
                 "en_GB.UTF-8",
                 norwegianNotice,
                 norwegianPrompt,
                 norwegianPage},
        Language{"Locale", {}, "nb_NO.UTF-8", norwegianNotice, norwegianPrompt, norwegianPage},
        Language{"PhoneEnglishOverANorwegianLocale",
                 {"--language", "en-GB"},
                 "nb_NO.UTF-8",
                 "Notice",
                 "Tap to continue",
                 "Transmitter Finder: help"}),
    [](const auto& info) { return std::string{info.param.name}; });

} // namespace

// The app's own binary at its first start, in the user's language: the system's position
// question in the device's words with the app's reason in its own, and the splash screen's
// permission alert in the words it always has.

#include "AppTest.h"
#include "tests/support/PositionQuestion.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using apptest::describeRun;

struct Question {
    const char* name;
    std::vector<std::string> arguments;
    // The locale of the environment; LANGUAGE, LC_ALL and LC_MESSAGES are left out.
    const char* lang;
    const char* title;
    const char* message;
    const char* dontAllow;
    const char* allow;
};

void PrintTo(const Question& question, std::ostream* out) {
    *out << question.name;
}

using testsupport::englishQuestionMessage;
using testsupport::englishQuestionTitle;
using testsupport::norwegianQuestionMessage;
using testsupport::norwegianQuestionTitle;

// The first alert as the snapshot's description and the console show it.
struct ShownAlert {
    std::string description;
    std::string console;
};

class AppQuestionLanguageTest : public apptest::AppTest {
protected:
    // Runs the app up to the first alert of the splash screen, snapshots it as "alert" and
    // answers it with its second button.
    ShownAlert firstAlert(std::vector<std::string> arguments, const char* lang) {
        const auto script = work() / "first-alert.script";
        std::ofstream{script} << "wait screen SplashScreenViewController\n"
                                 "wait alert\n"
                                 "snapshot alert\n"
                                 "answer 1\n"
                                 "quit\n";
        arguments.insert(arguments.end(), {"--home", home().string(), "--snapshot",
                                           snapshots().string(), "--script", script.string()});
        const auto run = this->run(
            arguments, {{"LANG", lang}, {"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}});
        EXPECT_EQ(run.exitCode, 0) << describeRun(run);
        return {apptest::readFile(apptest::descriptionNamed(snapshots(), "alert")), run.err};
    }
};

class PositionQuestionTest : public AppQuestionLanguageTest,
                             public ::testing::WithParamInterface<Question> {};

TEST_P(PositionQuestionTest, AsksInTheDevicesLanguageWithTheAppsReason) {
    const auto& question = GetParam();
    const auto alert = firstAlert(question.arguments, question.lang);
    const std::string shown = std::string{"alert \""} + question.title + "\" \"" +
                              question.message + "\" buttons \"" + question.dontAllow + "\" \"" +
                              question.allow + "\"\n";
    EXPECT_NE(alert.description.find(shown), std::string::npos) << alert.description;
    const std::string told = std::string{"Alert: "} + question.title + ": " + question.message +
                             " [" + question.dontAllow + " | " + question.allow + "]\n";
    EXPECT_NE(alert.console.find(told), std::string::npos) << alert.console;
}

INSTANTIATE_TEST_SUITE_P(Languages, PositionQuestionTest,
                         ::testing::Values(Question{"PhoneBokmaalInANorwegianLocale",
                                                    {"--language", "nb-NO"},
                                                    "nb_NO.UTF-8",
                                                    norwegianQuestionTitle,
                                                    norwegianQuestionMessage,
                                                    "Ikke tillat",
                                                    "Tillat"},
                                           Question{"PhoneNynorsk",
                                                    {"--language", "nn-NO"},
                                                    "en_GB.UTF-8",
                                                    norwegianQuestionTitle,
                                                    norwegianQuestionMessage,
                                                    "Ikke tillat",
                                                    "Tillat"},
                                           Question{"NorwegianLocale",
                                                    {},
                                                    "nb_NO.UTF-8",
                                                    norwegianQuestionTitle,
                                                    norwegianQuestionMessage,
                                                    "Ikke tillat",
                                                    "Tillat"},
                                           Question{"PhoneEnglishOverANorwegianLocale",
                                                    {"--language", "en-GB"},
                                                    "nb_NO.UTF-8",
                                                    englishQuestionTitle,
                                                    englishQuestionMessage,
                                                    "Don\xE2\x80\x99t Allow",
                                                    "Allow"},
                                           Question{"EnglishLocale",
                                                    {},
                                                    "en_GB.UTF-8",
                                                    englishQuestionTitle,
                                                    englishQuestionMessage,
                                                    "Don\xE2\x80\x99t Allow",
                                                    "Allow"}));

// The splash screen's own alert after a refusal keeps its words in every language.
TEST_F(AppQuestionLanguageTest, ThePermissionAlertKeepsItsWordsForANorwegianUser) {
    const auto alert = firstAlert({"--language", "nb-NO", "--permission", "denied"}, "nb_NO.UTF-8");
    EXPECT_NE(alert.description.find(
                  "alert \"Permissions alert\" \"In order to have full experience, turn on "
                  "location in settings.\" buttons \"Settings\" \"Later\"\n"),
              std::string::npos)
        << alert.description;
}

} // namespace

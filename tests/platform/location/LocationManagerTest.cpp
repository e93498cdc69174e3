#include "platform/location/LocationManager.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PositionQuestion.h"
#include "tests/support/ScopedDevice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using location::AuthorizationStatus;
using location::LocationManager;
using ui::LocationPermission;

class Listener final : public location::LocationManagerDelegate {
public:
    void locationManagerDidUpdateToLocationFromLocation(
        LocationManager&, const location::Location& fix,
        const std::optional<location::Location>& previous) override {
        fixes.push_back(fix);
        previousWasGiven.push_back(previous.has_value());
    }
    void locationManagerDidUpdateHeading(LocationManager&,
                                         const location::Heading& heading) override {
        headings.push_back(heading.magneticHeading());
    }
    std::vector<location::Location> fixes;
    std::vector<bool> previousWasGiven;
    std::vector<double> headings;
};

class LocationManagerTest : public testing::Test {
protected:
    LocationManagerTest() {
        m_manager->setDelegate(m_listener);
        ui::clearShownAlerts();
    }
    void settle() { m_clock.advance(testsupport::FakeClock::frame); }

    testsupport::ScopedDevice m_device;
    testsupport::FakeClock m_clock;
    std::shared_ptr<Listener> m_listener{std::make_shared<Listener>()};
    std::shared_ptr<LocationManager> m_manager{LocationManager::create()};
};

TEST_F(LocationManagerTest, FixesComeOnTheMainQueueFromStartAndAfterEachMoveBeyondTheFilter) {
    m_device->setPermission(LocationPermission::authorizedWhenInUse);
    m_manager->setDistanceFilter(2.0);
    m_manager->startUpdatingLocation();
    EXPECT_TRUE(m_listener->fixes.empty()); // not from inside the call
    settle();
    ASSERT_EQ(m_listener->fixes.size(), 1u);
    EXPECT_EQ(m_listener->fixes[0].coordinate(), m_device->position());
    EXPECT_EQ(m_listener->fixes[0].altitude(), m_device->altitude());
    EXPECT_FALSE(m_listener->previousWasGiven[0]);

    m_device->moveBy(1.0, 0.0);
    settle();
    EXPECT_EQ(m_listener->fixes.size(), 1u);
    m_device->moveBy(1.5, 0.0); // 2.5 m from the last report
    settle();
    ASSERT_EQ(m_listener->fixes.size(), 2u);
    EXPECT_TRUE(m_listener->previousWasGiven[1]);
    EXPECT_EQ(m_manager->location()->coordinate(), m_device->position());

    m_manager->stopUpdatingLocation();
    m_device->moveBy(100.0, 0.0);
    settle();
    EXPECT_EQ(m_listener->fixes.size(), 2u);
}

TEST_F(LocationManagerTest, NoFixWithoutPermissionOrWithLocationServicesOff) {
    m_manager->startUpdatingLocation();
    settle();
    EXPECT_TRUE(m_listener->fixes.empty()); // not decided yet
    m_device->setPermission(LocationPermission::denied);
    settle();
    EXPECT_TRUE(m_listener->fixes.empty());

    m_device->setPermission(LocationPermission::authorizedWhenInUse);
    settle();
    EXPECT_EQ(m_listener->fixes.size(), 1u);
    m_device->setLocationServicesEnabled(false);
    m_device->moveBy(500.0, 0.0);
    settle();
    EXPECT_EQ(m_listener->fixes.size(), 1u);
    m_device->setLocationServicesEnabled(true);
    settle();
    EXPECT_EQ(m_listener->fixes.size(), 2u);
}

TEST_F(LocationManagerTest, AuthorisationReadsDeniedWhileLocationServicesAreOff) {
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::notDetermined);
    m_device->setPermission(LocationPermission::authorizedWhenInUse);
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::authorizedWhenInUse);
    m_device->setLocationServicesEnabled(false);
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::denied);
}

TEST_F(LocationManagerTest, HeadingsFollowTheCameraTurnedByTheFilterAcrossNorth) {
    m_manager->setHeadingFilter(1.0);
    m_device->setCameraHeading(90.5); // held in landscape left: the top edge points 0.5
    m_manager->startUpdatingHeading();
    settle();
    m_device->setCameraHeading(91.0);
    settle();
    m_device->setCameraHeading(89.0); // 359.0: 1.5 degrees across north
    settle();
    EXPECT_EQ(m_listener->headings, (std::vector<double>{0.5, 359.0}));
    // Headings need no permission, but a compass.
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::notDetermined);
    m_device->setHasCompass(false);
    EXPECT_FALSE(LocationManager::headingAvailable());
    m_device->setCameraHeading(180.0);
    settle();
    EXPECT_EQ(m_listener->headings.size(), 2u);
}

TEST_F(LocationManagerTest, TheCompassReadsTheTopEdgeForEachWayTheDeviceIsHeld) {
    struct Case {
        ui::DeviceOrientation orientation;
        double magnetic;
    };
    const Case cases[] = {
        {ui::DeviceOrientation::portrait, 100.0},
        {ui::DeviceOrientation::portraitUpsideDown, 280.0},
        {ui::DeviceOrientation::landscapeLeft, 10.0},
        {ui::DeviceOrientation::landscapeRight, 190.0},
    };
    m_device->setCameraHeading(100.0);
    for (const auto& each : cases) {
        m_device->setOrientation(each.orientation);
        EXPECT_DOUBLE_EQ(m_device->magneticHeading(), each.magnetic);
    }
}

TEST_F(LocationManagerTest, TheRequestAsksOnceAndTheAnswerSetsThePermission) {
    auto& application = ui::Application::sharedApplication();
    application.becomeActive();
    m_manager->startUpdatingLocation();
    m_manager->requestWhenInUseAuthorization();
    m_manager->requestWhenInUseAuthorization();
    auto alerts = ui::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_FALSE(application.isActive()); // a system question is up
    ASSERT_EQ(alerts[0]->buttonTitles().size(), 2u);
    EXPECT_EQ(alerts[0]->buttonTitles()[1], "Allow");

    alerts[0]->dismissWithClickedButtonIndex(1);
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::authorizedWhenInUse);
    EXPECT_TRUE(application.isActive());
    settle();
    EXPECT_EQ(m_listener->fixes.size(), 1u);

    // Decided: no more questions.
    m_manager->requestWhenInUseAuthorization();
    EXPECT_EQ(ui::shownAlerts().size(), 1u);
}

TEST_F(LocationManagerTest, RefusingTheRequestDeniesTheApp) {
    m_manager->requestWhenInUseAuthorization();
    auto alerts = ui::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    alerts[0]->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::denied);
}

namespace {

struct QuestionLanguage {
    const char* name;
    std::vector<std::string> preferred;
    const char* title;
    const char* message;
    const char* dontAllow;
    const char* allow;
};

void PrintTo(const QuestionLanguage& language, std::ostream* out) {
    *out << language.name;
}

using testsupport::englishQuestionMessage;
using testsupport::englishQuestionTitle;
using testsupport::norwegianQuestionMessage;
using testsupport::norwegianQuestionTitle;

class QuestionLanguageTest : public LocationManagerTest,
                             public testing::WithParamInterface<QuestionLanguage> {};

} // namespace

// The system asks in the device's language, with the app's reason in the app's words for it.
TEST_P(QuestionLanguageTest, TheQuestionSpeaksTheDevicesLanguage) {
    foundation::setPreferredLanguagesOverride(GetParam().preferred);
    m_manager->requestWhenInUseAuthorization();
    const auto alerts = ui::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // Answered first, so that a failed expectation leaves no question up for the next test.
    alerts[0]->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(alerts[0]->title(), GetParam().title);
    EXPECT_EQ(alerts[0]->message(), GetParam().message);
    EXPECT_EQ(alerts[0]->buttonTitles(),
              (std::vector<std::string>{GetParam().dontAllow, GetParam().allow}));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, QuestionLanguageTest,
    testing::Values(QuestionLanguage{"Bokmaal",
                                     {"nb"},
                                     norwegianQuestionTitle,
                                     norwegianQuestionMessage,
                                     "Ikke tillat",
                                     "Tillat"},
                    QuestionLanguage{"PhoneBokmaal",
                                     {"nb-NO"},
                                     norwegianQuestionTitle,
                                     norwegianQuestionMessage,
                                     "Ikke tillat",
                                     "Tillat"},
                    QuestionLanguage{"PhoneNynorsk",
                                     {"nn-NO"},
                                     norwegianQuestionTitle,
                                     norwegianQuestionMessage,
                                     "Ikke tillat",
                                     "Tillat"},
                    QuestionLanguage{"Norwegian",
                                     {"no"},
                                     norwegianQuestionTitle,
                                     norwegianQuestionMessage,
                                     "Ikke tillat",
                                     "Tillat"},
                    QuestionLanguage{"English",
                                     {"en"},
                                     englishQuestionTitle,
                                     englishQuestionMessage,
                                     "Don\xE2\x80\x99t Allow",
                                     "Allow"},
                    QuestionLanguage{"PhoneEnglishBeforeNorwegian",
                                     {"en-GB", "nb-NO"},
                                     englishQuestionTitle,
                                     englishQuestionMessage,
                                     "Don\xE2\x80\x99t Allow",
                                     "Allow"},
                    // The system has no German words; the app's table is the first it has.
                    QuestionLanguage{"GermanBeforeNorwegian",
                                     {"de-DE", "nb-NO"},
                                     englishQuestionTitle,
                                     norwegianQuestionMessage,
                                     "Don\xE2\x80\x99t Allow",
                                     "Allow"}));

TEST_F(LocationManagerTest, AManagerThatHasGoneReportsNothing) {
    m_device->setPermission(LocationPermission::authorizedWhenInUse);
    m_manager->startUpdatingLocation();
    m_manager.reset();
    settle();
    m_device->moveBy(10, 10);
    settle();
    EXPECT_TRUE(m_listener->fixes.empty());
}

} // namespace

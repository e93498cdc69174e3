#include "data/TransmitterAnnotation.h"

#include "data/Transmitters.h"
#include "platform/foundation/Bundle.h"
#include "platform/persistence/Model.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using persistence::Value;

// A row as a fetch would hand it over, with the stored values given by attribute name.
Transmitters storedRow(Value altitude, Value range, std::string name = "Oslo Tryvasshøgda",
                       double latitude = 59.9886, double longitude = 10.6681) {
    std::string error;
    const auto model = persistence::Model::load(
        foundation::Bundle::mainBundle().pathForResource("TransmittersDB", "mom").value_or(""),
        error);
    EXPECT_TRUE(model) << error;
    const auto entity = model->entityNamed("Transmitters");
    std::vector<Value> values(entity->attributes().size());
    values[*entity->indexOfAttribute("altitude")] = std::move(altitude);
    values[*entity->indexOfAttribute("range")] = std::move(range);
    values[*entity->indexOfAttribute("name")] = std::move(name);
    values[*entity->indexOfAttribute("latitude")] = latitude;
    values[*entity->indexOfAttribute("longitude")] = longitude;
    return Transmitters{entity, std::move(values)};
}

class TransmitterAnnotationTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::setPreferredLanguagesOverride({"en"}); }
    void TearDown() override { foundation::setPreferredLanguagesOverride({}); }
};

TEST_F(TransmitterAnnotationTest, AStoredRowGivesItsPositionNameRangeAndWholeMetres) {
    struct Case {
        Value altitude;
        double shown;
    };
    const std::vector<Case> cases{{265.7, 265.0},
                                  {-3.5, -3.0},
                                  {std::int64_t{118}, 118.0},
                                  {0.999, 0.0},
                                  {1e12, std::numeric_limits<std::int32_t>::max()}};
    for (const auto& c : cases) {
        const auto annotation =
            TransmitterAnnotation::initWithTransmitter(storedRow(c.altitude, std::int64_t{12}));
        EXPECT_EQ(annotation->altitude(), c.shown);
        EXPECT_EQ(annotation->coordinate(), (location::Coordinate2D{59.9886, 10.6681}));
        EXPECT_EQ(annotation->title(), "Oslo Tryvasshøgda");
        EXPECT_EQ(annotation->range(), 12);
        EXPECT_EQ(annotation->type(), 0);
    }
}

TEST_F(TransmitterAnnotationTest, TheSubtitleIsTheLocalisedRangeAndKilometres) {
    const auto annotation =
        TransmitterAnnotation::initWithTransmitter(storedRow(100.0, std::int64_t{12}));
    EXPECT_EQ(annotation->subtitle(), "Range: 12 km");
    foundation::setPreferredLanguagesOverride({"nb"});
    EXPECT_EQ(annotation->subtitle(), "Rekkevidde: 12 km");
}

TEST_F(TransmitterAnnotationTest, AFractionalStoredRangeIsShownInWholeKilometres) {
    const auto annotation = TransmitterAnnotation::initWithTransmitter(storedRow(100.0, 45.9));
    EXPECT_EQ(annotation->range(), 45);
    EXPECT_EQ(annotation->subtitle(), "Range: 45 km");
}

TEST_F(TransmitterAnnotationTest, AnAnnotationMadeFromValuesKeepsThemExactly) {
    const auto satellite = TransmitterAnnotation::initWithNameCoordinatesAltitudeRange(
        "Satellite", {0.0, 9.0}, 35786123.25, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(satellite->title(), "Satellite");
    EXPECT_EQ(satellite->coordinate(), (location::Coordinate2D{0.0, 9.0}));
    EXPECT_EQ(satellite->altitude(), 35786123.25);
    EXPECT_EQ(satellite->range(), 2147483647);
    EXPECT_EQ(satellite->type(), 0);
    satellite->setType(1);
    EXPECT_EQ(satellite->type(), 1);
    EXPECT_EQ(satellite->subtitle(), "Range: 2147483647 km");
}

} // namespace

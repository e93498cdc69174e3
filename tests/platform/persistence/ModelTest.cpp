#include "platform/persistence/Value.h"
#include "tests/platform/persistence/PersistenceTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using namespace persistence;

TEST(ModelTest, TheAppsModelHasTheOneEntityTransmitters) {
    const auto model = persistencetest::transmittersModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), "TransmittersDB");
    ASSERT_EQ(model->entities().size(), 1u);
    const auto entity = model->entityNamed("Transmitters");
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->table(), "ZTRANSMITTERS");
    EXPECT_EQ(entity->number(), 1);
    std::vector<std::pair<std::string, std::string>> columns;
    for (const auto& attribute : entity->attributes()) {
        columns.emplace_back(attribute.name, attribute.column);
    }
    EXPECT_EQ(columns,
              (std::vector<std::pair<std::string, std::string>>{{"altitude", "ZALTITUDE"},
                                                                {"latitude", "ZLATITUDE"},
                                                                {"longitude", "ZLONGITUDE"},
                                                                {"name", "ZNAME"},
                                                                {"range", "ZRANGE"}}));
    EXPECT_EQ(entity->attributes()[1].type, AttributeType::Double);
    EXPECT_EQ(entity->attributes()[3].type, AttributeType::String);
}

TEST(ModelTest, TextsThatAreNotModelsAreRefusedWithTheirLine) {
    struct Case {
        const char* what;
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases{
        {"nothing", "", "no model line"},
        {"no entity", "model M\n", "a model without entities"},
        {"an entity without attributes", "model M\nentity E T\n", "entity E has no attributes"},
        {"an attribute first", "model M\nattribute a A string\n", "line 2"},
        {"an unknown type", "model M\nentity E T\nattribute a A blob\n", "line 3"},
        {"a name that is not an identifier", "model M\nentity E T\nattribute a A;DROP string\n",
         "line 3"},
        {"a table quoted into SQL", "model M\nentity E \"T\"\nattribute a A string\n", "line 2"},
        {"a store column", "model M\nentity E T\nattribute a Z_PK string\n", "line 3"},
        {"a store table", "model M\nentity E Z_METADATA\nattribute a A string\n", "line 2"},
        {"a column twice", "model M\nentity E T\nattribute a A string\nattribute b A string\n",
         "line 4"},
        {"a second model line", "model M\nmodel N\n", "line 2"},
        {"an unknown keyword", "model M\nrelation r\n", "line 2"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Model::parse(c.text, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(ModelTest, AMissingFileIsNoModel) {
    std::string error;
    EXPECT_FALSE(Model::load("/nonexistent/TransmittersDB.mom", error));
    EXPECT_FALSE(error.empty());
}

TEST(ModelTest, TheVersionHashFollowsTheShapeAndNothingElse) {
    const auto base = persistencetest::modelFrom("model M\nentity E T\nattribute a A double\n");
    const auto spaced = persistencetest::modelFrom(
        "# a comment\nmodel   M\n\nentity E  T\n  attribute a A double\n");
    const auto otherType =
        persistencetest::modelFrom("model M\nentity E T\nattribute a A string\n");
    const auto otherColumn =
        persistencetest::modelFrom("model M\nentity E T\nattribute a B double\n");
    const auto moreAttributes = persistencetest::modelFrom(
        "model M\nentity E T\nattribute a A double\nattribute b B double\n");
    EXPECT_EQ(base->versionHash(), spaced->versionHash());
    for (const auto& other : {otherType, otherColumn, moreAttributes}) {
        EXPECT_NE(base->versionHash(), other->versionHash());
    }
}

TEST(NumberTest, ReadsEachStoredKindInTheWidthAsked) {
    struct Case {
        Value stored;
        double asDouble;
        std::int32_t asInt;
        std::int64_t asLongLong;
    };
    constexpr auto int32Max = std::numeric_limits<std::int32_t>::max();
    constexpr auto int32Min = std::numeric_limits<std::int32_t>::min();
    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
    const std::vector<Case> cases{
        {std::int64_t{12}, 12.0, 12, 12},
        {265.7, 265.7, 265, 265},
        {-3.5, -3.5, -3, -3},
        {std::int64_t{4294967298}, 4294967298.0, 2, 4294967298},
        {1e12, 1e12, int32Max, 1000000000000},
        {-1e12, -1e12, int32Min, -1000000000000},
        {1e300, 1e300, int32Max, int64Max},
        {std::numeric_limits<double>::quiet_NaN(), std::nan(""), 0, 0},
        {std::monostate{}, 0.0, 0, 0},
        {std::string{"42"}, 0.0, 0, 0},
    };
    for (const auto& c : cases) {
        const Number number{c.stored};
        if (std::isnan(c.asDouble)) {
            EXPECT_TRUE(std::isnan(number.doubleValue()));
        } else {
            EXPECT_EQ(number.doubleValue(), c.asDouble);
        }
        EXPECT_EQ(number.intValue(), c.asInt) << c.asDouble;
        EXPECT_EQ(number.longLongValue(), c.asLongLong) << c.asDouble;
    }
}

} // namespace

#include "camera/RollWarning.h"

#include "camera/AugmentedRealityController.h"
#include "camera/RollSampleQueue.h"
#include "platform/ui/View.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// The acceleration of a device at rest whose roll is the given angle.
struct Sample {
    double x;
    double y;
};
Sample rolledBy(double roll) {
    return {std::sin(roll), -std::cos(roll)};
}
constexpr Sample portrait{0, -1};
constexpr Sample landscape{-1, 0};
constexpr Sample upsideDown{0, 1};

TEST(RollSampleQueueTest, DequeueReturnsTheOldestFirstAndNothingWhenEmpty) {
    RollSampleQueue queue;
    EXPECT_FALSE(queue.dequeue().has_value());
    queue.enqueue(1.0);
    queue.enqueue(2.0);
    queue.enqueue(3.0);
    EXPECT_EQ(queue.dequeue(), 1.0);
    EXPECT_EQ(queue.dequeue(), 2.0);
    queue.enqueue(4.0);
    EXPECT_EQ(queue.count(), 2u);
    EXPECT_EQ(queue.dequeue(), 3.0);
    EXPECT_EQ(queue.dequeue(), 4.0);
    EXPECT_FALSE(queue.dequeue().has_value());
}

TEST(RollWarningTest, RollIsMeasuredFromPortrait) {
    RollSampleQueue queue;
    const Sample samples[] = {portrait, landscape, {1, 0}, upsideDown};
    for (const auto& s : samples) {
        rollWarningAfterSample(queue, s.x, s.y);
    }
    EXPECT_EQ(queue.objectAtIndex(0), 0.0);
    EXPECT_EQ(queue.objectAtIndex(1), -pi / 2);
    EXPECT_EQ(queue.objectAtIndex(2), pi / 2);
    EXPECT_EQ(queue.objectAtIndex(3), pi);
}

TEST(RollWarningTest, SixthSampleDecidesOnTheNewestFive) {
    RollSampleQueue queue;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rollWarningAfterSample(queue, portrait.x, portrait.y), RollWarningChange::none);
    }
    EXPECT_EQ(rollWarningAfterSample(queue, portrait.x, portrait.y), RollWarningChange::show);
    EXPECT_EQ(queue.count(), 5u);
}

class RollWarningLabelTest : public testing::Test {
protected:
    void SetUp() override {
        m_engine =
            AugmentedRealityController::initWithViewParentViewControllerWithDelgate(m_view, {}, {});
    }

    void feed(const Sample& s, int times = 1) {
        for (int i = 0; i < times; ++i) {
            m_engine->updateRollWarning(s.x, s.y);
        }
    }
    bool warningShown() const { return m_engine->lblWarning()->alpha() == 1; }

    std::shared_ptr<ui::View> m_view = ui::View::create(ui::makeRect(0, 0, 480, 320));
    std::shared_ptr<AugmentedRealityController> m_engine;
};

TEST_F(RollWarningLabelTest, StartsHiddenOnTopOfTheView) {
    const auto& label = m_engine->lblWarning();
    EXPECT_EQ(m_view->subviews().back(), label);
    EXPECT_EQ(label->frame(), ui::makeRect(0, 0, 400, 100));
    EXPECT_EQ(label->alpha(), 0);
    EXPECT_EQ(label->backgroundColor(), ui::Color::rgba(0.3f, 0.3f, 0.3f, 0.7f));
}

TEST_F(RollWarningLabelTest, FiveSamplesDecideNothing) {
    feed(portrait, 5);
    EXPECT_FALSE(warningShown());
    EXPECT_EQ(m_engine->lblWarning()->frame(), ui::makeRect(0, 0, 400, 100));
}

TEST_F(RollWarningLabelTest, PortraitShowsTheWarningBelowTheMiddle) {
    feed(portrait, 6);
    EXPECT_TRUE(warningShown());
    EXPECT_EQ(m_engine->lblWarning()->frame(), ui::makeRect(40, 160, 400, 100));
}

TEST_F(RollWarningLabelTest, LandscapeHidesTheWarning) {
    feed(portrait, 6);
    feed(landscape, 5);
    EXPECT_FALSE(warningShown());
    feed({1, 0}, 5);
    EXPECT_FALSE(warningShown());
}

TEST_F(RollWarningLabelTest, ShownWarningIsPlacedByTheViewsCurrentSize) {
    feed(portrait, 6);
    m_view->setFrame(ui::makeRect(0, 0, 320, 480));
    feed(portrait);
    EXPECT_EQ(m_engine->lblWarning()->frame(), ui::makeRect(-40, 240, 400, 100));
}

TEST_F(RollWarningLabelTest, FirstSampleLeavesTheAverageAtTheSixth) {
    // Counted with the first sample, 0, the average would lie below 1.2 and keep the warning.
    m_engine->lblWarning()->setAlpha(1);
    feed(portrait);
    feed(rolledBy(1.4), 5);
    EXPECT_FALSE(warningShown());
}

TEST_F(RollWarningLabelTest, NewEngineStartsCountingAgain) {
    feed(portrait, 5);
    m_engine =
        AugmentedRealityController::initWithViewParentViewControllerWithDelgate(m_view, {}, {});
    feed(portrait);
    EXPECT_EQ(rollSampleQueue().count(), 1u);
    EXPECT_FALSE(warningShown());
}

struct BandCase {
    double average;
    bool wasShown;
    bool shown;
};

TEST_F(RollWarningLabelTest, BandsAroundLandscapeKeepTheStateBetweenThem) {
    const BandCase cases[] = {
        {1.20, false, false},
        {1.20, true, true},
        {1.30, false, false},
        {1.30, true, false},
        {1.90, false, false},
        {1.90, true, true},
        {2.00, false, true},
        {2.00, true, true},
        {1.10, false, true},
        {1.60, true, false},
        {-1.20, true, true},
        {-1.30, true, false},
        // On the bounds themselves: each belongs to the band that keeps the state.
        {1.15, false, false},
        {1.15, true, true},
        {1.25, false, false},
        {1.25, true, true},
        {1.85, false, false},
        {1.85, true, true},
        {1.95, false, false},
        {1.95, true, true},
        {-1.15, false, false},
        {-1.95, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.average << (c.wasShown ? " from shown" : " from hidden"));
        m_engine->lblWarning()->setAlpha(c.wasShown ? 1 : 0);
        // A list of its own: angles left from the case before would be averaged in, and their
        // mixed averages could show or hide the warning on the way.
        rollSampleQueue() = RollSampleQueue{};
        feed(rolledBy(c.average), 6);
        // The five angles average to the case's value to the last bit.
        double sum = 0;
        for (std::size_t i = 0; i < rollSampleQueue().count(); ++i) {
            sum += rollSampleQueue().objectAtIndex(i);
        }
        ASSERT_EQ(sum / 5, c.average);
        EXPECT_EQ(warningShown(), c.shown);
    }
}

TEST_F(RollWarningLabelTest, UpsideDownShowsTheWarning) {
    feed(upsideDown, 6);
    EXPECT_TRUE(warningShown());
}

} // namespace

#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Clock.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ui::makeRect;
using ui::ViewAnimation;

class EndRecorder final : public ui::AnimationDelegate {
public:
    void animationDidStopFinishedContext(const std::string& animationID, bool finished,
                                         void* context) override {
        ends.push_back({animationID, finished, context});
    }
    struct End {
        std::string identifier;
        bool finished;
        void* context;
    };
    std::vector<End> ends;
};

class AnimationTest : public testing::Test {
protected:
    void begin(const std::string& identifier, double duration, bool fromCurrentState = false) {
        ViewAnimation::beginAnimations(identifier, &m_context);
        ViewAnimation::setAnimationDuration(duration);
        ViewAnimation::setAnimationDelegate(m_recorder);
        ViewAnimation::setAnimationBeginsFromCurrentState(fromCurrentState);
    }

    testsupport::FakeClock m_clock;
    std::shared_ptr<EndRecorder> m_recorder{std::make_shared<EndRecorder>()};
    int m_context{0};
    std::shared_ptr<ui::View> m_view{ui::View::create(makeRect(0, 0, 10, 10))};
};

TEST_F(AnimationTest, AChangeInsideAnAnimationMovesOverItsDurationAndEndsOnce) {
    begin("move", 0.4);
    m_view->setCenter({105, 5});
    ViewAnimation::commitAnimations();
    // The model holds the new value at once; what is shown follows the eased curve.
    EXPECT_EQ(m_view->frame(), makeRect(100, 0, 10, 10));
    EXPECT_DOUBLE_EQ(m_view->presentationFrame().minX(), 0);
    m_clock.advance(0.2);
    EXPECT_NEAR(m_view->presentationFrame().minX(), 50, 0.5);
    m_clock.advance(0.1);
    EXPECT_GT(m_view->presentationFrame().minX(), 75); // easing in and out: ahead of linear
    EXPECT_TRUE(m_recorder->ends.empty());

    m_clock.advance(0.2);
    EXPECT_EQ(m_view->presentationFrame(), m_view->frame());
    ASSERT_EQ(m_recorder->ends.size(), 1u);
    EXPECT_EQ(m_recorder->ends[0].identifier, "move");
    EXPECT_TRUE(m_recorder->ends[0].finished);
    EXPECT_EQ(m_recorder->ends[0].context, &m_context);
    m_clock.advance(1.0);
    EXPECT_EQ(m_recorder->ends.size(), 1u);
}

TEST_F(AnimationTest, AnAnimationThatMovesNothingEndsAtTheNextTick) {
    begin("idle", 5.0);
    ViewAnimation::commitAnimations();
    EXPECT_TRUE(m_recorder->ends.empty());
    m_clock.advance(testsupport::FakeClock::frame);
    ASSERT_EQ(m_recorder->ends.size(), 1u);
    EXPECT_TRUE(m_recorder->ends[0].finished);
}

TEST_F(AnimationTest, ALaterAnimationCutsAnEarlierOneShortAndEachEndsOnce) {
    begin("first", 1.0);
    m_view->setFrame(makeRect(100, 0, 10, 10));
    ViewAnimation::commitAnimations();
    m_clock.advance(0.5);
    const double shown = m_view->presentationFrame().minX();

    begin("second", 1.0, true);
    m_view->setFrame(makeRect(200, 0, 10, 10));
    ViewAnimation::commitAnimations();
    // From where the first had got to, not from its end.
    EXPECT_DOUBLE_EQ(m_view->presentationFrame().minX(), shown);

    m_clock.advance(testsupport::FakeClock::frame);
    ASSERT_EQ(m_recorder->ends.size(), 1u);
    EXPECT_EQ(m_recorder->ends[0].identifier, "first");
    EXPECT_FALSE(m_recorder->ends[0].finished);

    m_clock.advance(1.0);
    ASSERT_EQ(m_recorder->ends.size(), 2u);
    EXPECT_EQ(m_recorder->ends[1].identifier, "second");
    EXPECT_TRUE(m_recorder->ends[1].finished);
}

TEST_F(AnimationTest, WithoutCurrentStateALaterAnimationStartsFromTheEarliersTarget) {
    begin("first", 1.0);
    m_view->setFrame(makeRect(100, 0, 10, 10));
    ViewAnimation::commitAnimations();
    m_clock.advance(0.5);
    begin("second", 1.0, false);
    m_view->setFrame(makeRect(200, 0, 10, 10));
    ViewAnimation::commitAnimations();
    EXPECT_DOUBLE_EQ(m_view->presentationFrame().minX(), 100);
}

TEST_F(AnimationTest, AChangeOutsideAnAnimationJumpsAndCutsTheRunningOneShort) {
    begin("move", 1.0);
    m_view->setAlpha(0.0);
    ViewAnimation::commitAnimations();
    m_clock.advance(0.5);
    EXPECT_NEAR(m_view->layer()->presentationOpacity(), 0.5, 0.01);
    m_view->setAlpha(1.0);
    EXPECT_DOUBLE_EQ(m_view->layer()->presentationOpacity(), 1.0);
    m_clock.advance(testsupport::FakeClock::frame);
    ASSERT_EQ(m_recorder->ends.size(), 1u);
    EXPECT_FALSE(m_recorder->ends[0].finished);
}

TEST_F(AnimationTest, AnEndMessageMayStartTheNextAnimation) {
    class Chain final : public ui::AnimationDelegate, public std::enable_shared_from_this<Chain> {
    public:
        explicit Chain(std::shared_ptr<ui::View> view) : m_view{std::move(view)} {}
        void animationDidStopFinishedContext(const std::string& id, bool, void*) override {
            ends.push_back(id);
            if (id == "one") {
                ViewAnimation::beginAnimations("two");
                ViewAnimation::setAnimationDelegate(weak_from_this());
                m_view->setCenter({50, 50});
                ViewAnimation::commitAnimations();
            }
        }
        std::vector<std::string> ends;

    private:
        std::shared_ptr<ui::View> m_view;
    };
    auto chain = std::make_shared<Chain>(m_view);
    ViewAnimation::beginAnimations("one");
    ViewAnimation::setAnimationDelegate(chain);
    ViewAnimation::commitAnimations();
    m_clock.advance(1.0);
    EXPECT_EQ(chain->ends, (std::vector<std::string>{"one", "two"}));
}

TEST_F(AnimationTest, TheSplashPulseRisesFallsAndRepeatsEased) {
    auto pulse = ui::BasicAnimation::animationWithKeyPath("opacity");
    pulse->setTimingFunction(ui::TimingFunction::easeInEaseOut());
    pulse->setFromValue(0);
    pulse->setToValue(1);
    pulse->setAutoreverses(true);
    pulse->setRepeatCount(ui::BasicAnimation::infinity);
    pulse->setDuration(0.6);
    m_view->setAlpha(0);
    m_view->layer()->addAnimation(pulse);

    struct Sample {
        double at;
        double opacity;
    };
    const Sample samples[] = {{0.0, 0.0}, {0.3, 0.5}, {0.6, 1.0}, {0.9, 0.5},
                              {1.2, 0.0}, {1.8, 1.0}, {60.3, 0.5}};
    double last = 0;
    for (const auto& sample : samples) {
        m_clock.advance(sample.at - last);
        last = sample.at;
        EXPECT_NEAR(m_view->layer()->presentationOpacity(), sample.opacity, 0.01) << sample.at;
    }
    m_clock.advance(0.05); // 60.35 s: eased, so further from the middle than linear would be
    EXPECT_GT(m_view->layer()->presentationOpacity(), 0.5 + 0.05 / 0.6);
    // The model keeps its own value.
    EXPECT_DOUBLE_EQ(m_view->alpha(), 0);
}

TEST_F(AnimationTest, TheNewestPulseGovernsFromItsOwnStart) {
    auto pulse = ui::BasicAnimation::animationWithKeyPath("opacity");
    pulse->setFromValue(0);
    pulse->setToValue(1);
    pulse->setAutoreverses(true);
    pulse->setRepeatCount(ui::BasicAnimation::infinity);
    pulse->setDuration(0.6);
    m_view->layer()->addAnimation(pulse);
    m_clock.advance(0.5);
    m_view->layer()->addAnimation(pulse);
    EXPECT_NEAR(m_view->layer()->presentationOpacity(), 0.0, 1e-9);
    // The endless older one can never show again, so only the newest is kept.
    EXPECT_EQ(m_view->layer()->animationCount(), 1u);
}

TEST_F(AnimationTest, AFiniteLayerAnimationHandsBackToTheModelWhenItHasPlayed) {
    auto fade = ui::BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1);
    fade->setToValue(0);
    fade->setDuration(1.0);
    m_view->setAlpha(0.25);
    m_view->layer()->addAnimation(fade, "fade");
    m_clock.advance(0.5);
    EXPECT_NEAR(m_view->layer()->presentationOpacity(), 0.5, 1e-9);
    m_clock.advance(0.6);
    EXPECT_DOUBLE_EQ(m_view->layer()->presentationOpacity(), 0.25);
}

TEST(ClockTest, RepeatingTimersFireInTimeOrderWithinOneAdvance) {
    testsupport::FakeClock clock;
    std::vector<std::pair<char, double>> fired;
    auto& shared = ui::Clock::shared();
    const auto slow = shared.scheduleRepeating(0.75, [&] { fired.push_back({'s', shared.now()}); });
    shared.scheduleRepeating(1.0, [&] { fired.push_back({'f', shared.now()}); });
    shared.advanceTo(2.0);
    const std::vector<std::pair<char, double>> expected{
        {'s', 0.75}, {'f', 1.0}, {'s', 1.5}, {'f', 2.0}};
    EXPECT_EQ(fired, expected);
    shared.cancel(slow);
    shared.advanceTo(3.0);
    EXPECT_EQ(fired.back(), (std::pair<char, double>{'f', 3.0}));
    EXPECT_EQ(fired.size(), 5u);
}

} // namespace

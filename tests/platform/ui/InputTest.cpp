#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ui::makeRect;

class Target final : public ui::ViewController {
public:
    void tapped() { ++taps; }
    void pressed(ui::View&) { ++presses; }
    int taps{0};
    int presses{0};
};

class InputTest : public testing::Test {
protected:
    InputTest() {
        m_window->setRootViewController(m_target);
        m_window->makeKeyAndVisible();
        std::weak_ptr<ui::Window> window = m_window;
        ui::setAlertPresenter([window](const std::shared_ptr<ui::AlertView>& alert) {
            if (auto strong = window.lock()) {
                strong->presentAlert(alert);
            }
        });
    }
    ~InputTest() override { ui::setAlertPresenter({}); }

    std::shared_ptr<ui::TapGestureRecognizer> tapRecognizerOn(ui::View& view) {
        auto recognizer = ui::TapGestureRecognizer::create(m_target, &Target::tapped);
        view.addGestureRecognizer(recognizer);
        return recognizer;
    }

    testsupport::ScopedDevice m_device;
    testsupport::FakeClock m_clock;
    std::shared_ptr<ui::Window> m_window{ui::Window::create(makeRect(0, 0, 667, 375))};
    std::shared_ptr<Target> m_target{new Target};
};

TEST_F(InputTest, AViewThatTakesNoTouchesPassesThemToTheViewBehind) {
    auto& screen = *m_target->view();
    tapRecognizerOn(screen);
    auto cover = ui::View::create(makeRect(0, 0, 200, 100));
    cover->setUserInteractionEnabled(false);
    auto inner = ui::View::create(makeRect(10, 10, 50, 50));
    tapRecognizerOn(*inner);
    cover->addSubview(inner);
    screen.addSubview(cover);

    EXPECT_EQ(m_window->hitTest({20, 20}), m_target->view());
    m_window->tap({20, 20});
    EXPECT_EQ(m_target->taps, 1); // the screen's, not the inner view's twice

    cover->setUserInteractionEnabled(true);
    EXPECT_EQ(m_window->hitTest({20, 20}), inner);
    inner->setHidden(true);
    EXPECT_EQ(m_window->hitTest({20, 20}), cover);
}

TEST_F(InputTest, LabelsAndImageViewsTakeNoTouchesUntilToldTo) {
    auto label = ui::Label::create(makeRect(0, 0, 100, 40));
    auto picture = ui::ImageView::create(makeRect(100, 0, 100, 40));
    m_target->view()->addSubview(label);
    m_target->view()->addSubview(picture);
    EXPECT_EQ(m_window->hitTest({10, 10}), m_target->view());
    EXPECT_EQ(m_window->hitTest({110, 10}), m_target->view());
    picture->setUserInteractionEnabled(true);
    EXPECT_EQ(m_window->hitTest({110, 10}), picture);
}

TEST_F(InputTest, AButtonTakesItsTapBeforeARecogniserBehindIt) {
    tapRecognizerOn(*m_target->view());
    auto button = ui::Button::buttonWithType(ui::ButtonType::custom);
    button->setFrame(makeRect(600, 100, 40, 40));
    button->addTarget(m_target, &Target::pressed, ui::ControlEvent::touchUpInside);
    m_target->view()->addSubview(button);

    m_window->touchDown({610, 110});
    EXPECT_TRUE(button->isHighlighted());
    m_window->touchUp({610, 110});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(m_target->presses, 1);
    EXPECT_EQ(m_target->taps, 0);

    // Lifting outside the button sends nothing.
    m_window->touchDown({610, 110});
    m_window->touchUp({300, 300});
    EXPECT_EQ(m_target->presses, 1);
}

TEST_F(InputTest, ATapRecogniserWaitsForItsNumberOfTapsAndCanBeRemoved) {
    auto recognizer = tapRecognizerOn(*m_target->view());
    recognizer->setNumberOfTapsRequired(2);
    m_window->tap({50, 50}, 1);
    EXPECT_EQ(m_target->taps, 0);
    m_window->tap({50, 50}, 2);
    EXPECT_EQ(m_target->taps, 1);
    m_target->view()->removeGestureRecognizer(recognizer);
    EXPECT_TRUE(m_target->view()->gestureRecognizers().empty());
    m_window->tap({50, 50}, 2);
    EXPECT_EQ(m_target->taps, 1);
}

TEST_F(InputTest, ATargetThatHasGoneGetsNothing) {
    auto button = ui::Button::buttonWithType(ui::ButtonType::custom);
    {
        std::shared_ptr<Target> passing{new Target};
        button->addTarget(passing, &Target::pressed, ui::ControlEvent::touchUpInside);
    }
    button->sendActionsForControlEvent(ui::ControlEvent::touchUpInside); // must not crash
}

class Recorder final : public ui::AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override {
        events.push_back("clicked " + std::to_string(alert.tag()) + ":" + std::to_string(index));
    }
    void alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int index) override {
        events.push_back("dismissed " + std::to_string(alert.tag()) + ":" + std::to_string(index));
    }
    std::vector<std::string> events;
};

TEST_F(InputTest, AnAlertTakesEveryTapAndTellsItsDelegateClickedThenDismissed) {
    tapRecognizerOn(*m_target->view());
    auto recorder = std::make_shared<Recorder>();
    auto alert =
        ui::AlertView::create("Permissions alert", "Turn it on.", recorder, "Settings", {"Later"});
    alert->setTag(1);
    alert->show();
    const auto layout = m_window->alertLayout(*alert);
    ASSERT_EQ(layout.buttons.size(), 2u);
    // Side by side, the cancel button on the left.
    EXPECT_LT(layout.buttons[0].minX(), layout.buttons[1].minX());
    EXPECT_EQ(layout.buttons[0].minY(), layout.buttons[1].minY());

    m_window->tap({5, 5}); // outside the alert: nothing at all
    EXPECT_EQ(m_target->taps, 0);
    EXPECT_TRUE(recorder->events.empty());

    const auto later = layout.buttons[1];
    m_window->tap({later.midX(), later.midY()});
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"clicked 1:1", "dismissed 1:1"}));
    EXPECT_FALSE(m_window->visibleAlert());
    m_window->tap({5, 5});
    EXPECT_EQ(m_target->taps, 1);
}

TEST_F(InputTest, TheNewestAlertIsOnTopAndTheOlderComesBackAfterIt) {
    auto recorder = std::make_shared<Recorder>();
    auto first = ui::AlertView::create("notice", "first", recorder, "OK");
    first->setTag(1);
    auto second = ui::AlertView::create("notice", "second", recorder, "OK");
    second->setTag(2);
    first->show();
    second->show();
    EXPECT_EQ(m_window->visibleAlert(), second);
    const auto ok = m_window->alertLayout(*second).buttons.at(0);
    m_window->tap({ok.midX(), ok.midY()});
    EXPECT_EQ(m_window->visibleAlert(), first);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"clicked 2:0", "dismissed 2:0"}));
}

// A run with no one at the screen still sees every alert: the window shows it and the console
// has it as one line.
TEST_F(InputTest, AnAlertInTheWindowIsAlsoOneLineOnTheConsole) {
    auto alert = ui::AlertView::create(
        "CSV ERROR", "CSV error for city: Oslo\nCord with error: 59 54", {}, "OK", {"Again"});
    testing::internal::CaptureStderr();
    alert->show();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Alert: CSV ERROR: CSV error for city: Oslo Cord with error: 59 54 [OK | Again]\n");
    EXPECT_EQ(m_window->visibleAlert(), alert);
}

TEST_F(InputTest, ALongMessageWrapsInsideTheAlert) {
    auto alert = ui::AlertView::create(
        "Permissions alert", "In order to have full experience, turn on location in settings.", {},
        "Settings", {"Later"});
    const auto layout = m_window->alertLayout(*alert);
    EXPECT_GT(layout.messageLines.size(), 1u);
    for (const auto& line : layout.messageLines) {
        EXPECT_LE(ui::textMeasurer().sizeOfText(line.text, ui::AlertLayout::messageFont()).width,
                  line.frame.width());
        EXPECT_GE(line.frame.minX(), layout.box.minX());
    }
    EXPECT_GE(layout.buttons[0].minY(), layout.messageLines.back().frame.maxY());
}

class Marker final : public ui::View {
public:
    static std::shared_ptr<Marker> create() { return std::shared_ptr<Marker>{new Marker}; }
    void drawRect(const ui::Rect&) override { ++redraws; }
    int redraws{0};

private:
    Marker() : View{ui::Rect{}} {}
};

TEST_F(InputTest, NeedingDisplayLeadsToOneRedrawBeforeTheNextPaint) {
    auto marker = Marker::create();
    m_target->view()->addSubview(marker);
    m_window->displayIfNeeded();
    EXPECT_EQ(marker->redraws, 0);
    marker->setNeedsDisplay();
    marker->setNeedsDisplay();
    m_window->displayIfNeeded();
    m_window->displayIfNeeded();
    EXPECT_EQ(marker->redraws, 1);
    EXPECT_FALSE(marker->needsDisplay());
}

TEST(LabelTest, SizeToFitTakesTheMeasuredTextAndKeepsTheOrigin) {
    auto label = ui::Label::create(makeRect(5, 6, 0, 0));
    label->setText("16 transmitters");
    label->setFont(label->font().fontWithSize(10));
    label->sizeToFit();
    EXPECT_DOUBLE_EQ(label->frame().width(), 15 * 6.0);
    EXPECT_DOUBLE_EQ(label->frame().height(), 12.0);
    EXPECT_EQ(label->frame().origin, (ui::Point{5, 6}));

    label->setText("Bodø"); // four characters in five bytes
    label->sizeToFit();
    EXPECT_DOUBLE_EQ(label->frame().width(), 4 * 6.0);
    label->setText("");
    label->sizeToFit();
    EXPECT_EQ(label->frame().size, (ui::Size{0, 0}));
}

} // namespace

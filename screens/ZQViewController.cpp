#include "screens/ZQViewController.h"

#include "camera/Vistrel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

#include <cmath>

namespace {

using Action = void (ZQViewController::*)(ui::View&);

struct Pictures {
    std::shared_ptr<ui::Image> up;
    std::shared_ptr<ui::Image> down;
};

// A bar button centred across a bar b wide, at the given height, in the size of its down picture.
std::shared_ptr<ui::Button> barButton(const Pictures& pictures, float barWidth, double y) {
    const auto size = pictures.down->size();
    auto button = ui::Button::buttonWithType(ui::ButtonType::custom);
    button->setFrame(ui::makeRect(barWidth / 2 - size.width / 2, y, size.width, size.height));
    return button;
}

// The current screen's button shows its down picture in both states and sends nothing; the
// others show their up picture until pressed and switch screens.
void dress(ui::Button& button, const Pictures& pictures,
           const std::shared_ptr<ZQViewController>& screen, Action action) {
    button.setBackgroundImage(action ? pictures.up : pictures.down, ui::ControlState::normal);
    button.setBackgroundImage(pictures.down, ui::ControlState::highlighted);
    if (action) {
        button.addTarget(screen, action, ui::ControlEvent::touchUpInside);
    }
}

} // namespace

void ZQViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    const auto& root = view();
    const int unit = static_cast<int>(std::trunc(root->frame().height() * 0.25));

    const Pictures help{ui::Image::imageNamed("icon_help_up.png"),
                        ui::Image::imageNamed("icon_help_down.png")};
    const Pictures camera{ui::Image::imageNamed("icon_ar_up.png"),
                          ui::Image::imageNamed("icon_ar_down.png")};
    const Pictures map{ui::Image::imageNamed("icon_map_up.png"),
                       ui::Image::imageNamed("icon_map_down.png")};
    const float barWidth = static_cast<float>(camera.down->size().width + 10);
    const bool offersCamera = Vistrel::deviceSupportsAR();

    const auto frame = root->frame();
    auto bar =
        ui::View::create(ui::makeRect(frame.width() - barWidth, 0, barWidth, frame.height()));
    bar->setBackgroundColor(ui::Color::black());

    auto helpButton = barButton(help, barWidth, unit);
    bar->addSubview(helpButton);
    std::shared_ptr<ui::Button> cameraButton;
    if (offersCamera) {
        cameraButton = barButton(camera, barWidth, 2 * unit);
        bar->addSubview(cameraButton);
    }
    auto mapButton = barButton(map, barWidth, 3 * unit);
    bar->addSubview(mapButton);

    Action helpAction = nullptr;
    Action cameraAction = nullptr;
    Action mapAction = nullptr;
    if (m_viewType == ViewTypeHelp) {
        cameraAction = &ZQViewController::helpToAr;
        mapAction = &ZQViewController::helpToMap;
    } else if (m_viewType == ViewTypeCamera) {
        helpAction = &ZQViewController::arToHelp;
        mapAction = &ZQViewController::arToMap;
    } else {
        helpAction = &ZQViewController::mapToHelp;
        cameraAction = &ZQViewController::mapToAr;
    }
    const auto self = std::static_pointer_cast<ZQViewController>(shared_from_this());
    dress(*helpButton, help, self, helpAction);
    if (cameraButton) {
        dress(*cameraButton, camera, self, cameraAction);
    }
    dress(*mapButton, map, self, mapAction);

    // Nothing refers to an earlier bar again: only the newest stays.
    if (auto earlier = m_bar.lock()) {
        earlier->removeFromSuperview();
    }
    m_bar = bar;
    root->addSubview(std::move(bar));
}

std::shared_ptr<ui::ViewController>
ZQViewController::findPreviousViewOfClass(const std::string& className) const {
    const auto navigation = navigationController();
    if (!navigation) {
        return nullptr;
    }
    for (const auto& screen : navigation->viewControllers()) {
        const auto* switchable = dynamic_cast<const ZQViewController*>(screen.get());
        if (switchable && switchable->isKindOfClass(className)) {
            return screen;
        }
    }
    return nullptr;
}

void ZQViewController::switchToScreen(const std::string& className,
                                      const std::string& segueIdentifier) {
    if (auto found = findPreviousViewOfClass(className)) {
        navigationController()->popToViewController(found, true);
    } else {
        performSegueWithIdentifier(segueIdentifier);
    }
}

void ZQViewController::helpToAr(ui::View&) {
    switchToScreen("ARViewController", "helpToArSegue");
}

void ZQViewController::helpToMap(ui::View&) {
    switchToScreen("MapViewController", "helpToMapSegue");
}

void ZQViewController::arToHelp(ui::View&) {
    switchToScreen("HelpView", "arToHelpSegue");
}

void ZQViewController::arToMap(ui::View&) {
    switchToScreen("MapViewController", "arToMapSegue");
}

void ZQViewController::mapToHelp(ui::View&) {
    switchToScreen("HelpView", "mapToHelpSegue");
}

void ZQViewController::mapToAr(ui::View&) {
    switchToScreen("ARViewController", "mapToArSegue");
}

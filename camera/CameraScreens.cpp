#include "camera/CameraScreens.h"

#include "camera/ARViewController.h"
#include "platform/ui/Storyboard.h"

void registerCameraScreenClasses() {
    ui::registerViewControllerClass(
        "ARViewController",
        {[]() -> std::shared_ptr<ui::ViewController> { return ARViewController::create(); }});
}

#include "platform/ui/Device.h"

namespace ui {

Device& Device::currentDevice() {
    static Device device;
    return device;
}

Screen& Screen::mainScreen() {
    static Screen screen;
    return screen;
}

} // namespace ui

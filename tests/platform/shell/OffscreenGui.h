#pragma once

#include "platform/shell/QtText.h"
#include "platform/ui/TextMeasurer.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace shelltest {

// The Qt application, drawing offscreen with the shell's text measurer, for a test suite that
// measures or draws text: started in its SetUpTestSuite and stopped in its TearDownTestSuite.
class OffscreenGui {
public:
    static void start() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "shell-test";
        static char* argv[] = {name, nullptr};
        s_application = new QGuiApplication{argc, argv};
        ui::setTextMeasurer(std::make_shared<shell::QtTextMeasurer>());
    }
    static void stop() {
        ui::setTextMeasurer(nullptr);
        delete s_application;
        s_application = nullptr;
    }

private:
    static inline QGuiApplication* s_application{nullptr};
};

} // namespace shelltest

#pragma once

// Registers the camera screen's class, "ARViewController", with the storyboard. The entry
// point calls it before the application launches.
void registerCameraScreenClasses();

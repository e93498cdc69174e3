#pragma once

// Registers the splash and help screens' classes, with the help screen's storyboard action,
// so the storyboard can make them by name. Called from the entry point (static initialisers in
// a static library may be dropped by the linker).
void registerScreenClasses();

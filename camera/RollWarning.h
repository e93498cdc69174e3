#pragma once

#include "camera/RollSampleQueue.h"
#include "platform/ui/Geometry.h"

// What one accelerometer sample does to the roll warning.
enum class RollWarningChange { none, show, hide };

// Adds the sample's roll angle to the queue and, from the sixth angle on, keeps the newest
// five and judges their average: outside [1.15, 1.95] radians the warning shows, strictly
// inside (1.25, 1.85) it hides, and in the bands between it keeps its state, so a device held
// near a boundary does not make the warning flicker. x and y are the sample's acceleration
// along the device's axes, in units of g.
RollWarningChange rollWarningAfterSample(RollSampleQueue& queue, double x, double y);

// Where the shown warning sits in a view of the given size: centred across, its top edge on
// the view's horizontal middle line.
ui::Rect rollWarningFrame(ui::Size bounds);

#pragma once

#include "platform/location/Heading.h"
#include "platform/location/Location.h"

// What the camera engine tells its host screen. The engine holds its delegate weakly.
class ARDelegate {
public:
    virtual ~ARDelegate() = default;

    // After a heading that recentred the view, once the markers have been laid out again.
    virtual void didUpdateHeading(const location::Heading& heading) = 0;
    // For every position fix, once the points have been recalibrated against it.
    virtual void didUpdateLocation(const location::Location& location) = 0;
    // After the device has turned to portrait, upside down or one of the two landscapes (1 to
    // 4), once the preview and the visible window have followed.
    virtual void didUpdateOrientation(int orientation) = 0;
};

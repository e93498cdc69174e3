#pragma once

// Registers the map screen's classes with the storyboard: the screen "MapViewController" with
// its outlet "mapView", and the view class "KQClusterMapView", whose delegate link makes the
// scene's screen the view's delegate. The map starts over the country the seed's transmitters
// stand in and shows the user's position. Call before the application launches.
void registerMapScreenClasses();

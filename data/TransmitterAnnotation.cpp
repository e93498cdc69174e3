#include "data/TransmitterAnnotation.h"

#include "data/Transmitters.h"
#include "platform/foundation/Bundle.h"

std::shared_ptr<TransmitterAnnotation>
TransmitterAnnotation::initWithTransmitter(const Transmitters& transmitter) {
    const location::Coordinate2D coordinate{transmitter.latitude().doubleValue(),
                                            transmitter.longitude().doubleValue()};
    // The height is shown in whole metres: the fraction is dropped, towards zero.
    const double altitude = transmitter.altitude().intValue();
    return std::shared_ptr<TransmitterAnnotation>{new TransmitterAnnotation{
        coordinate, transmitter.range().intValue(), transmitter.name(), altitude}};
}

std::shared_ptr<TransmitterAnnotation> TransmitterAnnotation::initWithNameCoordinatesAltitudeRange(
    std::string name, location::Coordinate2D coordinates, double altitude, std::int32_t range) {
    return std::shared_ptr<TransmitterAnnotation>{
        new TransmitterAnnotation{coordinates, range, std::move(name), altitude}};
}

std::optional<std::string> TransmitterAnnotation::subtitle() const {
    return foundation::Bundle::mainBundle().localizedString("range", "") + ": " +
           std::to_string(m_range) + " km";
}

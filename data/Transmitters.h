#pragma once

#include "platform/persistence/ManagedObject.h"

#include <string>

// One stored transmitter, a row of the table ZTRANSMITTERS: what a fetch read of it.
class Transmitters final : public persistence::ManagedObject {
public:
    using ManagedObject::ManagedObject;

    std::string name() const { return stringForKey("name"); }
    // Decimal degrees.
    persistence::Number latitude() const { return numberForKey("latitude"); }
    persistence::Number longitude() const { return numberForKey("longitude"); }
    // Height above ground, metres.
    persistence::Number altitude() const { return numberForKey("altitude"); }
    // Coverage radius, whole kilometres.
    persistence::Number range() const { return numberForKey("range"); }
};

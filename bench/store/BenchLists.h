#pragma once

#include <cstddef>
#include <string>

namespace benchlists {

enum class Spread {
    // Over mainland Norway: what a national list looks like, only far denser.
    Norway,
    // Over the inhabited latitudes of the whole globe.
    World,
};

struct Lists {
    // The transmitter list as the import reads it: degrees, minutes and seconds.
    std::string csv;
    // The same rows as the import stores them, in the table's column order, for a plain
    // CSV import: Z_PK;Z_ENT;Z_OPT;ZALTITUDE;ZLATITUDE;ZLONGITUDE;ZNAME;ZRANGE.
    std::string rows;
};

// The same rows every time for the same arguments.
Lists makeLists(std::size_t count, Spread spread, unsigned seed = 1);

} // namespace benchlists

#include "bench/store/BenchLists.h"

#include <cstdio>
#include <random>

namespace benchlists {

Lists makeLists(std::size_t count, Spread spread, unsigned seed) {
    std::mt19937 random{seed};
    const bool norway = spread == Spread::Norway;
    std::uniform_int_distribution<int> latitudeDegrees{norway ? 58 : -60, norway ? 70 : 71};
    std::uniform_int_distribution<int> longitudeDegrees{norway ? 5 : -180, norway ? 30 : 179};
    std::uniform_int_distribution<int> sixty{0, 59};
    std::uniform_int_distribution<int> height{20, 320};
    std::uniform_int_distribution<int> range{10, 120};
    Lists lists;
    lists.csv.reserve(count * 48);
    lists.rows.reserve(count * 64);
    lists.csv = "name;latitude;longitude;height;range\n";
    char line[256];
    for (std::size_t i = 0; i < count; ++i) {
        const int latD = latitudeDegrees(random), latM = sixty(random), latS = sixty(random);
        const int lonD = longitudeDegrees(random), lonM = sixty(random), lonS = sixty(random);
        const int h = height(random), r = range(random);
        // What the import computes: single precision, minutes and seconds added.
        const float latitude = (static_cast<float>(latD) + static_cast<float>(latM) / 60.0f) +
                               static_cast<float>(latS) / 3600.0f;
        const float longitude = (static_cast<float>(lonD) + static_cast<float>(lonM) / 60.0f) +
                                static_cast<float>(lonS) / 3600.0f;
        std::snprintf(line, sizeof line, "Transmitter %zu;%d %d %d;%d %d %d;%d;%d\n", i, latD, latM,
                      latS, lonD, lonM, lonS, h, r);
        lists.csv += line;
        std::snprintf(line, sizeof line, "%zu;1;1;%d;%f;%f;Transmitter %zu;%d\n", i + 1, h,
                      static_cast<double>(latitude), static_cast<double>(longitude), i, r);
        lists.rows += line;
    }
    return lists;
}

} // namespace benchlists

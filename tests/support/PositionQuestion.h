#pragma once

// The position question's words as the user reads them, in English and in Norwegian.
namespace testsupport {

inline constexpr const char* norwegianQuestionTitle =
    "Vil du la \xC2\xABTransmitter Finder\xC2\xBB bruke posisjonen din mens du bruker appen?";
inline constexpr const char* norwegianQuestionMessage =
    "Kameravisningen viser senderne rundt deg der de st\xC3\xA5r, og kartet finner dem i "
    "n\xC3\xA6rheten av deg.";
inline constexpr const char* englishQuestionTitle =
    "Allow \xE2\x80\x9CTransmitter Finder\xE2\x80\x9D to access your location while you use the "
    "app?";
inline constexpr const char* englishQuestionMessage =
    "The camera view shows the transmitters around you where they stand, and the map finds them "
    "near you.";

} // namespace testsupport

#pragma once
// What the scanner helper (zundo8-scan) answers on its standard output, read
// by office/Scanner.cpp. Plain text lines, then the pixels of a page:
//
//   listing:  "DEV\t<name>\t<vendor>\t<model>\n" for each device, then "END\n"
//   scan:     "PAGE <grey|rgb> <width> <height> <dpi x 1000>\n" followed by
//             width x height pixels, one byte each (grey) or three (R, G, B),
//             row after row with no padding
//   failure:  "ERR <SANE's reason>\n"
namespace scanwire {

inline constexpr const char* kDevice = "DEV";
inline constexpr const char* kEnd = "END";
inline constexpr const char* kPage = "PAGE";
inline constexpr const char* kError = "ERR";
inline constexpr const char* kGrey = "grey";
inline constexpr const char* kRgb = "rgb";
// The longest side of a page the helper hands over (pixels): a whole A3 page
// at 1200 dpi is below it.
inline constexpr int kMaxSide = 30000;

}  // namespace scanwire

/* SPDX-License-Identifier: MIT */
// Canonical compositions of a base character and one combining mark into a character of the printer's tables,
// sorted by base and mark (Unicode 14.0.0). Written by lib/tools/make_compose.py; do not edit.
#pragma once

#include <cstdint>

namespace tavropos::charsets {

struct Composition {
  char16_t base;
  char16_t mark;
  char16_t composed;
};

inline constexpr Composition kCompositions[] = {
    {0x0041, 0x0300, 0x00C0},  // latin capital letter a with grave
    {0x0041, 0x0301, 0x00C1},  // latin capital letter a with acute
    {0x0041, 0x0302, 0x00C2},  // latin capital letter a with circumflex
    {0x0041, 0x0303, 0x00C3},  // latin capital letter a with tilde
    {0x0041, 0x0304, 0x0100},  // latin capital letter a with macron
    {0x0041, 0x0306, 0x0102},  // latin capital letter a with breve
    {0x0041, 0x0308, 0x00C4},  // latin capital letter a with diaeresis
    {0x0041, 0x030A, 0x00C5},  // latin capital letter a with ring above
    {0x0041, 0x0328, 0x0104},  // latin capital letter a with ogonek
    {0x0043, 0x0301, 0x0106},  // latin capital letter c with acute
    {0x0043, 0x030C, 0x010C},  // latin capital letter c with caron
    {0x0043, 0x0327, 0x00C7},  // latin capital letter c with cedilla
    {0x0044, 0x030C, 0x010E},  // latin capital letter d with caron
    {0x0045, 0x0300, 0x00C8},  // latin capital letter e with grave
    {0x0045, 0x0301, 0x00C9},  // latin capital letter e with acute
    {0x0045, 0x0302, 0x00CA},  // latin capital letter e with circumflex
    {0x0045, 0x0304, 0x0112},  // latin capital letter e with macron
    {0x0045, 0x0307, 0x0116},  // latin capital letter e with dot above
    {0x0045, 0x0308, 0x00CB},  // latin capital letter e with diaeresis
    {0x0045, 0x030C, 0x011A},  // latin capital letter e with caron
    {0x0045, 0x0328, 0x0118},  // latin capital letter e with ogonek
    {0x0047, 0x0306, 0x011E},  // latin capital letter g with breve
    {0x0047, 0x0327, 0x0122},  // latin capital letter g with cedilla
    {0x0049, 0x0300, 0x00CC},  // latin capital letter i with grave
    {0x0049, 0x0301, 0x00CD},  // latin capital letter i with acute
    {0x0049, 0x0302, 0x00CE},  // latin capital letter i with circumflex
    {0x0049, 0x0304, 0x012A},  // latin capital letter i with macron
    {0x0049, 0x0307, 0x0130},  // latin capital letter i with dot above
    {0x0049, 0x0308, 0x00CF},  // latin capital letter i with diaeresis
    {0x0049, 0x0328, 0x012E},  // latin capital letter i with ogonek
    {0x004B, 0x0327, 0x0136},  // latin capital letter k with cedilla
    {0x004C, 0x0301, 0x0139},  // latin capital letter l with acute
    {0x004C, 0x030C, 0x013D},  // latin capital letter l with caron
    {0x004C, 0x0327, 0x013B},  // latin capital letter l with cedilla
    {0x004E, 0x0301, 0x0143},  // latin capital letter n with acute
    {0x004E, 0x0303, 0x00D1},  // latin capital letter n with tilde
    {0x004E, 0x030C, 0x0147},  // latin capital letter n with caron
    {0x004E, 0x0327, 0x0145},  // latin capital letter n with cedilla
    {0x004F, 0x0300, 0x00D2},  // latin capital letter o with grave
    {0x004F, 0x0301, 0x00D3},  // latin capital letter o with acute
    {0x004F, 0x0302, 0x00D4},  // latin capital letter o with circumflex
    {0x004F, 0x0303, 0x00D5},  // latin capital letter o with tilde
    {0x004F, 0x0304, 0x014C},  // latin capital letter o with macron
    {0x004F, 0x0308, 0x00D6},  // latin capital letter o with diaeresis
    {0x004F, 0x030B, 0x0150},  // latin capital letter o with double acute
    {0x0052, 0x0301, 0x0154},  // latin capital letter r with acute
    {0x0052, 0x030C, 0x0158},  // latin capital letter r with caron
    {0x0052, 0x0327, 0x0156},  // latin capital letter r with cedilla
    {0x0053, 0x0301, 0x015A},  // latin capital letter s with acute
    {0x0053, 0x030C, 0x0160},  // latin capital letter s with caron
    {0x0053, 0x0327, 0x015E},  // latin capital letter s with cedilla
    {0x0054, 0x030C, 0x0164},  // latin capital letter t with caron
    {0x0054, 0x0327, 0x0162},  // latin capital letter t with cedilla
    {0x0055, 0x0300, 0x00D9},  // latin capital letter u with grave
    {0x0055, 0x0301, 0x00DA},  // latin capital letter u with acute
    {0x0055, 0x0302, 0x00DB},  // latin capital letter u with circumflex
    {0x0055, 0x0304, 0x016A},  // latin capital letter u with macron
    {0x0055, 0x0308, 0x00DC},  // latin capital letter u with diaeresis
    {0x0055, 0x030A, 0x016E},  // latin capital letter u with ring above
    {0x0055, 0x030B, 0x0170},  // latin capital letter u with double acute
    {0x0055, 0x0328, 0x0172},  // latin capital letter u with ogonek
    {0x0059, 0x0301, 0x00DD},  // latin capital letter y with acute
    {0x0059, 0x0308, 0x0178},  // latin capital letter y with diaeresis
    {0x005A, 0x0301, 0x0179},  // latin capital letter z with acute
    {0x005A, 0x0307, 0x017B},  // latin capital letter z with dot above
    {0x005A, 0x030C, 0x017D},  // latin capital letter z with caron
    {0x0061, 0x0300, 0x00E0},  // latin small letter a with grave
    {0x0061, 0x0301, 0x00E1},  // latin small letter a with acute
    {0x0061, 0x0302, 0x00E2},  // latin small letter a with circumflex
    {0x0061, 0x0303, 0x00E3},  // latin small letter a with tilde
    {0x0061, 0x0304, 0x0101},  // latin small letter a with macron
    {0x0061, 0x0306, 0x0103},  // latin small letter a with breve
    {0x0061, 0x0308, 0x00E4},  // latin small letter a with diaeresis
    {0x0061, 0x030A, 0x00E5},  // latin small letter a with ring above
    {0x0061, 0x0328, 0x0105},  // latin small letter a with ogonek
    {0x0063, 0x0301, 0x0107},  // latin small letter c with acute
    {0x0063, 0x030C, 0x010D},  // latin small letter c with caron
    {0x0063, 0x0327, 0x00E7},  // latin small letter c with cedilla
    {0x0064, 0x030C, 0x010F},  // latin small letter d with caron
    {0x0065, 0x0300, 0x00E8},  // latin small letter e with grave
    {0x0065, 0x0301, 0x00E9},  // latin small letter e with acute
    {0x0065, 0x0302, 0x00EA},  // latin small letter e with circumflex
    {0x0065, 0x0304, 0x0113},  // latin small letter e with macron
    {0x0065, 0x0307, 0x0117},  // latin small letter e with dot above
    {0x0065, 0x0308, 0x00EB},  // latin small letter e with diaeresis
    {0x0065, 0x030C, 0x011B},  // latin small letter e with caron
    {0x0065, 0x0328, 0x0119},  // latin small letter e with ogonek
    {0x0067, 0x0306, 0x011F},  // latin small letter g with breve
    {0x0067, 0x0327, 0x0123},  // latin small letter g with cedilla
    {0x0069, 0x0300, 0x00EC},  // latin small letter i with grave
    {0x0069, 0x0301, 0x00ED},  // latin small letter i with acute
    {0x0069, 0x0302, 0x00EE},  // latin small letter i with circumflex
    {0x0069, 0x0304, 0x012B},  // latin small letter i with macron
    {0x0069, 0x0308, 0x00EF},  // latin small letter i with diaeresis
    {0x0069, 0x0328, 0x012F},  // latin small letter i with ogonek
    {0x006B, 0x0327, 0x0137},  // latin small letter k with cedilla
    {0x006C, 0x0301, 0x013A},  // latin small letter l with acute
    {0x006C, 0x030C, 0x013E},  // latin small letter l with caron
    {0x006C, 0x0327, 0x013C},  // latin small letter l with cedilla
    {0x006E, 0x0301, 0x0144},  // latin small letter n with acute
    {0x006E, 0x0303, 0x00F1},  // latin small letter n with tilde
    {0x006E, 0x030C, 0x0148},  // latin small letter n with caron
    {0x006E, 0x0327, 0x0146},  // latin small letter n with cedilla
    {0x006F, 0x0300, 0x00F2},  // latin small letter o with grave
    {0x006F, 0x0301, 0x00F3},  // latin small letter o with acute
    {0x006F, 0x0302, 0x00F4},  // latin small letter o with circumflex
    {0x006F, 0x0303, 0x00F5},  // latin small letter o with tilde
    {0x006F, 0x0304, 0x014D},  // latin small letter o with macron
    {0x006F, 0x0308, 0x00F6},  // latin small letter o with diaeresis
    {0x006F, 0x030B, 0x0151},  // latin small letter o with double acute
    {0x0072, 0x0301, 0x0155},  // latin small letter r with acute
    {0x0072, 0x030C, 0x0159},  // latin small letter r with caron
    {0x0072, 0x0327, 0x0157},  // latin small letter r with cedilla
    {0x0073, 0x0301, 0x015B},  // latin small letter s with acute
    {0x0073, 0x030C, 0x0161},  // latin small letter s with caron
    {0x0073, 0x0327, 0x015F},  // latin small letter s with cedilla
    {0x0074, 0x030C, 0x0165},  // latin small letter t with caron
    {0x0074, 0x0327, 0x0163},  // latin small letter t with cedilla
    {0x0075, 0x0300, 0x00F9},  // latin small letter u with grave
    {0x0075, 0x0301, 0x00FA},  // latin small letter u with acute
    {0x0075, 0x0302, 0x00FB},  // latin small letter u with circumflex
    {0x0075, 0x0304, 0x016B},  // latin small letter u with macron
    {0x0075, 0x0308, 0x00FC},  // latin small letter u with diaeresis
    {0x0075, 0x030A, 0x016F},  // latin small letter u with ring above
    {0x0075, 0x030B, 0x0171},  // latin small letter u with double acute
    {0x0075, 0x0328, 0x0173},  // latin small letter u with ogonek
    {0x0079, 0x0301, 0x00FD},  // latin small letter y with acute
    {0x0079, 0x0308, 0x00FF},  // latin small letter y with diaeresis
    {0x007A, 0x0301, 0x017A},  // latin small letter z with acute
    {0x007A, 0x0307, 0x017C},  // latin small letter z with dot above
    {0x007A, 0x030C, 0x017E},  // latin small letter z with caron
    {0x00A8, 0x0301, 0x0385},  // greek dialytika tonos
    {0x0391, 0x0301, 0x0386},  // greek capital letter alpha with tonos
    {0x0395, 0x0301, 0x0388},  // greek capital letter epsilon with tonos
    {0x0397, 0x0301, 0x0389},  // greek capital letter eta with tonos
    {0x0399, 0x0301, 0x038A},  // greek capital letter iota with tonos
    {0x0399, 0x0308, 0x03AA},  // greek capital letter iota with dialytika
    {0x039F, 0x0301, 0x038C},  // greek capital letter omicron with tonos
    {0x03A5, 0x0301, 0x038E},  // greek capital letter upsilon with tonos
    {0x03A5, 0x0308, 0x03AB},  // greek capital letter upsilon with dialytika
    {0x03A9, 0x0301, 0x038F},  // greek capital letter omega with tonos
    {0x03B1, 0x0301, 0x03AC},  // greek small letter alpha with tonos
    {0x03B5, 0x0301, 0x03AD},  // greek small letter epsilon with tonos
    {0x03B7, 0x0301, 0x03AE},  // greek small letter eta with tonos
    {0x03B9, 0x0301, 0x03AF},  // greek small letter iota with tonos
    {0x03B9, 0x0308, 0x03CA},  // greek small letter iota with dialytika
    {0x03BF, 0x0301, 0x03CC},  // greek small letter omicron with tonos
    {0x03C5, 0x0301, 0x03CD},  // greek small letter upsilon with tonos
    {0x03C5, 0x0308, 0x03CB},  // greek small letter upsilon with dialytika
    {0x03C9, 0x0301, 0x03CE},  // greek small letter omega with tonos
    {0x03CA, 0x0301, 0x0390},  // greek small letter iota with dialytika and tonos
    {0x03CB, 0x0301, 0x03B0},  // greek small letter upsilon with dialytika and tonos
    {0x0406, 0x0308, 0x0407},  // cyrillic capital letter yi
    {0x0413, 0x0301, 0x0403},  // cyrillic capital letter gje
    {0x0415, 0x0308, 0x0401},  // cyrillic capital letter io
    {0x0418, 0x0306, 0x0419},  // cyrillic capital letter short i
    {0x041A, 0x0301, 0x040C},  // cyrillic capital letter kje
    {0x0423, 0x0306, 0x040E},  // cyrillic capital letter short u
    {0x0433, 0x0301, 0x0453},  // cyrillic small letter gje
    {0x0435, 0x0308, 0x0451},  // cyrillic small letter io
    {0x0438, 0x0306, 0x0439},  // cyrillic small letter short i
    {0x043A, 0x0301, 0x045C},  // cyrillic small letter kje
    {0x0443, 0x0306, 0x045E},  // cyrillic small letter short u
    {0x0456, 0x0308, 0x0457},  // cyrillic small letter yi
};

}  // namespace tavropos::charsets

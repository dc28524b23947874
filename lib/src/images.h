/* SPDX-License-Identifier: MIT */
// Pictures on a printer handle: a picture fitted to the paper and sent as GS v 0 raster bands, one frame each.
#pragma once

#include <cstdint>

#include "connection.h"
#include "raster.h"

namespace tavropos {

// False (and the reason) for option bits no option uses.
bool knownOptions(int32_t options);

// False (and the reason) when the connection's printer family prints no raster images.
bool printsRaster(const ConnectionState& state);

// Fits the picture to the connection's paper by the options and sends its bands; 1 when every band went out,
// otherwise 0 with the reason (nothing sent when it was refused).
int32_t printPicture(Connection& printer, const Picture& picture, int32_t options);

// Decodes a picture file (image_file.cpp) and prints it with printPicture; the one call that allocates.
int32_t printPictureFile(Connection& printer, const char* path, int32_t options);

}  // namespace tavropos

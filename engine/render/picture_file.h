#pragma once
// Picture files: decoded, cut and encoded again in the format the target's
// extension names (JPEG at quality 75 for ".jpg"). The source is decoded
// completely before the target is written, so both may be the same file.
// Failures throw tovi::Error (pdf::PdfError from the picture library) saying
// what failed on which file.

#include <string>

#include "engine/render/picture_link.h"

namespace tovi::render {

// The picture encoded anew, uncut.
void reencode_picture(const std::string& from, const std::string& to);
// The box cut out of the picture. The box is clamped to the picture, so a
// box from the result can never ask for more than the picture holds; a box
// that misses the picture altogether fails.
void cut_picture(const std::string& from, const std::string& to, const CropBox& box);

}  // namespace tovi::render

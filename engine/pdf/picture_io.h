#pragma once
// Picture files read and written by the picture and PDF library: decoded
// with MuPDF (JPEG, PNG, GIF, BMP, TIFF and the other kinds it reads),
// encoded as JPEG with libjpeg and as PNG with MuPDF. No other image
// library is needed for the pictures the engine and the clean-up handle.
//
// Thread safety: every call is independent (its own MuPDF context when it
// needs one). Failures throw PdfError (engine/pdf/pdf_error.h).

#include <string>
#include <vector>

#include "engine/pdf/pixels.h"

namespace tovi::pdf {

// Pictures larger than this at three bytes a pixel are refused before decoding.
inline constexpr long long kMaxPictureBytes = 536870912;

// The picture at `path`, turned as its Exif orientation says; transparent
// parts lie over white. A missing file is a file_system PdfError; a file
// that is no picture, or a picture over kMaxPictureBytes, an outside_input one.
Pixels read_picture(const std::string& path, Order order = Order::rgb);

// Writes `pixels` to `path` in the format its extension names (letters in
// any case): ".jpg", ".jpeg" or ".jpe" as JPEG at `jpeg_quality`, ".png" as
// PNG. Another extension, or a file that cannot be written, throws.
void write_picture(const std::string& path, const PixelView& pixels, int jpeg_quality = 75);

// The picture as JPEG bytes (baseline, 4:2:0, libjpeg's defaults at
// `quality`, 1 to 100).
std::vector<unsigned char> encode_jpeg(const PixelView& pixels, int quality);

}  // namespace tovi::pdf

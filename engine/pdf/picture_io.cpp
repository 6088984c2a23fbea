/*
 * Turns picture files into packed three-byte samples and writes such samples back out as JPEG or
 * PNG. A read opens the image with MuPDF, checks its size, then either draws it upright onto white
 * or copies its decoded rows. A write picks the encoder from the extension: libjpeg fills a memory
 * buffer that goes to disk as bytes, while PNG needs the samples repacked as red-green-blue for
 * MuPDF. Reads and PNG writes each build their own MuPDF context, declared before the objects held
 * in it so that it is destroyed after them.
 */
#include "engine/pdf/picture_io.h"

#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/pdf/mupdf_call.h"

namespace tovi::pdf {
namespace {

using detail::call;

// The device colour spaces belong to the context: callers borrow the pointer and must not drop it.
fz_colorspace* colours(fz_context* ctx, Order order) {
    return order == Order::bgr ? fz_device_bgr(ctx) : fz_device_rgb(ctx);
}

// Keeps the dot, so "a.JPG" gives ".jpg" and a name without an extension gives an empty string.
// The unsigned char parameter matters because tolower is undefined for negative values.
std::string lower_extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// libjpeg reports a failure by calling error_exit, which must not return:
// it jumps back into encode_into(), where no C++ object lives.
struct JpegErrors {
    // Must stay the first member: jpeg_failed() casts libjpeg's pointer to this field back to the
    // whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Stores the formatted text before jumping, because encode_into() destroys the compressor right
// after landing.
void jpeg_failed(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Replaces libjpeg's default handler, which prints warnings to stderr.
void jpeg_quiet(j_common_ptr) {}

// True with the JPEG in *out (malloc'ed, *size bytes); false with libjpeg's text in `message`.
bool encode_into(const PixelView& v, int quality, unsigned char** out, unsigned long* size, char* message) {
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    // Fills every handler with its default, so the two overrides have to come after it.
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpeg_failed;
    errors.pub.output_message = jpeg_quiet;
    errors.message[0] = 0;
    // Armed before jpeg_create_compress(), since any libjpeg call from there on may end in
    // error_exit. The first pass gets 0 and goes on; a jump arrives here with 1.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::memcpy(message, errors.message, JMSG_LENGTH_MAX);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With *out null and *size 0, libjpeg allocates the buffer itself and enlarges it as needed;
    // the final pointer and length are set by jpeg_finish_compress().
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = static_cast<JDIMENSION>(v.width);
    cinfo.image_height = static_cast<JDIMENSION>(v.height);
    cinfo.input_components = 3;
    // The BGR input order is a libjpeg-turbo extension; it spares a swapped copy of the picture.
    cinfo.in_color_space = v.order == Order::bgr ? JCS_EXT_BGR : JCS_RGB;
    // Reads in_color_space, so that must be set already; it also resets the quality, so
    // jpeg_set_quality() has to follow. TRUE there keeps the quantization values within baseline's
    // 255.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines() advances next_scanline, which ends the loop. Rows are found through
    // the view's stride, so padded or cut-out pictures need no copy.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(v.data + static_cast<size_t>(cinfo.next_scanline) * v.stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, so that a failure while flushing the last bytes is noticed as well.
    file.close();
    if (!file) throw PdfError(ErrorKind::file_system, "그림을 저장할 수 없습니다: " + path);
}

}  // namespace

// Refuses an empty view before libjpeg sees it and clamps the quality: 0 becomes 1 and 150 becomes
// 100. The encoded bytes are copied from libjpeg's malloc'ed buffer into a vector the caller owns.
std::vector<unsigned char> encode_jpeg(const PixelView& pixels, int quality) {
    if (!pixels.data || pixels.width <= 0 || pixels.height <= 0)
        throw PdfError(ErrorKind::outside_input, "JPEG 인코딩 실패: 빈 그림");
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {0};
    const bool ok = encode_into(pixels, std::clamp(quality, 1, 100), &out, &size, message);
    std::vector<unsigned char> bytes;
    if (ok) bytes.assign(out, out + size);
    std::free(out);
    if (!ok) throw PdfError(ErrorKind::outside_input, std::string("JPEG 인코딩 실패: ") + message, message);
    return bytes;
}

// Size and orientation are taken from the image object first, so the size limit applies before the
// samples are unpacked. The result has no padding and no alpha, whichever of the two paths below
// fills it.
Pixels read_picture(const std::string& path, Order order) {
    detail::Context context;
    fz_context* ctx = context.get();
    const std::string what = "그림을 읽을 수 없습니다: " + path;
    detail::HeldImage image(ctx);
    int w = 0, h = 0;
    int orientation = 0;
    try {
        call(ctx, ErrorKind::outside_input, what, [&] {
            image.slot() = fz_new_image_from_file(ctx, path.c_str());
            w = image.get()->w;
            h = image.get()->h;
            orientation = fz_image_orientation(ctx, image.get());
        });
    } catch (const PdfError& e) {
        // MuPDF's failure is first taken as bad input; a path that cannot be read turns it into a
        // file_system error with the same text and reason.
        if (::access(path.c_str(), R_OK) != 0) throw PdfError(ErrorKind::file_system, e.what(), e.reason());
        throw;
    }
    if (w <= 0 || h <= 0) throw PdfError(ErrorKind::outside_input, what + ": 빈 그림");
    // Widened before multiplying, so large sides cannot overflow int. 16000x10000 needs 480000000
    // bytes and passes; 20000x10000 needs 600000000 and is refused.
    if (static_cast<long long>(w) * h * 3 > kMaxPictureBytes)
        throw PdfError(ErrorKind::outside_input,
                       "그림이 너무 큽니다: " + path + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");

    Pixels out;
    out.order = order;
    detail::HeldPixmap decoded(ctx), converted(ctx), sheet(ctx);
    detail::HeldDevice dev(ctx);
    // 0 (unknown) and 1 (upright) need no turning and take the plain copy further down.
    if (orientation > 1) {
        // Turned by its Exif orientation: drawn upright onto white, as a reader shows it.
        const fz_matrix turn = fz_image_orientation_matrix(ctx, image.get());
        // A quarter turn has a zero `a`, so the sides swap: a 4000x3000 picture gives a 3000x4000
        // result.
        const bool sideways = std::abs(turn.a) < 0.5f;
        out.width = sideways ? h : w;
        out.height = sideways ? w : h;
        out.samples.assign(out.stride() * static_cast<size_t>(out.height), 0xff);
        call(ctx, ErrorKind::outside_input, what, [&] {
            // The pixmap borrows out.samples, so the drawing lands directly in the result; the
            // vector must not be resized while the sheet is in use.
            sheet.slot() = fz_new_pixmap_with_data(ctx, colours(ctx, order), out.width, out.height, nullptr, 0,
                                                   static_cast<int>(out.stride()), out.samples.data());
            dev.slot() = fz_new_draw_device(ctx, fz_identity, sheet.get());
            // MuPDF images fill the unit square: the turn happens inside it first, and only then
            // is it scaled to the pixel size.
            const fz_matrix ctm =
                fz_concat(turn, fz_scale(static_cast<float>(out.width), static_cast<float>(out.height)));
            fz_fill_image(ctx, dev.get(), image.get(), ctm, 1.0f, fz_default_color_params);
            // Finishes pending drawing; a device has to be closed before it is dropped.
            fz_close_device(ctx, dev.get());
        });
        return out;
    }
    call(ctx, ErrorKind::outside_input, what, [&] {
        decoded.slot() = fz_get_pixmap_from_image(ctx, image.get(), nullptr, nullptr, nullptr, nullptr);
        // Compares pointers, so an RGB picture with a colour profile of its own is converted too.
        // The last argument keeps alpha, which the blend over white below still needs.
        if (fz_pixmap_colorspace(ctx, decoded.get()) != colours(ctx, order))
            converted.slot() = fz_convert_pixmap(ctx, decoded.get(), colours(ctx, order), nullptr, nullptr,
                                                 fz_default_color_params, 1);
    });
    fz_pixmap* pix = converted.get() ? converted.get() : decoded.get();
    out.width = fz_pixmap_width(ctx, pix);
    out.height = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    const bool alpha = fz_pixmap_alpha(ctx, pix) != 0;
    // The component count includes alpha. Anything but three colours, with or without alpha, would
    // break the fixed steps of the copy loop.
    if (n != (alpha ? 4 : 3)) throw PdfError(ErrorKind::outside_input, what + ": 알 수 없는 색 구성");
    const auto stride = static_cast<size_t>(fz_pixmap_stride(ctx, pix));
    const unsigned char* samples = fz_pixmap_samples(ctx, pix);
    out.samples.resize(out.stride() * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* from = samples + stride * static_cast<size_t>(y);
        unsigned char* to = out.samples.data() + out.stride() * static_cast<size_t>(y);
        if (!alpha) {
            std::memcpy(to, from, out.stride());
            continue;
        }
        // Samples are premultiplied: over white, the uncovered share of white adds on.
        for (int x = 0; x < out.width; ++x, from += 4, to += 3) {
            // Half-covered red (128, 0, 0, alpha 128) leaves 127 uncovered and becomes (255, 127,
            // 127); a fully transparent pixel becomes 255 in each channel. The min() caps sums
            // that exceed a byte.
            const int uncovered = 255 - from[3];
            for (int c = 0; c < 3; ++c) to[c] = static_cast<unsigned char>(std::min(255, from[c] + uncovered));
        }
    }
    return out;
}

// Chooses by extension alone, before anything is encoded. `jpeg_quality` has no effect on PNG, and
// the check for an empty picture is made by encode_jpeg() for JPEG and here for PNG.
void write_picture(const std::string& path, const PixelView& pixels, int jpeg_quality) {
    const std::string ext = lower_extension(path);
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe") return write_file(path, encode_jpeg(pixels, jpeg_quality));
    if (ext != ".png")
        throw PdfError(ErrorKind::outside_input, "그림을 저장할 수 없습니다: " + path + ": 모르는 그림 형식입니다");
    if (!pixels.data || pixels.width <= 0 || pixels.height <= 0)
        throw PdfError(ErrorKind::outside_input, "그림을 저장할 수 없습니다: " + path + ": 빈 그림");
    // MuPDF writes PNG from red-green-blue samples.
    std::vector<unsigned char> rgb(static_cast<size_t>(pixels.width) * 3 * static_cast<size_t>(pixels.height));
    // Repacks row by row, dropping any padding in the caller's stride.
    for (int y = 0; y < pixels.height; ++y) {
        const unsigned char* from = pixels.data + pixels.stride * static_cast<size_t>(y);
        unsigned char* to = rgb.data() + static_cast<size_t>(pixels.width) * 3 * static_cast<size_t>(y);
        if (pixels.order == Order::rgb) {
            std::memcpy(to, from, static_cast<size_t>(pixels.width) * 3);
        } else {
            // Swaps the first and third sample: (10, 20, 30) becomes (30, 20, 10).
            for (int x = 0; x < pixels.width; ++x) {
                to[3 * x] = from[3 * x + 2];
                to[3 * x + 1] = from[3 * x + 1];
                to[3 * x + 2] = from[3 * x];
            }
        }
    }
    detail::Context context;
    fz_context* ctx = context.get();
    // Declared after `rgb`, whose samples the pixmap borrows, so it is released first.
    detail::HeldPixmap pix(ctx);
    call(ctx, ErrorKind::file_system, "그림을 저장할 수 없습니다: " + path, [&] {
        pix.slot() = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), pixels.width, pixels.height, nullptr, 0,
                                             pixels.width * 3, rgb.data());
        fz_save_pixmap_as_png(ctx, pix.get(), path.c_str());
    });
}

}  // namespace tovi::pdf

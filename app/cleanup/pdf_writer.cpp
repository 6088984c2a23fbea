// Every fz_ call stays inside fz_try/fz_catch; no C++ exception crosses them.

#include "app/cleanup/pdf_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <opencv2/imgcodecs.hpp>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace tovi::cleanup {

EncodedPage encode_page(const cv::Mat& page) {
    EncodedPage out;
    bool ok = false;
    try {
        ok = !page.empty() && cv::imencode(".jpg", page, out.jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    } catch (const cv::Exception& e) {
        throw PdfWriteError(std::string("JPEG 인코딩 실패: ") + e.what());
    }
    if (!ok) throw PdfWriteError("JPEG 인코딩 실패");
    out.width = page.cols;
    out.height = page.rows;
    return out;
}

Placement place_on_a4(int width, int height) {
    Placement p;
    const bool landscape = width > height;
    p.page_width = landscape ? 842 : 595;
    p.page_height = landscape ? 595 : 842;
    const double w = width;
    const double h = height;
    if (w / h > p.page_width / p.page_height) {
        p.width = p.page_width;
        p.height = p.page_width * h / w;
    } else {
        p.height = p.page_height;
        p.width = p.page_height * w / h;
    }
    p.left = (p.page_width - p.width) / 2;
    p.top = (p.page_height - p.height) / 2;
    return p;
}

namespace {

// Adds one page holding `page`'s JPEG; MuPDF errors propagate to the caller's fz_try.
void add_page(fz_context* ctx, pdf_document* doc, const EncodedPage& page) {
    const Placement at = place_on_a4(page.width, page.height);
    fz_buffer* data = nullptr;
    fz_image* image = nullptr;
    pdf_obj* resources = nullptr;
    fz_buffer* contents = nullptr;
    pdf_obj* page_obj = nullptr;
    fz_var(data);
    fz_var(image);
    fz_var(resources);
    fz_var(contents);
    fz_var(page_obj);
    fz_try(ctx) {
        data = fz_new_buffer_from_copied_data(ctx, page.jpeg.data(), page.jpeg.size());
        image = fz_new_image_from_buffer(ctx, data);
        fz_compressed_buffer* encoded = fz_compressed_image_buffer(ctx, image);
        if (!encoded || encoded->params.type != FZ_IMAGE_JPEG)
            fz_throw(ctx, FZ_ERROR_GENERIC, "page picture is not a JPEG");
        resources = pdf_new_dict(ctx, doc, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
        pdf_dict_puts_drop(ctx, xobjects, "Im0", pdf_add_image(ctx, doc, image));
        contents = fz_new_buffer(ctx, 96);
        // PDF user space has its origin at the bottom left.
        const double bottom = at.page_height - at.top - at.height;
        fz_append_printf(ctx, contents, "q\n%g 0 0 %g %g %g cm\n/Im0 Do\nQ\n", at.width, at.height, at.left, bottom);
        page_obj = pdf_add_page(
            ctx, doc, fz_make_rect(0, 0, static_cast<float>(at.page_width), static_cast<float>(at.page_height)), 0,
            resources, contents);
        pdf_insert_page(ctx, doc, -1, page_obj);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, page_obj);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, resources);
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, data);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

// MuPDF's output on a descriptor the caller owns: writes, seeks and tells go
// to it directly, so the file written is the one the caller opened.
void fd_write(fz_context* ctx, void* state, const void* data, size_t n) {
    const int fd = *static_cast<int*>(state);
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fz_throw(ctx, FZ_ERROR_GENERIC, "파일에 쓸 수 없습니다 (%s)", std::strerror(w < 0 ? errno : EIO));
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void fd_seek(fz_context* ctx, void* state, int64_t offset, int whence) {
    if (::lseek(*static_cast<int*>(state), offset, whence) < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "파일 위치를 옮길 수 없습니다 (%s)", std::strerror(errno));
}

int64_t fd_tell(fz_context* ctx, void* state) {
    const off_t at = ::lseek(*static_cast<int*>(state), 0, SEEK_CUR);
    if (at < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "파일 위치를 읽을 수 없습니다 (%s)", std::strerror(errno));
    return at;
}

// Writes the document of `pages` to `path`, or, when `fd` is not negative, to that descriptor.
void write_document(const std::string& path, int fd, const std::vector<const EncodedPage*>& pages) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) throw PdfWriteError("MuPDF를 준비할 수 없습니다");
    pdf_document* doc = nullptr;
    fz_output* out = nullptr;
    std::string failure;
    fz_var(doc);
    fz_var(out);
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        for (const EncodedPage* page : pages) add_page(ctx, doc, *page);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_compress = 1;
        if (fd < 0) {
            pdf_save_document(ctx, doc, path.c_str(), &opts);
        } else {
            out = fz_new_output(ctx, 8192, &fd, fd_write, nullptr, nullptr);
            out->seek = fd_seek;
            out->tell = fd_tell;
            pdf_write_document(ctx, doc, out, &opts);
            fz_close_output(ctx, out);
        }
    }
    fz_always(ctx) {
        fz_drop_output(ctx, out);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) { failure = fz_caught_message(ctx); }
    fz_drop_context(ctx);
    if (!failure.empty()) throw PdfWriteError(failure);
}

}  // namespace

void write_pdf(const std::string& path, const std::vector<const EncodedPage*>& pages) {
    write_document(path, -1, pages);
}

void write_pdf(int fd, const std::vector<const EncodedPage*>& pages) {
    if (fd < 0) throw PdfWriteError("PDF를 쓸 파일이 열려 있지 않습니다");
    write_document({}, fd, pages);
}

}  // namespace tovi::cleanup

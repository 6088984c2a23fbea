#include "engine/workers/a4_normaliser.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/log/process_log.h"

namespace tovi::a4 {
namespace {

// A unique empty file "<tmp>/tovi_a4_XXXXXX_.pdf", closed at once; "" when
// none can be made.
std::string make_temp_pdf() {
    std::error_code ec;
    const auto dir = std::filesystem::temp_directory_path(ec);
    if (ec) return "";
    std::string name = (dir / "tovi_a4_XXXXXX_.pdf").string();
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) return "";
    ::close(fd);
    return name;
}

int normal_rotation(int r) {
    r %= 360;
    if (r < 0) r += 360;
    return r / 90 * 90;
}

fz_rect displayed_rect(fz_context* ctx, pdf_obj* page) {
    fz_rect box;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, page, &box, &ctm);
    return fz_transform_rect(box, ctm);
}

// The page's content streams, decoded and joined, as one buffer.
fz_buffer* page_content(fz_context* ctx, pdf_obj* page) {
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    fz_buffer* out = fz_new_buffer(ctx, 1024);
    fz_try(ctx) {
        if (pdf_is_array(ctx, contents)) {
            const int n = pdf_array_len(ctx, contents);
            for (int i = 0; i < n; ++i) {
                pdf_obj* part = pdf_array_get(ctx, contents, i);
                if (!pdf_is_stream(ctx, part)) continue;
                fz_buffer* data = pdf_load_stream(ctx, part);
                fz_append_buffer(ctx, out, data);
                fz_drop_buffer(ctx, data);
                fz_append_byte(ctx, out, '\n');
            }
        } else if (pdf_is_stream(ctx, contents)) {
            fz_buffer* data = pdf_load_stream(ctx, contents);
            fz_append_buffer(ctx, out, data);
            fz_drop_buffer(ctx, data);
        }
    }
    fz_catch(ctx) {
        fz_drop_buffer(ctx, out);
        fz_rethrow(ctx);
    }
    return out;
}

// Appends to `dst` an A4 page showing page `number` of `src` inside its
// placement rectangle: the source page becomes a form object (its content
// and resources copied through `map`), drawn with a matrix that maps its box
// onto the rectangle.
void redraw_page(fz_context* ctx, pdf_document* src, pdf_document* dst, pdf_graft_map* map, int number) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, src, number);
    const int rotation = normal_rotation(pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate))));
    pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), 0);
    fz_rect box;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, page, &box, &ctm);
    const double orig_w = box.x1 - box.x0;
    const double orig_h = box.y1 - box.y0;
    if (!(orig_w > 0) || !(orig_h > 0)) fz_throw(ctx, FZ_ERROR_GENERIC, "page %d has an empty box", number + 1);
    const Placement p = place(orig_w, orig_h, rotation);

    // The rectangle in PDF space of the new page (origin bottom left).
    const float s = static_cast<float>(p.scale);
    const float e = static_cast<float>(p.offset_x - p.scale * box.x0);
    const float f = static_cast<float>(p.target_h - p.offset_y - p.scaled_h - p.scale * box.y0);

    pdf_obj* res = nullptr;
    pdf_obj* xobj = nullptr;
    pdf_obj* page_res = nullptr;
    pdf_obj* new_page = nullptr;
    fz_buffer* content = nullptr;
    fz_buffer* sheet = nullptr;
    fz_var(res);
    fz_var(xobj);
    fz_var(page_res);
    fz_var(new_page);
    fz_var(content);
    fz_var(sheet);
    fz_try(ctx) {
        pdf_obj* src_res = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        res = src_res ? pdf_graft_mapped_object(ctx, map, src_res) : pdf_new_dict(ctx, dst, 0);
        content = page_content(ctx, page);
        xobj = pdf_new_xobject(ctx, dst, box, fz_identity, res, content);

        page_res = pdf_new_dict(ctx, dst, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, page_res, PDF_NAME(XObject), 1);
        pdf_dict_puts(ctx, xobjects, "Fm0", xobj);

        sheet = fz_new_buffer(ctx, 64);
        fz_append_printf(ctx, sheet, "q %g 0 0 %g %g %g cm /Fm0 Do Q\n", s, s, e, f);
        const fz_rect mediabox = fz_make_rect(0, 0, static_cast<float>(p.target_w), static_cast<float>(p.target_h));
        new_page = pdf_add_page(ctx, dst, mediabox, rotation, page_res, sheet);
        pdf_insert_page(ctx, dst, -1, new_page);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, new_page);
        pdf_drop_obj(ctx, page_res);
        pdf_drop_obj(ctx, xobj);
        pdf_drop_obj(ctx, res);
        fz_drop_buffer(ctx, content);
        fz_drop_buffer(ctx, sheet);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

struct ContextDeleter {
    void operator()(fz_context* ctx) const { fz_drop_context(ctx); }
};

}  // namespace

bool is_oversize(double w, double h) { return w > B4_W * OVERSIZE || h > B4_H * OVERSIZE; }

Placement place(double orig_w, double orig_h, int rotation) {
    Placement p;
    const bool sideways = rotation == 90 || rotation == 270;
    p.target_w = sideways ? A4_H : A4_W;
    p.target_h = sideways ? A4_W : A4_H;
    const double scale_w = p.target_w / orig_w;
    const double scale_h = p.target_h / orig_h;
    p.scale = scale_h < scale_w ? scale_h : scale_w;
    p.scaled_w = orig_w * p.scale;
    p.scaled_h = orig_h * p.scale;
    p.offset_x = (p.target_w - p.scaled_w) / 2;
    p.offset_y = (p.target_h - p.scaled_h) / 2;
    return p;
}

std::string scale_pdf_to_a4_if_needed(const std::string& src_path) {
    std::unique_ptr<fz_context, ContextDeleter> holder(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT));
    if (!holder) {
        log::warning("PDF A4 축소 처리 실패(" + src_path + "): MuPDF를 시작할 수 없습니다");
        return src_path;
    }
    fz_context* ctx = holder.get();
    pdf_document* doc = nullptr;
    pdf_document* new_doc = nullptr;
    pdf_graft_map* map = nullptr;
    std::string out_path;
    std::string failure;
    bool failed = false;
    bool redrawn = false;
    fz_var(doc);
    fz_var(new_doc);
    fz_var(map);
    fz_var(redrawn);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, src_path.c_str());
        const int pages = pdf_count_pages(ctx, doc);
        bool needs_scale = false;
        for (int i = 0; i < pages && !needs_scale; ++i) {
            const fz_rect r = displayed_rect(ctx, pdf_lookup_page_obj(ctx, doc, i));
            needs_scale = is_oversize(r.x1 - r.x0, r.y1 - r.y0);
        }
        if (needs_scale) {
            new_doc = pdf_create_document(ctx);
            map = pdf_new_graft_map(ctx, new_doc);
            for (int i = 0; i < pages; ++i) redraw_page(ctx, doc, new_doc, map, i);
            out_path = make_temp_pdf();
            if (out_path.empty()) fz_throw(ctx, FZ_ERROR_GENERIC, "임시 파일을 만들 수 없습니다");
            pdf_write_options opts = pdf_default_write_options;
            pdf_save_document(ctx, new_doc, out_path.c_str(), &opts);
            redrawn = true;
        }
    }
    fz_always(ctx) {
        pdf_drop_graft_map(ctx, map);
        pdf_drop_document(ctx, new_doc);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        failed = true;
        failure = fz_caught_message(ctx);
    }
    if (redrawn) return out_path;
    if (failed) {
        // A partly written copy is of no use to anyone.
        if (!out_path.empty()) {
            std::error_code ec;
            std::filesystem::remove(out_path, ec);
        }
        log::warning("PDF A4 축소 처리 실패(" + src_path + "): " + failure);
    }
    return src_path;
}

}  // namespace tovi::a4

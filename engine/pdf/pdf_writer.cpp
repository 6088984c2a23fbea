/*
 * Builds a new PDF in memory and writes it out on request. A page is either another PDF's page,
 * wrapped as a form and placed on a sheet, or a JPEG placed on one. Both routes build the page's
 * objects inside one call(), hang the page under the tree root and raise the count only after
 * success. The pages share one MuPDF context, one target document and, per source, one map of
 * copied objects.
 */
#include "engine/pdf/pdf_writer.h"

#include <utility>

#include "engine/pdf/document_impl.h"

namespace tovi::pdf {
namespace {

using detail::call;
using detail::HeldBuffer;
using detail::HeldImage;
using detail::HeldObject;

// The page's content streams, decoded and joined, as one buffer.
fz_buffer* page_content(fz_context* ctx, pdf_obj* page) {
    // Contents may be one stream, an array of streams or absent, which yields an empty buffer. No
    // holder owns the buffer yet, so the catch drops it before passing the error on.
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
                // Separates the parts, or the last token of one could run into the first of the
                // next: "Q" and "q" would read as "Qq".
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

}  // namespace

struct PdfWriter::Impl {
    detail::Context context;
    pdf_document* doc = nullptr;
    pdf_obj* pages = nullptr;  // the page tree's root, owned by `doc`
    pdf_obj* kids = nullptr;
    int count = 0;
    // One map per source document, so that resources shared by its pages are copied once.
    std::vector<std::pair<pdf_document*, pdf_graft_map*>> maps;

    fz_context* ctx() const { return context.get(); }

    ~Impl() {
        for (auto& [source, map] : maps) pdf_drop_graft_map(ctx(), map);
        pdf_drop_document(ctx(), doc);
    }

    pdf_graft_map* map_for(pdf_document* source) {
        for (auto& [s, map] : maps)
            if (s == source) return map;
        pdf_graft_map* map = nullptr;
        call(ctx(), ErrorKind::internal, "PDF 쓰기 준비 실패", [&] { map = pdf_new_graft_map(ctx(), doc); });
        maps.emplace_back(source, map);
        return map;
    }

    // Hangs `page` under the root of the page tree: the tree stays one flat
    // list, so adding the n-th page never walks the n - 1 before it.
    void append(pdf_obj* page) {
        // These calls can raise MuPDF errors, so append() must run inside a call() body. count is
        // still the old value here: with 2 pages in the tree, Count is written as 3.
        pdf_dict_put(ctx(), page, PDF_NAME(Parent), pages);
        pdf_dict_put_int(ctx(), pages, PDF_NAME(Count), count + 1);
        pdf_array_push(ctx(), kids, page);
    }
};

PdfWriter::PdfWriter() : impl_(std::make_unique<Impl>()) {
    fz_context* ctx = impl_->ctx();
    call(ctx, ErrorKind::internal, "PDF 쓰기 준비 실패", [&] {
        impl_->doc = pdf_create_document(ctx);
        impl_->pages = pdf_dict_getp(ctx, pdf_trailer(ctx, impl_->doc), "Root/Pages");
        impl_->kids = pdf_dict_get(ctx, impl_->pages, PDF_NAME(Kids));
        if (!pdf_is_array(ctx, impl_->kids)) fz_throw(ctx, FZ_ERROR_GENERIC, "new document has no page list");
    });
}

PdfWriter::PdfWriter(PdfWriter&&) noexcept = default;
PdfWriter& PdfWriter::operator=(PdfWriter&&) noexcept = default;
PdfWriter::~PdfWriter() = default;

int PdfWriter::page_count() const { return impl_->count; }

void PdfWriter::add_redrawn_page(const Document& source, int index, const Redrawn& where) {
    const Document::Impl& src = source.impl();
    src.check_index(index);
    const std::string what = src.page_name(index) + " 다시 그리기 실패 (" + src.path + ")";
    if (!src.pdf) throw PdfError(ErrorKind::outside_input, what + ": PDF가 아닙니다");
    fz_context* ctx = impl_->ctx();
    pdf_document* dst = impl_->doc;
    pdf_graft_map* map = impl_->map_for(src.pdf);
    HeldObject source_page(ctx), res(ctx), xobj(ctx), page_res(ctx), new_page(ctx);
    HeldBuffer content(ctx), sheet(ctx);
    call(ctx, ErrorKind::outside_input, what, [&] {
        // Reads the source through the writer's context, because an error must jump to the call()
        // running on that context; the source and the writer must therefore be used on the same
        // thread.
        source_page.slot() = src.keep_page_object(ctx, index);
        pdf_obj* page = source_page.get();
        fz_rect box;
        fz_matrix ctm;
        pdf_page_obj_transform(ctx, page, &box, &ctm);
        if (!(box.x1 - box.x0 > 0) || !(box.y1 - box.y0 > 0)) fz_throw(ctx, FZ_ERROR_GENERIC, "empty page box");

        pdf_obj* src_res = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        res.slot() = src_res ? pdf_graft_mapped_object(ctx, map, src_res) : pdf_new_dict(ctx, dst, 0);
        content.slot() = page_content(ctx, page);
        // The form's box clips the content to the source page, and the identity matrix keeps the
        // source's coordinates.
        xobj.slot() = pdf_new_xobject(ctx, dst, box, fz_identity, res.get(), content.get());
        page_res.slot() = pdf_new_dict(ctx, dst, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, page_res.get(), PDF_NAME(XObject), 1);
        pdf_dict_puts(ctx, xobjects, "Fm0", xobj.get());

        // The form's box goes onto the placed rectangle; PDF space has its origin at the bottom left.
        const auto s = static_cast<float>(where.scale);
        // With scale 0.5, left 20 and x0 10, e is 15, and the box's left edge lands at 10 * 0.5 +
        // 15 = 20. For f, a sheet 842 high, top 21, a box 1600 high and y0 0 give 21, so the
        // page's top edge lies at 821, 21 below the sheet's top.
        const auto e = static_cast<float>(where.left - where.scale * box.x0);
        const auto f =
            static_cast<float>(where.sheet_height - where.top - where.scale * (box.y1 - box.y0) - where.scale * box.y0);
        sheet.slot() = fz_new_buffer(ctx, 64);
        fz_append_printf(ctx, sheet.get(), "q %g 0 0 %g %g %g cm /Fm0 Do Q\n", s, s, e, f);
        const fz_rect mediabox =
            fz_make_rect(0, 0, static_cast<float>(where.sheet_width), static_cast<float>(where.sheet_height));
        // pdf_add_page only creates the object; append() puts it in the tree. The rotation belongs
        // to the new sheet, so a reader turns sheet and content together.
        new_page.slot() = pdf_add_page(ctx, dst, mediabox, where.rotation, page_res.get(), sheet.get());
        impl_->append(new_page.get());
    });
    ++impl_->count;
}

void PdfWriter::add_jpeg_page(const std::vector<unsigned char>& jpeg, PageSize sheet, const Placed& at) {
    fz_context* ctx = impl_->ctx();
    pdf_document* doc = impl_->doc;
    HeldBuffer data(ctx), contents(ctx);
    HeldImage image(ctx);
    HeldObject resources(ctx), page(ctx);
    call(ctx, ErrorKind::outside_input, "PDF 쪽 만들기 실패", [&] {
        data.slot() = fz_new_buffer_from_copied_data(ctx, jpeg.data(), jpeg.size());
        image.slot() = fz_new_image_from_buffer(ctx, data.get());
        fz_compressed_buffer* encoded = fz_compressed_image_buffer(ctx, image.get());
        // pdf_add_image stores JPEG data as it is, so this check also means the picture is not
        // encoded again.
        if (!encoded || encoded->params.type != FZ_IMAGE_JPEG)
            fz_throw(ctx, FZ_ERROR_GENERIC, "page picture is not a JPEG");
        resources.slot() = pdf_new_dict(ctx, doc, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources.get(), PDF_NAME(XObject), 1);
        // The _drop form takes over the reference from pdf_add_image, so no holder is needed.
        pdf_dict_puts_drop(ctx, xobjects, "Im0", pdf_add_image(ctx, doc, image.get()));
        contents.slot() = fz_new_buffer(ctx, 96);
        // PDF user space has its origin at the bottom left.
        const double bottom = sheet.height - at.top - at.height;
        // An image fills a unit square, so width and height serve as the scales. On a sheet 842
        // high, a picture 300 high at top 100 has its bottom at 442.
        fz_append_printf(ctx, contents.get(), "q\n%g 0 0 %g %g %g cm\n/Im0 Do\nQ\n", at.width, at.height, at.left,
                         bottom);
        page.slot() = pdf_add_page(
            ctx, doc, fz_make_rect(0, 0, static_cast<float>(sheet.width), static_cast<float>(sheet.height)), 0,
            resources.get(), contents.get());
        impl_->append(page.get());
    });
    ++impl_->count;
}

void PdfWriter::save(const std::string& path, bool compress) const {
    fz_context* ctx = impl_->ctx();
    // An error of whatever cause is reported as file_system here; of MuPDF's default options only
    // compression is changed.
    call(ctx, ErrorKind::file_system, "PDF 저장 실패 (" + path + ")", [&] {
        pdf_write_options opts = pdf_default_write_options;
        opts.do_compress = compress ? 1 : 0;
        pdf_save_document(ctx, impl_->doc, path.c_str(), &opts);
    });
}

}  // namespace tovi::pdf

/*
 * Checks the page sizes of a PDF and, when one is oversize, builds a temporary copy with all pages
 * redrawn on A4. The decision, the redraw and the save share one guard, so a failure at any point
 * ends in a logged warning and the source path. A caller recognises a copy by comparing the
 * returned path with the one it passed in.
 */
#include "engine/workers/a4_normaliser.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/pdf/pdf_document.h"
#include "engine/pdf/pdf_error.h"
#include "engine/pdf/pdf_writer.h"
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
    // The 5 is the length of the suffix "_.pdf", which mkstemps leaves alone while it fills in the
    // six X's before it; changing the suffix means changing the number.
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) return "";
    ::close(fd);
    return name;
}

bool any_oversize(const pdf::Document& doc) {
    // The test stops at the first oversize page.
    for (int i = 0; i < doc.page_count(); ++i) {
        const pdf::PageSize s = doc.page_size(i);
        if (is_oversize(s.width, s.height)) return true;
    }
    return false;
}

}  // namespace

std::string scale_pdf_to_a4_if_needed(const std::string& src_path) {
    std::string out_path;
    try {
        const pdf::Document doc = pdf::Document::open(src_path);
        if (!any_oversize(doc)) return src_path;
        pdf::PdfWriter copy;
        // Once one page is oversize the small pages are redrawn too, in their original order.
        for (int i = 0; i < doc.page_count(); ++i) {
            const pdf::PageBox box = doc.page_box(i);
            const Placement p = place(box.width, box.height, box.rotation);
            copy.add_redrawn_page(doc, i, {p.target_w, p.target_h, p.scale, p.offset_x, p.offset_y, box.rotation});
        }
        // Made after all pages are redrawn, so a page that fails leaves no file behind and
        // out_path is still empty in the handler.
        out_path = make_temp_pdf();
        if (out_path.empty()) throw pdf::PdfError(ErrorKind::file_system, "임시 파일을 만들 수 없습니다");
        copy.save(out_path, false);
        return out_path;
    } catch (const std::exception& e) {
        // A partly written copy is of no use to anyone.
        if (!out_path.empty()) {
            // The error_code form does not throw, so a failed removal cannot escape the handler.
            std::error_code ec;
            std::filesystem::remove(out_path, ec);
        }
        const auto* failure = dynamic_cast<const pdf::PdfError*>(&e);
        const std::string reason = failure && !failure->reason().empty() ? failure->reason() : e.what();
        log::warning("PDF A4 축소 처리 실패(" + src_path + "): " + reason);
        return src_path;
    }
}

}  // namespace tovi::a4

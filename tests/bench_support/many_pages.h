#pragma once
// Writes a PDF of many pages directly as PDF text, so that making the input
// costs time linear in its pages whatever the PDF library does: one flat page
// tree (every page a kid of the root, the case where a walk from the first
// page per page costs the most), a line of text and a frame on each page.

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovi::bench {

struct SheetSize {
    double width = 595, height = 842;  // points, unrotated
    int rotate = 0;
};

// `pages` pages whose sizes repeat `sizes` in turn.
inline void write_many_pages(const std::string& path, int pages, const std::vector<SheetSize>& sizes) {
    if (pages < 1 || sizes.empty()) throw std::invalid_argument("write_many_pages: no pages");
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    auto begin_object = [&] {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n";
    };
    // 1 catalog, 2 page tree, 3 font; page k (0-based) is object 4 + 2k, its content 5 + 2k.
    begin_object();
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin_object();
    out += "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [";
    for (int k = 0; k < pages; ++k) out += std::to_string(4 + 2 * k) + " 0 R ";
    out += "] >>\nendobj\n";
    begin_object();
    out += "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n";
    char buf[256];
    for (int k = 0; k < pages; ++k) {
        const SheetSize& s = sizes[static_cast<size_t>(k) % sizes.size()];
        begin_object();
        std::snprintf(buf, sizeof buf,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Rotate %d "
                      "/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>\nendobj\n",
                      s.width, s.height, s.rotate, 5 + 2 * k);
        out += buf;
        std::snprintf(buf, sizeof buf, "0.5 w 20 20 %g %g re S BT /F1 12 Tf 40 %g Td (Page %d) Tj ET\n", s.width - 40,
                      s.height - 40, s.height - 60, k + 1);
        const std::string content = buf;
        begin_object();
        out += "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", offset);
        out += buf;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace tovi::bench

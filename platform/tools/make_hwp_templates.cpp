// Writes the sixteen template documents (paper a4/b4, 1 to 4 columns,
// portrait/landscape) into a folder, normally data/양식:
//
//     make_hwp_templates data/양식
//
// Each holds one empty paragraph, the page set-up of its name and the
// styles the typesetter switches between: 0 body text, 1 answer-choice
// lines, and on shortcut 1 the problem style with its outline level.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/hwp/memory/memory_hwp.h"
#include "platform/hwp/templates.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const auto& layout : tovi::hwp::template_layouts()) {
        tovi::hwp::MemoryHwp hwp;
        tovi::hwp::fill_template(hwp.document(), layout);
        const std::string path = (dir / layout.file_name()).string();
        if (!hwp.SaveAs(path, "HWP", "")) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

// libFuzzer target over the typesetter: arbitrary result markup through
// main출력 into our automation layer (a fresh in-memory document for each
// input), in body text or as a table body, and the document saved.
//
// The first input byte picks the kind and the options (수수, 영수, se,
// 미뒤, 개요, lite mode); the rest is the markup as UTF-8, at most 8 KiB.
// Pictures go to a host that refuses every download, so no network is
// used. Failures that reach the caller are the group loop's to log.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/builder/hwpwork.h"
#include "engine/equation/rule_set.h"
#include "engine/services/clients.h"
#include "engine/services/core_state.h"
#include "engine/services/image_host.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/equation_support.h"

namespace {

class NoHost : public tovi::ImageHost {
public:
    void download(const std::string& url, const std::string&) const override {
        throw tovi::DownloadError("no network: " + url);
    }
};

tovi::hwpwork& worker(unsigned pick) {
    static tovi::hwpwork* workers[8] = {};
    tovi::hwpwork*& w = workers[pick % 8];
    if (w == nullptr) {
        tovi::HwpJobOptions o;
        o.수수 = static_cast<int>(pick & 1);
        o.영수 = static_cast<int>((pick >> 1) & 1);
        o.se = static_cast<int>((pick >> 2) & 1);
        o.미뒤 = (pick & 2) != 0;
        o.개요 = (pick & 4) != 0;
        o.rm = "[rm문자+수식글꼴]";
        o.띄 = tovi::test::empty_spacing();
        tovi::Clients clients = tovi::Clients::offline();  // no request leaves the process
        clients.data_folder = TOVI_SOURCE_DIR "/data";     // the shipped rule set
        clients.images = std::make_shared<NoHost>();
        w = new tovi::hwpwork(nullptr, o, clients);
    }
    return *w;
}

}  // namespace

// The engine's coverage counters are so many that libFuzzer's entropic
// scheduler spends most of the run on its own bookkeeping (about 4 inputs a
// second instead of 70); it is off unless the command line asks for it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args(*argv, *argv + *argc);
    static char entropic_off[] = "-entropic=0";
    for (char* a : args) {
        if (std::string_view(a).starts_with("-entropic=")) return 0;
    }
    args.insert(args.begin() + 1, entropic_off);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 8 * 1024) return 0;
    const unsigned pick = data[0];
    tovi::core::set_lite_mode((pick & 0x40) != 0);
    const tovi::Text markup = tovi::u32(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    tovi::hwpwork& w = worker(pick);

    tovi::hwp::MemoryHwp hwp;
    try {
        if (pick & 0x80) {
            w.표만들기(hwp, U"\\begin{tabular}{|c|c|}" + markup + U"\\end{tabular}", 10, w.se, w.수수, w.영수, "2");
        } else {
            w.main출력(hwp, markup, "2", 10, w.se, w.수수, w.영수, U"글", 0);
        }
    } catch (const std::exception&) {
        // A failure ends the group; the document keeps what was typed.
    }
    static const std::string saved = (std::filesystem::temp_directory_path() / "fuzz_typeset.hwp").string();
    (void)hwp.SaveAs(saved, "HWP", "");
    return 0;
}

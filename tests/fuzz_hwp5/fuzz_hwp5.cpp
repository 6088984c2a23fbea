// Feeds arbitrary bytes to the HWP 5.0 reader. An input that starts with the
// compound-file signature is read as a whole file. Any other input replaces
// one stream of a sound document holding one of everything (text, a line
// break, an equation, a merged table, a picture, an endnote, a page break):
// the first byte picks the stream
// (low two bits: DocInfo, the body, FileHeader, the model extras) and
// whether the rest is deflated first (bit 2), so that mutations reach the
// records rather than the container. Every failure must be an HwpError;
// crashes, hangs, sanitizer reports and unbounded memory are faults. A file
// that reads back is written again and must read again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/reader.h"
#include "platform/hwp/hwp5/records.h"
#include "platform/hwp/hwp5/writer.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/hwp_support.h"

namespace {

using namespace tovi::hwp;

std::string base_file() {
    MemoryHwp h;
    tovi::test::type(h, "가 𝑥");
    h.HAction().Run("BreakLine");
    tovi::test::equation(h, "{a} over {b}", 11);
    tovi::test::create_table(h, 2, 2, 20);
    tovi::test::run_all(h, {"TableCellBlock", "TableCellBlockExtend", "TableLowerCell", "TableMergeCell", "Cancel"});
    tovi::test::type(h, "칸");
    tovi::test::run_all(h, {"CloseEx", "InsertEndnote"});
    tovi::test::type(h, "① 답");
    tovi::test::run_all(h, {"CloseEx", "BreakPage"});
    const auto pic = std::filesystem::temp_directory_path() / "fuzz_hwp5_seed.png";
    std::ofstream(pic, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
    h.InsertPicture(pic.string(), true, 1, false, false, 0, 20, 10);
    return hwp5::write_hwp5(h.document());
}

const hwp5::Streams& base() {
    static const hwp5::Streams s = hwp5::read_compound(base_file());
    return s;
}

void read_and_rewrite(std::string_view bytes) {
    hwp5::ReadResult r;
    try {
        r = hwp5::read_hwp5(bytes);
    } catch (const HwpError&) {
        return;
    }
    if (!r.not_kept.empty()) return;
    std::string again;
    try {
        again = hwp5::write_hwp5(r.doc);
    } catch (const HwpError&) {
        return;  // a value the reader accepts but the writer cannot hold
    }
    (void)hwp5::read_hwp5(again);  // what we wrote must read: a throw here is a fault
}

}  // namespace

const char* const kStreams[] = {"DocInfo", "BodyText/Section0", "FileHeader", "ToviModel"};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    if (hwp5::is_compound(in)) {
        read_and_rewrite(in);
        return 0;
    }
    if (in.empty()) return 0;
    const auto pick = static_cast<unsigned char>(in[0]);
    hwp5::Streams s = base();
    std::string rest(in.substr(1));
    if (pick & 4) rest = hwp5::deflate_raw(rest);
    s[kStreams[pick & 3]] = std::move(rest);
    read_and_rewrite(hwp5::write_compound(s));
    return 0;
}

#ifdef TOVI_FUZZ_WRITE_SEEDS
// Writes the seed corpus into a folder:
//   g++ -std=c++20 -DTOVI_FUZZ_WRITE_SEEDS -I. tests/fuzz_hwp5/fuzz_hwp5.cpp <toviplatform and its libraries>
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
    };
    put("whole_file", base_file());
    const hwp5::Streams& s = base();
    for (unsigned k = 0; k < 4; ++k) {
        const std::string& raw = s.at(kStreams[k]);
        const bool packed = k < 2;  // DocInfo and the body are deflated in the file
        const std::string plain = packed ? hwp5::inflate_raw(raw, hwp5::kMaxStream, kStreams[k]) : raw;
        put(std::string("stream_") + std::to_string(k),
            std::string(1, static_cast<char>(k | (packed ? 4 : 0))) + plain);
    }
    return 0;
}
#endif

// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "platform/hwp/hwp5/container.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/hwp/hwp5/records.h"
#include "platform/log/process_log.h"

namespace tovi::hwp::hwp5 {

namespace {

// libgsf's complaints about a damaged file (some without a log domain,
// "Unable to get child[…]") go to the process log; GLib would print them on
// standard error. The file itself is refused by our own error.
void to_process_log(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    tovi::log::info(std::string(domain ? domain : "libgsf") + ": " + (message ? message : ""));
}

// Called before a libgsf object is made, on the writing and the reading path alike. call_once
// makes a second thread wait until the handlers are installed.
void init_gsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                                        G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO);
        // Handlers are process-wide, and the null entry stands for messages without a domain, so
        // those from other code land in the process log too.
        for (const char* domain : {"libgsf", "libgsf:msole", static_cast<const char*>(nullptr)})
            g_log_set_handler(domain, levels, to_process_log, nullptr);
    });
}

struct GObjectUnref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// A storage being written and the path it stands for.
struct OpenDir {
    // Ends in "/" except for the root, whose path is empty. The slash keeps "Body/" from matching
    // a path under "BodyText/".
    std::string path;
    GsfOutfile* dir;
};

}  // namespace

// Keeps a stack of open storages while walking the sorted paths. "BodyText/Section0" opens
// "BodyText/"; a following "DocInfo" lies outside it, so that storage is closed first. Paths with
// a common prefix are neighbours in the map, so no storage has to be reopened.
std::string write_compound(const Streams& streams) {
    init_gsf();
    GPtr<GsfOutput> mem(gsf_output_memory_new());
    GPtr<GsfOutfile> root(gsf_outfile_msole_new(mem.get()));
    if (!root) throw HwpError("복합 파일을 만들 수 없음");
    // Streams come sorted by path, so a storage's children follow it.
    std::vector<OpenDir> dirs{{"", root.get()}};
    // Holds our reference to each child until the root is closed; the pointers in dirs are
    // borrowed from here and from root.
    std::vector<GsfOutput*> owned;
    auto close_to = [&](const std::string& path) {
        while (dirs.size() > 1 && path.compare(0, dirs.back().path.size(), dirs.back().path) != 0) {
            gsf_output_close(GSF_OUTPUT(dirs.back().dir));
            dirs.pop_back();
        }
    };
    bool ok = true;
    for (const auto& [path, data] : streams) {
        close_to(path);
        // Only the part below the innermost open storage is left: with "A/" open, "A/B/c" gives
        // "B/c", which opens "A/B/" and leaves "c" as the stream.
        std::string rest = path.substr(dirs.back().path.size());
        std::size_t slash;
        while ((slash = rest.find('/')) != std::string::npos) {
            const std::string name = rest.substr(0, slash);
            GsfOutput* child = gsf_outfile_new_child(dirs.back().dir, name.c_str(), TRUE);
            owned.push_back(child);
            dirs.push_back({dirs.back().path + name + "/", GSF_OUTFILE(child)});
            rest = rest.substr(slash + 1);
        }
        if (rest.empty()) continue;  // an empty storage
        GsfOutput* out = gsf_outfile_new_child(dirs.back().dir, rest.c_str(), FALSE);
        owned.push_back(out);
        // After one failed write the later ones are skipped, but the loop goes on so that what was
        // opened is still closed and unreferenced before the throw.
        ok = ok && gsf_output_write(out, data.size(), reinterpret_cast<const guint8*>(data.data()));
        gsf_output_close(out);
    }
    while (dirs.size() > 1) {
        gsf_output_close(GSF_OUTPUT(dirs.back().dir));
        dirs.pop_back();
    }
    // Closing the root completes the compound file in mem, so the bytes may be fetched only after
    // this.
    gsf_output_close(GSF_OUTPUT(root.get()));
    for (GsfOutput* o : owned) g_object_unref(o);
    if (!ok) throw HwpError("복합 파일에 쓸 수 없음");
    const auto* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem.get()));
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(gsf_output_size(mem.get())));
}

bool is_compound(std::string_view bytes) {
    // Only the signature is compared; a damaged file can still pass here and fail in
    // read_compound.
    static constexpr unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), sig, 8) == 0;
}

namespace {

void read_storage(GsfInfile* dir, const std::string& prefix, int depth, Streams& out, std::size_t& total) {
    if (depth > kMaxStorageDepth) bad("저장소가 너무 깊음: " + prefix);
    const int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; ++i) {
        // Storages have entries in out as well, so they count towards this limit along with the
        // streams.
        if (out.size() >= kMaxStreams) bad("스트림이 너무 많음");
        const char* raw_name = gsf_infile_name_by_index(dir, i);
        const std::string name = raw_name ? raw_name : "";
        GPtr<GsfInput> child(gsf_infile_child_by_index(dir, i));
        if (!child) bad("스트림을 열 수 없음: " + prefix + name);
        // The type alone does not tell a storage from a stream: libgsf reports -1 children for a
        // stream and 0 for an empty storage.
        if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
            // Indexing inserts the path with empty data, so write_compound can recreate a storage
            // that has no children.
            out[prefix + name + "/"];
            read_storage(GSF_INFILE(child.get()), prefix + name + "/", depth + 1, out, total);
            continue;
        }
        const gsf_off_t size = gsf_input_size(child.get());
        if (size < 0 || static_cast<std::uint64_t>(size) > kMaxStream) bad("스트림이 너무 큼: " + prefix + name);
        const auto len = static_cast<std::size_t>(size);
        // Checked before the buffer is allocated, so a declared size cannot ask for more than the
        // limits. total is shared by the whole recursion.
        if (total + len > kMaxTotal) bad("스트림을 모두 합한 크기가 너무 큼");
        total += len;
        std::string data(len, '\0');
        if (len > 0 && !gsf_input_read(child.get(), len, reinterpret_cast<guint8*>(data.data())))
            bad("스트림을 끝까지 읽을 수 없음: " + prefix + name);
        out[prefix + name] = std::move(data);
    }
}

}  // namespace

Streams read_compound(std::string_view bytes) {
    if (!is_compound(bytes)) bad("복합 파일(HWP 5.0)이 아님");
    init_gsf();
    // FALSE leaves the bytes with the caller, uncopied. They must stay valid while input and root
    // exist, which is only during this call.
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                              static_cast<gsf_off_t>(bytes.size()), FALSE));
    GError* err = nullptr;
    GPtr<GsfInfile> root(gsf_infile_msole_new(input.get(), &err));
    if (!root) {
        // The message is copied because the error is freed before bad() throws.
        const std::string why = err && err->message ? err->message : "알 수 없는 이유";
        if (err) g_error_free(err);
        bad("복합 파일이 손상됨: " + why);
    }
    Streams out;
    std::size_t total = 0;
    read_storage(root.get(), "", 0, out, total);
    return out;
}

}  // namespace tovi::hwp::hwp5

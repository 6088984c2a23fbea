// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "platform/hwp/hwp5/reader.h"

#include <cstdio>
#include <exception>
#include <set>

#include "platform/hwp/hwp5/body_reader.h"
#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/doc_info_reader.h"
#include "platform/hwp/hwp5/records.h"
#include "platform/hwp/hwp5/writer.h"
#include "platform/log/process_log.h"

namespace tovi::hwp::hwp5 {

using namespace tovi::hwp::mem;

namespace {

class Reader {
public:
    // `use_extras`: whether our extras stream, when it matches, is read.
    Reader(Streams& streams, bool use_extras) : s_(streams), use_extras_(use_extras) {}

    // Whether an extras stream without a digest was read, and so may be why
    // reading failed.
    bool used_unchecked_extras() const { return have_extras_ && extras_version_ < 3; }

    ReadResult read() {
        header();
        const auto info = s_.find("DocInfo");
        if (info == s_.end()) bad("DocInfo가 없음");
        info_ = read_doc_info(stream(info->second, "DocInfo"));
        dropped_ = info_.dropped;
        Document& d = out_.doc;
        d.styles.clear();
        for (const HwpStyle& st : info_.styles) {
            const ParaShapeInfo& p = info_.para_shapes[static_cast<std::size_t>(st.para_shape)];
            d.styles.push_back(Style{st.name, p.align, p.outline});
        }
        style_map_.resize(info_.styles.size());
        for (std::size_t i = 0; i < info_.styles.size(); ++i) style_map_[i] = static_cast<int>(i);
        extras();
        shape_pool();
        const auto body = s_.find("BodyText/Section0");
        if (body == s_.end()) bad("본문(BodyText/Section0)이 없음");
        for (const auto& [name, data] : s_)
            if (name.rfind("BodyText/Section", 0) == 0 && name != "BodyText/Section0")
                dropped_.insert("둘째 이후의 구역");
        BodyContext ctx{s_, compressed_, info_, style_map_, pool_from_file_, std::nullopt};
        if (have_extras_) ctx.table_types = table_types_;
        read_body(stream(body->second, "본문"), ctx, out_.doc, dropped_);
        for (const std::string& s : dropped_) out_.not_kept.push_back(s);
        keep_other_streams();
        return std::move(out_);
    }

private:
    std::string stream(const std::string& data, const std::string& what) const {
        return compressed_ ? inflate_raw(data, kMaxStream, what) : data;
    }

    void header() {
        const auto it = s_.find("FileHeader");
        if (it == s_.end()) bad("FileHeader가 없음");
        ByteReader r(it->second, "FileHeader");
        const std::string_view sig = r.bytes(32);
        if (sig.substr(0, kSignature.size()) != kSignature) bad("HWP 문서의 서명이 아님");
        const std::uint32_t version = r.u32();
        if ((version >> 24) != 5) bad("HWP 5.0 문서가 아님 (판 " + std::to_string(version >> 24) + ")");
        const std::uint32_t flags = r.u32();
        if (flags & 2) bad("암호가 걸린 문서");
        if (flags & 4) bad("배포용 문서");
        compressed_ = flags & kCompressedFlag;
    }

    // What the model keeps beyond the format: its own style list and order,
    // the style shortcuts, the table size types.
    // They hold since version 3 a digest of the streams they describe: when
    // another program changed the document but kept the stream, it no
    // longer matches and is passed over.
    void extras() {
        const auto it = s_.find(std::string(kExtrasStream));
        if (it == s_.end() || !use_extras_) return;
        ByteReader r(it->second, std::string(kExtrasStream));
        if (r.bytes(4) != "TOVI") bad(std::string(kExtrasStream) + " 스트림을 알 수 없음");
        const unsigned version = r.u16();
        if (version < 1 || version > 3) bad(std::string(kExtrasStream) + " 스트림의 판을 알 수 없음");
        extras_version_ = version;
        if (version >= 3 && r.bytes(kDigestSize) != streams_digest(s_)) {
            log::warning(std::string(kExtrasStream) + " 스트림이 문서와 맞지 않아 무시함 (다른 프로그램이 고친 문서)");
            return;
        }
        const std::size_t n = r.u16();
        if (n == 0 || n > info_.styles.size()) bad("스타일 목록의 수가 맞지 않음");
        std::vector<Style> styles;
        std::vector<int> map(info_.styles.size(), -1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t id = r.u16();
            if (id >= info_.styles.size() || map[id] != -1) bad("스타일 목록이 맞지 않음");
            map[id] = static_cast<int>(i);
            styles.push_back(out_.doc.styles[id]);
        }
        const std::size_t m = r.u16();
        std::vector<int> shortcuts;
        for (std::size_t i = 0; i < m; ++i) {
            const int s = r.i16();
            if (s < -1 || s >= static_cast<int>(n)) bad("스타일 단축키가 맞지 않음");
            shortcuts.push_back(s);
        }
        const std::uint32_t tables = r.u32();
        if (tables > r.left() / 8) bad("표 종류 목록이 잘림");
        for (std::uint32_t i = 0; i < tables; ++i) {
            const int wt = r.i32(), ht = r.i32();
            table_types_.emplace_back(wt, ht);
        }
        if (version >= 2) {
            pool_size_ = r.u32();
            if (pool_size_ + kDefaultCharShapes > info_.char_shapes.size()) bad("글자 모양 목록의 수가 맞지 않음");
            for (std::size_t i = 0; i < pool_size_; ++i)
                for (int& t : info_.char_shapes[kDefaultCharShapes + i].font_types) t = r.u8();
            if (info_.outline_shape < info_.char_shapes.size())
                for (int& t : info_.char_shapes[info_.outline_shape].font_types) t = r.u8();
        } else {
            pool_size_ = info_.char_shapes.size() - kDefaultCharShapes;
        }
        out_.doc.styles = std::move(styles);
        out_.doc.style_shortcuts = std::move(shortcuts);
        style_map_ = std::move(map);
        have_extras_ = true;
    }

    // Our own files keep the shape pool after the defaults, in its order.
    void shape_pool() {
        out_.doc.outline.format = info_.outline_format;
        if (info_.outline_shape < info_.char_shapes.size()) {
            out_.doc.outline.has_shape = true;
            out_.doc.outline.shape = info_.char_shapes[info_.outline_shape];
        }
        if (!have_extras_ || info_.char_shapes.size() <= static_cast<std::size_t>(kDefaultCharShapes)) return;
        if (pool_size_ > 0xFFFF) bad("글자 모양이 너무 많음");
        out_.doc.shapes.assign(info_.char_shapes.begin() + kDefaultCharShapes,
                               info_.char_shapes.begin() + kDefaultCharShapes + static_cast<long>(pool_size_));
        pool_from_file_ = true;
    }

    // Streams the model does not read go back into the file as they came;
    // those equal to what the writer puts there anyway are not kept.
    void keep_other_streams() {
        std::set<std::string> pictures;
        for (const BinEntry& b : info_.bins)
            if (b.embedded) pictures.insert("BinData/" + bin_stream_name(b.id, b.ext));
        for (auto& [path, data] : s_) {
            if (model_stream(path) || pictures.count(path)) continue;
            KeptStream k;
            if (path.rfind("Scripts/", 0) == 0 && path.back() != '/') {
                // Deflated like the records in a compressed file, or raw as in our earlier ones.
                k.content = true;
                k.bytes = data;
                if (compressed_) try {
                        k.bytes = inflate_raw(data, kMaxStream, path);
                    } catch (const HwpError&) {
                    }
            } else {
                k.bytes = std::move(data);
            }
            const auto standard = standard_stream(path);
            if (standard && *standard == k.bytes) continue;
            out_.doc.kept.streams[path] = std::move(k);
        }
    }

    Streams& s_;
    bool use_extras_ = true;
    ReadResult out_;
    std::set<std::string> dropped_;
    DocInfoRead info_;
    bool compressed_ = false;
    bool have_extras_ = false;
    unsigned extras_version_ = 0;
    bool pool_from_file_ = false;
    std::size_t pool_size_ = 0;
    std::vector<int> style_map_;  // HWP style id -> model style, -1 none
    std::vector<std::pair<int, int>> table_types_;
};

}  // namespace

ReadResult read_hwp5(std::string_view bytes) {
    Streams streams = read_compound(bytes);
    std::exception_ptr failure;
    {
        Reader first(streams, true);
        try {
            return first.read();
        } catch (const HwpError&) {
            if (!first.used_unchecked_extras()) throw;
            failure = std::current_exception();
        }
    }
    // An extras stream from before the digest may be stale: the file read
    // without it is the document.
    try {
        ReadResult r = Reader(streams, false).read();
        log::warning(std::string(kExtrasStream) + " 스트림이 문서와 맞지 않아 무시함");
        return r;
    } catch (const HwpError&) {
        std::rethrow_exception(failure);
    }
}

}  // namespace tovi::hwp::hwp5

/*
 * Carries out the automation calls on a document in memory. Operations first pass a check that
 * rejects foreign threads and use after Quit, then reach one editor built on the document behind
 * doc_. Open reads a file completely before it replaces the content, and Save and SaveAs serialize
 * that content into a partial file that takes the target's place. Save depends on the path that a
 * successful Open or SaveAs left behind. Sets from HParameterSet and CreateSet report item
 * assignments back, so the same check covers them, and controls travel as integer ids that return
 * through the ctrl_ methods.
 */
#include "platform/hwp/memory/memory_object.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/files/new_file.h"
#include "platform/hwp/document_file.h"
#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/reader.h"
#include "platform/hwp/hwp5/records.h"
#include "platform/hwp/hwp5/writer.h"
#include "platform/hwp/memory/clipboard.h"

namespace tovi::hwp::mem {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSavingMark = ".tovi-saving-";

// Saves of earlier releases wrote `target` + kSavingMark + their process id,
// then renamed it; a process killed in between left that file behind. The
// next save of the same document removes those of processes that no longer
// run.
void remove_stale_saves(const fs::path& target) {
    // For report.hwp this looks for names such as report.hwp.tovi-saving-4321, where 4321 is the
    // process that wrote the file.
    const std::string prefix = target.filename().string() + std::string(kSavingMark);
    // A target without a folder part lies in the current folder, and an empty path could not be
    // listed.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Requires something after the prefix, so the conversion below never gets an empty string.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // With nine digits at most, the number fits both long and a 32-bit pid_t; a longer or
        // mixed ending is not one of these files.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        const bool ours = pid == ::getpid();
        // kill with signal 0 only probes. Any answer but ESRCH, including EPERM for another user's
        // process, counts as running and keeps the file. Files with our own id are removed, since
        // saving no longer uses these names.
        if (!ours && (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)) continue;
        std::error_code rm;
        // A directory with a matching name is kept, and a removal that fails is ignored so the
        // remaining entries are still visited.
        if (!it->is_directory(rm)) fs::remove(it->path(), rm);
    }
}

// A document file's bytes. Only a regular file (a link to one is followed)
// of at most kMaxFileSize is read: a FIFO would block and a device or a file
// that keeps growing would read without end, so they are refused before
// anything is read.
std::string read_document_bytes(const std::string& path) {
    // O_NONBLOCK lets the open of a FIFO return without waiting for a writer, so that the type
    // check below can refuse it. O_NOCTTY stops a terminal from becoming the controlling one, and
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw HwpError("문서를 열 수 없음: " + path);
    // Closes the descriptor on every way out, including the throws below.
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close_it{fd};
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the path is replaced in between.
    if (::fstat(fd, &st) != 0) throw HwpError("문서를 열 수 없음: " + path);
    // Always throws, so the code after each use can rely on the condition having passed.
    auto refuse = [&](const std::string& why) {
        throw HwpError("문서를 읽을 수 없음: " + path + ": 문서 형식 오류: " + why);
    };
    if (!S_ISREG(st.st_mode)) refuse(S_ISDIR(st.st_mode) ? "폴더임" : "일반 파일이 아님 (파이프나 장치)");
    // Refuses an oversized file before reading a byte. A file of exactly kMaxFileSize is accepted.
    if (static_cast<std::uint64_t>(st.st_size) > hwp5::kMaxFileSize)
        refuse("파일이 너무 큼 (" + std::to_string(st.st_size) + "바이트)");
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal that interrupts the read is no error; the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw HwpError("문서를 읽을 수 없음: " + path);
        if (n == 0) break;
        // The file can grow after fstat, so the limit is tested again for each block, before it is
        // appended; bytes never exceeds the limit.
        if (bytes.size() + static_cast<std::size_t>(n) > hwp5::kMaxFileSize) refuse("파일이 너무 큼");
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

// A zip archive: the signature HWPX documents begin with.
bool is_zip(std::string_view bytes) {
    // Only recognises the archive, so that Open can name the format in its error; nothing is
    // unpacked.
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

// The HParameterSet members we have, with the kind of set each one is.
const std::map<std::string_view, std::string_view>& known_sets() {
    // The key is the member name a caller asks for and the value is the kind passed to the
    // ParameterSet constructor. HParameterSet rejects names that are absent here.
    static const std::map<std::string_view, std::string_view> sets = {
        {"HEqEdit", "EqEdit"}, {"HCharShape", "CharShape"},           {"HInsertText", "InsertText"},
        {"HStyle", "Style"},   {"HCellBorderFill", "CellBorderFill"}, {"HTableCreation", "TableCreation"},
        {"HGotoE", "GotoE"},   {"HFindReplace", "FindReplace"},       {"HSecDef", "SecDef"},
    };
    return sets;
}

}  // namespace

// ---- helper objects ------------------------------------------------------------

// Item assignments on the object's sets follow the object's thread and quit
// rule.
class MemoryObject::Observer final : public SetObserver {
public:
    explicit Observer(MemoryObject* owner) : owner_(owner) {}
    // Called by the destructor of MemoryObject. A set returned by value may live longer than the
    // object, and its assignments must then no longer reach owner_.
    void detach() { owner_ = nullptr; }
    void on_set_item(const std::string& set_name, std::string_view item, const Value&) override {
        if (!owner_) return;  // the object is gone; the set is a plain set now
        // Testing usable() first keeps ordinary assignments from building the name, which only the
        // error message needs.
        if (!owner_->usable()) owner_->check_usable(set_name + "." + std::string(item));
    }

private:
    MemoryObject* owner_;
};

// Each method runs on the owner's editor under the object's check and returns the editor's answer
// unchanged.
class MemoryObject::ActionsImpl final : public Actions {
public:
    explicit ActionsImpl(MemoryObject& o) : o_(o) {}
    bool Run(std::string_view action) override {
        return o_.call("HAction.Run", [&] { return o_.editor_.run(action); });
    }
    bool GetDefault(std::string_view action, ParameterSet& set) override {
        return o_.call("HAction.GetDefault", [&] { return o_.editor_.get_default(action, set); });
    }
    bool Execute(std::string_view action, ParameterSet& set) override {
        return o_.call("HAction.Execute", [&] { return o_.editor_.execute(action, set); });
    }

private:
    MemoryObject& o_;
};

class MemoryObject::WindowImpl final : public HwpWindow {
public:
    explicit WindowImpl(MemoryObject& o) : o_(o) {}
    bool Visible() const override { return visible_; }
    void SetVisible(bool visible) override {
        o_.call("XHwpWindows.Item(0).Visible", [&] { visible_ = visible; });
    }
    // Hands back the previous mode. The field belongs to the object, so this and
    // MemoryObject::SetMessageBoxMode see each other's changes.
    long SetMessageBoxMode(long mode) override {
        return o_.call("XHwpWindows.Item(0).SetMessageBoxMode", [&] { return std::exchange(o_.msgbox_mode_, mode); });
    }

private:
    MemoryObject& o_;
    bool visible_ = false;  // a new automation object starts hidden
};

// Holds the single window as a member, so references from Item(0) last as long as the object.
class MemoryObject::WindowsImpl final : public HwpWindows {
public:
    explicit WindowsImpl(MemoryObject& o) : o_(o), window_(o) {}
    int Count() const override { return 1; }
    HwpWindow& Item(int index) override {
        // The body only throws, so its return type must be written out; otherwise call() would
        // return void and this would not compile.
        if (index != 0)
            return o_.call("XHwpWindows.Item",
                           [&]() -> HwpWindow& { throw HwpError("없는 창 번호: " + std::to_string(index)); });
        return window_;
    }
    const WindowImpl& window() const { return window_; }

private:
    MemoryObject& o_;
    WindowImpl window_;
};

// ---- the object ---------------------------------------------------------------

MemoryObject::MemoryObject(std::shared_ptr<Document> document)
    : doc_(document ? std::move(document) : std::make_shared<Document>()),
      editor_(*doc_),
      owner_(std::this_thread::get_id()),
      observer_(std::make_shared<Observer>(this)),
      actions_(std::make_unique<ActionsImpl>(*this)),
      windows_(std::make_unique<WindowsImpl>(*this)) {}

// Sets handed out earlier may still refer to the observer, so it is cut off from this object
// before the members go away.
MemoryObject::~MemoryObject() { observer_->detach(); }

void MemoryObject::check_usable(std::string_view name) const {
    // The thread comes first, so a foreign thread is told about the thread even when the object
    // has also quit.
    if (std::this_thread::get_id() != owner_)
        throw HwpError("한글 객체를 만든 스레드가 아닌 곳에서 호출함: " + std::string(name));
    if (quit_) throw HwpError("한글 객체가 이미 종료됨: " + std::string(name));
}

// Runs the body only if the object is usable, and passes its result and its exceptions through
// unchanged. The return type follows the body, so references stay references and void works too.
// The name may be a temporary string such as action + ".Run", because it lives until the call has
// finished.
template <class Body>
auto MemoryObject::call(std::string_view name, Body&& body) -> decltype(body()) {
    if (!usable()) check_usable(name);
    return body();
}

bool MemoryObject::RegisterModule(std::string_view module_type, std::string_view module_data) {
    return call("RegisterModule", [&] {
        // Records the pair and nothing more; a repeated registration is listed again.
        modules_.emplace_back(std::string(module_type), std::string(module_data));
        return true;
    });
}

bool MemoryObject::Open(const std::string& path, std::string_view format, std::string_view /*options*/) {
    return call("Open", [&] {
        if (!format.empty() && format != "HWP") throw HwpError("지원하지 않는 형식: " + std::string(format));
        // The size and file type checks happen in here, before a parser sees the bytes.
        const std::string bytes = read_document_bytes(path);
        // Parsing fills a local document, so a file that fails halfway leaves the open one intact.
        Document loaded;
        std::string not_kept;
        try {
            // Without this test a zip archive would fall through to the JSON reader and fail with
            // an error about the wrong format. It stands inside the try so that its message gains
            // the path like the others.
            if (is_zip(bytes)) throw HwpError("문서 형식 오류: HWPX 문서는 읽지 않음 (HWP 5.0 문서만 읽음)");
            if (hwp5::is_compound(bytes)) {
                hwp5::ReadResult r = hwp5::read_hwp5(bytes);
                loaded = std::move(r.doc);
                // Lists what the reader could not keep, separated by commas; save_refusal() turns
                // a non-empty list into the reason for refusing a save.
                for (const std::string& what : r.not_kept) not_kept += (not_kept.empty() ? "" : ", ") + what;
            } else {
                loaded = read_document(bytes);  // the layer's earlier JSON form
            }
        } catch (const HwpError& e) {
            throw HwpError("문서를 읽을 수 없음: " + path + ": " + e.what());
        }
        *doc_ = std::move(loaded);
        // The Document object itself stays and only its content was replaced, which keeps the
        // editor's document and shared pointers valid. The old list must go as well, or it would
        // block saving the new document.
        not_kept_ = std::move(not_kept);
        // Has to come after the new content is in place, since the editor was working on the old
        // one.
        editor_.reset();
        // Set only once everything has succeeded, so after a failed Open a Save still goes to the
        // previous file.
        path_ = path;
        return true;
    });
}

long MemoryObject::SetMessageBoxMode(long mode) {
    return call("SetMessageBoxMode", [&] { return std::exchange(msgbox_mode_, mode); });
}

HwpWindows& MemoryObject::XHwpWindows() {
    check_usable("XHwpWindows");
    return *windows_;
}

bool MemoryObject::window_visible() const { return windows_->window().Visible(); }

// An empty result means the document may be saved. The message leaves out the path, which
// write_file adds.
std::string MemoryObject::save_refusal() const {
    return not_kept_.empty() ? "" : "이 문서는 읽기만 할 수 있음(저장하면 잃는 내용: " + not_kept_ + ")";
}

// Returns false when the file cannot be written, but throws when saving would lose content. Both
// the refusal and the serialization come before any change on disk.
bool MemoryObject::write_file(const std::string& path) {
    const fs::path target(path);
    std::error_code ec;
    const bool existed = fs::exists(target, ec);
    // Read before the replacement, because afterwards the old file's time is gone.
    const auto before = existed ? fs::last_write_time(target, ec) : fs::file_time_type{};
    if (const std::string refusal = save_refusal(); !refusal.empty()) throw HwpError(refusal + ": " + path);
    const std::string text = hwp5::write_hwp5(*doc_);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    remove_stale_saves(target);
    // The call above handles names with the older mark; this one takes the folder, because partial
    // files are not named after the target.
    platform::files::remove_stale_partials(folder);
    try {
        // Written beside the target under a name of its own, never through a
        // link, and put in place in one step: a failed save leaves the old
        // file as it was.
        platform::files::PartialFile tmp(folder);
        tmp.write(text);
        tmp.replace(target);
    } catch (const platform::files::FileError&) {
        // Only file errors turn into false. The refusal and errors from write_hwp5 arise before
        // the try and reach the caller as exceptions.
        return false;
    }
    // Coarse file-system clocks can give a quick second save the old time;
    // whoever checks the time must see that the file was written.
    if (existed) {
        const auto after = fs::last_write_time(target, ec);
        // With an old time of 10.000 s and a new one of 10.000 s or earlier, the file gets 10.001
        // s. The result of setting it is not checked, because the document is already saved.
        if (!ec && after <= before) fs::last_write_time(target, before + std::chrono::milliseconds(1), ec);
    }
    return true;
}

bool MemoryObject::SaveAs(const std::string& path, std::string_view format, std::string_view /*options*/) {
    return call("SaveAs", [&] {
        if (!format.empty() && format != "HWP") throw HwpError("지원하지 않는 형식: " + std::string(format));
        // Short-circuits on an empty path, so write_file never sees one. On false, path_ keeps
        // pointing to the last file opened or saved.
        if (path.empty() || !write_file(path)) return false;
        path_ = path;
        return true;
    });
}

bool MemoryObject::Save(std::string_view /*arg: not a target*/) {
    return call("Save", [&] {
        // A document that was never opened from or saved to a file has no target, so SaveAs has to
        // come first.
        if (path_.empty()) throw HwpError("문서에 저장할 경로가 없음");
        if (!write_file(path_)) throw HwpError("문서를 저장할 수 없음: " + path_);
        return true;
    });
}

void MemoryObject::Quit() {
    // The check runs before the flag is set, so a second Quit throws.
    call("Quit", [&] { quit_ = true; });
}

Actions& MemoryObject::HAction() {
    if (!usable()) check_usable("HAction");
    return *actions_;
}

bool MemoryObject::Run(std::string_view action) {
    return call("Run", [&] { return editor_.run(action); });
}

ParameterSet& MemoryObject::HParameterSet(std::string_view name) {
    if (!usable()) check_usable("HParameterSet");
    // A plain search is enough: only names from known_sets() get in, each once, so there are at
    // most nine. A repeated request returns the same set with its earlier values.
    for (auto& [set_name, set] : sets_)
        if (set_name == name) return set;
    auto known = known_sets().find(name);
    if (known == known_sets().end())
        return call("HParameterSet", [&]() -> ParameterSet& {
            throw MissingMemberError("HParameterSet에 없는 이름: " + std::string(name));
        });
    // The returned reference must survive later additions, so sets_ needs a container whose
    // emplace_back does not move existing elements, as with std::deque or std::list.
    ParameterSet& set = sets_.emplace_back(std::string(name), ParameterSet(std::string(known->second))).second;
    set.watch(observer_, std::string(name));
    return set;
}

Action MemoryObject::create_action(std::string_view name) {
    return call("CreateAction", [&] { return Action(*this, std::string(name)); });
}

ParameterSet MemoryObject::action_create_set(const std::string& action) {
    return call(action + ".CreateSet", [&] {
        ParameterSet set = editor_.create_set(action);
        // The set goes to the caller but still reports its assignments under the action's name, so
        // they fail after Quit or from another thread.
        set.watch(observer_, action);
        return set;
    });
}

bool MemoryObject::action_get_default(const std::string& action, ParameterSet& set) {
    return call(action + ".GetDefault", [&] { return editor_.get_default(action, set); });
}

bool MemoryObject::action_execute(const std::string& action, ParameterSet& set) {
    return call(action + ".Execute", [&] { return editor_.execute(action, set); });
}

bool MemoryObject::action_run(const std::string& action) {
    return call(action + ".Run", [&] { return editor_.run(action); });
}

Pos MemoryObject::GetPos() {
    return call("GetPos", [&] { return editor_.get_pos(); });
}

bool MemoryObject::MovePos(int code, int para, int pos) {
    return call("MovePos", [&] { return editor_.move_pos(code, para, pos); });
}

bool MemoryObject::SetPos(int list, int para, int pos) {
    return call("SetPos", [&] { return editor_.set_pos(list, para, pos); });
}

KeyIndicatorInfo MemoryObject::KeyIndicator() {
    return call("KeyIndicator", [&] { return editor_.key_indicator(); });
}

bool MemoryObject::InsertPicture(const std::string& path, bool embedded, int /*size_option*/, bool /*reverse*/,
                                 bool /*watermark*/, int /*effect*/, double width_mm, double height_mm) {
    return call("InsertPicture", [&] {
        std::ifstream in(fs::path(path), std::ios::binary);
        // Tested for linked pictures too, so a missing file is an error even when its bytes are
        // not needed.
        if (!in) throw HwpError("그림 파일을 읽을 수 없음: " + path);
        Picture pic;
        pic.file_name = fs::path(path).filename().string();
        pic.embedded = embedded;
        // Without embedding, the picture carries just the file name, stripped of its folder, and
        // leaves bytes empty.
        if (embedded) {
            std::stringstream buf;
            buf << in.rdbuf();
            pic.bytes = buf.str();
        }
        pic.width_mm = width_mm;
        pic.height_mm = height_mm;
        editor_.insert_picture(std::move(pic));
        return true;
    });
}

long MemoryObject::PointToHwpUnit(double points) {
    // lround gives the nearest whole unit, with halves going away from zero.
    return call("PointToHwpUnit", [&] { return std::lround(points * kPointUnit); });
}

long MemoryObject::MiliToHwpUnit(double mm) {
    // Goes through inches: 25.4 mm is 7200 units, so 1 mm is 283.46 units and gives 283.
    return call("MiliToHwpUnit", [&] { return std::lround(mm * 7200.0 / 25.4); });
}

int MemoryObject::HwpLineType(std::string_view name) {
    static const std::map<std::string_view, int> types = {
        {"None", 0},     {"Solid", 1},  {"Dash", 2},       {"Dot", 3},       {"DashDot", 4},    {"DashDotDot", 5},
        {"LongDash", 6}, {"Circle", 7}, {"DoubleSlim", 8}, {"SlimThick", 9}, {"ThickSlim", 10}, {"SlimThickSlim", 11},
    };
    return call("HwpLineType", [&] {
        auto it = types.find(name);
        // The match is exact and case-sensitive; throwing keeps an unknown name apart from None,
        // whose value is 0.
        if (it == types.end()) throw HwpError("알 수 없는 선 종류: " + std::string(name));
        return it->second;
    });
}

long MemoryObject::RGBColor(int red, int green, int blue) {
    return call("RGBColor", [&] {
        // A component beyond one byte would spill into the next: green 256 would equal blue 1,
        // both 65536.
        for (int c : {red, green, blue})
            if (c < 0 || c > 255) throw HwpError("색 성분이 0~255 밖: " + std::to_string(c));
        // Red sits in the lowest byte and blue in the highest of the three, so (255, 128, 0) gives
        // 255 + 32768 = 33023.
        return static_cast<long>(red) + static_cast<long>(green) * 256 + static_cast<long>(blue) * 65536;
    });
}

namespace {
// The position in the list is the returned number, so the order of the names at each call matters:
// Rep is 0, TTF 1 and HFT 2. Inserting a name in the middle would renumber those after it.
int named_value(std::string_view what, std::string_view name, std::initializer_list<std::string_view> names) {
    int i = 0;
    for (std::string_view n : names) {
        if (n == name) return i;
        ++i;
    }
    throw HwpError("알 수 없는 " + std::string(what) + ": " + std::string(name));
}
}  // namespace

int MemoryObject::FontType(std::string_view name) {
    return call("FontType", [&] { return named_value("글꼴 종류", name, {"Rep", "TTF", "HFT"}); });
}

int MemoryObject::CharShadowType(std::string_view name) {
    return call("CharShadowType", [&] { return named_value("그림자 종류", name, {"None", "Drop", "Continuous"}); });
}

int MemoryObject::FindDir(std::string_view name) {
    return call("FindDir", [&] { return named_value("찾을 방향", name, {"Forward", "Backward", "AllDoc"}); });
}

Ctrl MemoryObject::HeadCtrl() {
    return call("HeadCtrl", [&] {
        const int id = editor_.head_ctrl();
        // A negative id stands for no control and becomes an empty Ctrl; 0 is a valid id.
        return id < 0 ? Ctrl() : Ctrl(*this, id);
    });
}

bool MemoryObject::SetPosBySet(const ParameterSet& pos) {
    return call("SetPosBySet", [&] { return editor_.set_pos_by_set(pos); });
}

bool MemoryObject::FindCtrl() {
    return call("FindCtrl", [&] { return editor_.find_ctrl(); });
}

std::string MemoryObject::ClipboardText() {
    // The text is taken from the TransferBuffer, not from this object's editor or document.
    return call("ClipboardText", [&] { return TransferBuffer::process().text(); });
}

// Continues the walk that HeadCtrl starts; the empty Ctrl returned for a negative id marks its
// end.
Ctrl MemoryObject::ctrl_next(int id) {
    return call("Ctrl.Next", [&] {
        const int next = editor_.next_ctrl(id);
        return next < 0 ? Ctrl() : Ctrl(*this, next);
    });
}

std::string MemoryObject::ctrl_id(int id) {
    return call("Ctrl.CtrlID", [&] { return editor_.ctrl_id(id); });
}

ParameterSet MemoryObject::ctrl_properties(int id) {
    // No observer is attached here, unlike in action_create_set, so assignments to this set are
    // not checked against the object's thread or Quit.
    return call("Ctrl.Properties", [&] { return editor_.ctrl_properties(id); });
}

void MemoryObject::ctrl_set_properties(int id, const ParameterSet& set) {
    call("Ctrl.SetProperties", [&] { editor_.set_ctrl_properties(id, set); });
}

ParameterSet MemoryObject::ctrl_anchor_pos(int id, int type) {
    return call("Ctrl.GetAnchorPos", [&] {
        // The type is tested before the id is used, so a wrong type is reported whatever the
        // control.
        if (type != 0) throw HwpError("GetAnchorPos의 종류는 0만 있음: " + std::to_string(type));
        return editor_.anchor_pos(id);
    });
}

}  // namespace tovi::hwp::mem

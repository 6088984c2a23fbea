/*
 * Acts as the automation object in memory and lets a probe watch and disturb it. Operations on the
 * editor, files and settings pass through call(), which checks the thread and the quit flag, asks
 * the probe for a fault, runs the body and journals the outcome. The editor is built on the
 * document behind doc_, so Open fills that same document and then resets the editor. Parameter
 * sets carry an observer that sends item assignments into the same path. Save needs a path left by
 * an earlier Open or SaveAs, and after Quit the checked calls throw.
 */
#include "platform/hwp/memory/memory_hwp.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/hwp/document_file.h"
#include "platform/hwp/hwp5_reader.h"
#include "platform/hwp/hwp5_records.h"
#include "platform/hwp/hwp5_writer.h"

namespace tovi::hwp {

namespace fs = std::filesystem;

namespace {

// Quotes text for the journal by JSON rules, so a quote, backslash or line break inside it is
// escaped and the entry stays on one line. The text must be valid UTF-8, because dump() throws on
// anything else.
std::string q(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

// write_file builds the temporary name with this mark and remove_stale_saves searches for it, so
// both must use the same text.
constexpr std::string_view kSavingMark = ".tovi-saving-";

// A save writes `target` + kSavingMark + its process id, then renames it. A
// process killed in between leaves that file behind; the next save of the
// same document removes those of processes that no longer run.
void remove_stale_saves(const fs::path& target) {
    // For a target named report.hwp the prefix is report.hwp.tovi-saving-, and a file
    // report.hwp.tovi-saving-4321 belongs to process 4321.
    const std::string prefix = target.filename().string() + std::string(kSavingMark);
    // A bare file name has an empty parent path, which cannot be listed, so the current folder is
    // named explicitly.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    // The error_code forms end the loop on a folder that cannot be read instead of throwing, since
    // a failed cleanup must not stop the save.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The size test demands at least one character after the prefix, so digits is never empty
        // when stol gets it.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // Nine digits give at most 999999999, which fits a 32-bit process id and cannot make stol
        // throw. Names with anything but digits after the mark are left alone.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        const bool ours = pid == ::getpid();
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH means it
        // is gone; EPERM means it runs under another user, so its file stays. Id 0 would address
        // our own process group and is skipped. Files with our own id go too, which is why
        // write_file calls this before it creates its own.
        if (!ours && (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)) continue;
        std::error_code rm;
        // Removal errors go into rm, not ec, so one file that cannot be removed does not end the
        // loop.
        if (!it->is_directory(rm)) fs::remove(it->path(), rm);
    }
}

std::string show(bool b) { return b ? "true" : "false"; }
std::string show(long v) { return std::to_string(v); }
std::string show(int v) { return std::to_string(v); }
// A size above 1 means a number already follows the opening bracket, so commas appear only between
// numbers: list 0, para 3, pos 12 gives (0, 3, 12).
std::string show(const Pos& p) {
    std::string out = "(";
    for (int v : {p.list, p.para, p.pos}) {
        if (out.size() > 1) out += ", ";
        out += std::to_string(v);
    }
    return out + ')';
}
// The control name is quoted, so a comma or bracket inside it cannot be taken for another field.
std::string show(const KeyIndicatorInfo& k) {
    return "(" + show(k.ok) + ", " + show(k.sec_count) + ", " + show(k.sec_no) + ", " + show(k.page) + ", " +
           show(k.column) + ", " + show(k.line) + ", " + show(k.pos) + ", " + show(k.overwrite) + ", " +
           q(k.ctrl_name) + ")";
}
std::string show(const Action& a) { return "Action(" + q(a.ActID()) + ")"; }
std::string show(const ParameterSet& s) { return s.SetID() + s.to_string(); }

// The HParameterSet members we have, with the kind of set each one is.
const std::map<std::string_view, std::string_view>& known_sets() {
    // Keys and values are views of string literals, which live as long as the program, so the map
    // can hold them without copies.
    static const std::map<std::string_view, std::string_view> sets = {
        {"HEqEdit", "EqEdit"}, {"HCharShape", "CharShape"},           {"HInsertText", "InsertText"},
        {"HStyle", "Style"},   {"HCellBorderFill", "CellBorderFill"}, {"HTableCreation", "TableCreation"},
        {"HGotoE", "GotoE"},   {"HFindReplace", "FindReplace"},       {"HSecDef", "SecDef"},
    };
    return sets;
}

}  // namespace

// ---- helpers objects ------------------------------------------------------------

class MemoryHwp::Observer final : public SetObserver {
public:
    explicit Observer(MemoryHwp* owner) : owner_(owner) {}
    // Called from the destructor of MemoryHwp. Sets from action_create_set belong to the caller
    // and can outlive the object; without this their next assignment would follow a dangling
    // owner_.
    void detach() { owner_ = nullptr; }
    void on_set_item(const std::string& set_name, std::string_view item, const Value& value) override {
        if (!owner_) return;  // the object is gone; the set is a plain set now
        // Every equation and text goes through here: without journal and
        // faults only the checks are needed, not the texts.
        if (!owner_->probe_.journal && !owner_->probe_.faults) {
            // The full name is put together only when check_usable is going to throw, so the
            // normal path builds no string.
            if (!owner_->usable()) owner_->check_usable(set_name + "." + std::string(item));
            return;
        }
        const std::string name = set_name + "." + std::string(item);
        // The fault lookup gets the plain characters of a text value, while the journal line below
        // uses the to_string() form.
        const std::string arg = value.kind() == Value::Kind::text ? value.as_text() : value.to_string();
        // The body is empty because this method does not store the value. The call is made for the
        // check, the fault and the journal entry, and the first two can throw from here.
        owner_->call(
            name, arg, [&] { return name + " = " + value.to_string(); }, [] {});
    }

private:
    MemoryHwp* owner_;
};

// Works on the owner's editor directly rather than through MemoryHwp::Run, so one action makes one
// journal entry, under its HAction name.
class MemoryHwp::ActionsImpl final : public Actions {
public:
    explicit ActionsImpl(MemoryHwp& o) : o_(o) {}
    bool Run(std::string_view action) override {
        return o_.call(
            "HAction.Run", action, [&] { return "HAction.Run(" + q(action) + ")"; },
            [&] { return o_.editor_.run(action); });
    }
    bool GetDefault(std::string_view action, ParameterSet& set) override {
        return o_.call(
            "HAction.GetDefault", action,
            [&] { return "HAction.GetDefault(" + q(action) + ", " + o_.set_label(set) + ")"; },
            [&] { return o_.editor_.get_default(action, set); });
    }
    // The journal text is built after the body has run, so on success the entry shows the set as
    // the editor left it, not as it was passed in.
    bool Execute(std::string_view action, ParameterSet& set) override {
        return o_.call(
            "HAction.Execute", action,
            [&] { return "HAction.Execute(" + q(action) + ", " + o_.set_label(set) + set.to_string(true) + ")"; },
            [&] { return o_.editor_.execute(action, set); });
    }

private:
    MemoryHwp& o_;
};

// visible_ changes only inside the body given to call(), so a fault that replaces the call, or a
// rejected call, leaves the window as it was.
class MemoryHwp::WindowImpl final : public HwpWindow {
public:
    explicit WindowImpl(MemoryHwp& o) : o_(o) {}
    bool Visible() const override { return visible_; }
    void SetVisible(bool visible) override {
        o_.call(
            "XHwpWindows.Item(0).Visible", show(visible),
            [&] { return "XHwpWindows.Item(0).Visible = " + show(visible); }, [&] { visible_ = visible; });
    }
    // Returns the mode that was in force before. It shares msgbox_mode_ with
    // MemoryHwp::SetMessageBoxMode: after 1 is set there, setting 2 here returns 1.
    long SetMessageBoxMode(long mode) override {
        return o_.call(
            "XHwpWindows.Item(0).SetMessageBoxMode", std::to_string(mode),
            [&] { return "XHwpWindows.Item(0).SetMessageBoxMode(" + std::to_string(mode) + ")"; },
            [&] { return std::exchange(o_.msgbox_mode_, mode); });
    }

private:
    MemoryHwp& o_;
    bool visible_ = false;  // a new automation object starts hidden
};

// There is exactly one window and it is a member here, so the reference from Item(0) stays good as
// long as the MemoryHwp exists.
class MemoryHwp::WindowsImpl final : public HwpWindows {
public:
    explicit WindowsImpl(MemoryHwp& o) : o_(o), window_(o) {}
    int Count() const override { return 1; }
    HwpWindow& Item(int index) override {
        // Only a wrong index goes through call(), so that the failure reaches the journal; asking
        // for index 0 leaves no entry. The lambda spells out its reference return type because a
        // body that only throws would otherwise be deduced as void.
        if (index != 0)
            return o_.call(
                "XHwpWindows.Item", std::to_string(index),
                [&] { return "XHwpWindows.Item(" + std::to_string(index) + ")"; },
                [&]() -> HwpWindow& { throw HwpError("없는 창 번호: " + std::to_string(index)); });
        return window_;
    }
    const WindowImpl& window() const { return window_; }

private:
    MemoryHwp& o_;
    WindowImpl window_;
};

// ---- the object ---------------------------------------------------------------

MemoryHwp::MemoryHwp(Probe probe, std::shared_ptr<mem::Document> document)
    : probe_(std::move(probe)),
      doc_(document ? std::move(document) : std::make_shared<mem::Document>()),
      editor_(*doc_),
      owner_(std::this_thread::get_id()),
      observer_(std::make_shared<Observer>(this)),
      actions_(std::make_unique<ActionsImpl>(*this)),
      windows_(std::make_unique<WindowsImpl>(*this)) {}

MemoryHwp::~MemoryHwp() { observer_->detach(); }

// The quick form of check_usable, without a message. The two must test the same conditions, since
// on_set_item calls the other one only when this is false.
bool MemoryHwp::usable() const { return !quit_ && std::this_thread::get_id() == owner_; }

// The thread is tested first, so a call from a foreign thread gets the thread message whether or
// not the object has quit.
void MemoryHwp::check_usable(std::string_view name) const {
    if (std::this_thread::get_id() != owner_)
        throw HwpError("한글 객체를 만든 스레드가 아닌 곳에서 호출함: " + std::string(name));
    if (quit_) throw HwpError("한글 객체가 이미 종료됨: " + std::string(name));
}

// Wraps one automation call. The body does the work, and its return type picks the branches below
// at compile time. The text function builds the journal line and runs only when there is a
// journal, after the outcome is known. An HwpError, whether from the check, a fault or the body,
// is journalled with !! and thrown on; exceptions outside that family pass without an entry.
template <class Text, class Body>
auto MemoryHwp::call(std::string_view name, std::string_view arg0, Text&& text, Body&& body) -> decltype(body()) {
    using R = decltype(body());
    Journal* journal = probe_.journal.get();
    try {
        check_usable(name);
        if (probe_.faults) {
            // A fault takes the place of the call: in none of the cases below does the body run,
            // so the document and the object's state stay unchanged.
            if (auto f = probe_.faults->fire(name, arg0)) {
                switch (f->effect) {
                    case Fault::Effect::raise:
                    case Fault::Effect::wrapper_cache:
                        throw HwpError(f->text);
                    case Fault::Effect::missing_member:
                        throw MissingMemberError(f->text);
                    case Fault::Effect::return_false:
                    case Fault::Effect::skip: {
                        // The two effects differ only for bool results. A skipped Save answers
                        // true though nothing was written, and its entry ends in -> true [fault];
                        // return_false answers false.
                        const bool answer = f->effect == Fault::Effect::skip;
                        if constexpr (std::is_void_v<R>) {
                            if (journal) journal->add(text() + " [fault]");
                            return;
                        } else if constexpr (std::is_same_v<R, bool>) {
                            if (journal) journal->add(text() + " -> " + show(answer) + " [fault]");
                            return answer;
                        } else if constexpr (std::is_default_constructible_v<R>) {
                            // Other values come back default-made under both effects, so a skipped
                            // MiliToHwpUnit(10.0) answers 0.
                            if (journal) journal->add(text() + " -> " + show(R{}) + " [fault]");
                            return R{};
                        } else {
                            // References and types without a default constructor offer nothing to
                            // return, so here both effects throw like raise.
                            throw HwpError(f->text);
                        }
                    }
                }
            }
        }
        if constexpr (std::is_void_v<R>) {
            body();
            // The entry is written after the body, so an operation that throws gets only the !!
            // entry from the handler below.
            if (journal) journal->add(text());
        } else if constexpr (std::is_reference_v<R>) {
            // References have no show() form and pass without an entry. Item() and HParameterSet()
            // come here with bodies that always throw, so what they leave in the journal is the
            // error line.
            return body();
        } else {
            R r = body();
            if (journal) journal->add(text() + " -> " + show(r));
            return r;
        }
    } catch (const HwpError& e) {
        if (journal) journal->add(text() + " !! " + e.what());
        // A bare throw passes on the original exception object, so a caller can still catch it by
        // its derived type.
        throw;
    }
}

std::string MemoryHwp::set_label(const ParameterSet& set) const {
    // Sets are matched by address, not by content, so two sets of the same kind stay apart. One
    // from HParameterSet is labelled with its member name, such as HCharShape; any other falls
    // back to its SetID.
    for (const auto& [name, s] : sets_)
        if (&s == &set) return name;
    return set.SetID().empty() ? std::string("<set>") : set.SetID();
}

bool MemoryHwp::RegisterModule(std::string_view module_type, std::string_view module_data) {
    return call(
        "RegisterModule", module_type, [&] { return "RegisterModule(" + q(module_type) + ", " + q(module_data) + ")"; },
        [&] {
            // Registration only records the pair, in call order and with duplicates kept, and
            // loads nothing.
            modules_.emplace_back(std::string(module_type), std::string(module_data));
            return true;
        });
}

bool MemoryHwp::Open(const std::string& path, std::string_view format, std::string_view options) {
    return call(
        "Open", path, [&] { return "Open(" + q(path) + ", " + q(format) + ", " + q(options) + ")"; },
        [&] {
            // An empty format counts as HWP. The options have no effect beyond the journal line.
            if (!format.empty() && format != "HWP") throw HwpError("지원하지 않는 형식: " + std::string(format));
            std::ifstream in(fs::path(path), std::ios::binary);
            if (!in) throw HwpError("문서를 열 수 없음: " + path);
            std::stringstream buf;
            buf << in.rdbuf();
            const std::string bytes = buf.str();
            // The file is read into a local document first. If reading fails, the open document,
            // its path and the editor stay as they were.
            mem::Document loaded;
            std::string not_kept;
            try {
                // The content decides the reader; the file extension plays no part.
                if (hwp5::is_compound(bytes)) {
                    hwp5::ReadResult r = hwp5::read_hwp5(bytes);
                    loaded = std::move(r.doc);
                    // Joins the names with commas, so two entries a and b become a, b. Anything in
                    // this list makes write_file refuse the document later.
                    for (const std::string& what : r.not_kept) not_kept += (not_kept.empty() ? "" : ", ") + what;
                } else {
                    loaded = mem::read_document(bytes);  // the layer's earlier JSON form
                }
            } catch (const HwpError& e) {
                throw HwpError("문서를 읽을 수 없음: " + path + ": " + e.what());
            }
            *doc_ = std::move(loaded);
            // The content was moved into the existing Document, so the editor and whoever shares
            // the pointer see it. The list is replaced too, so opening a document that was kept in
            // full lifts an earlier refusal to save.
            not_kept_ = std::move(not_kept);
            // The editor worked on the previous content until now, so the reset has to follow the
            // assignment.
            editor_.reset();
            path_ = path;
            return true;
        });
}

long MemoryHwp::SetMessageBoxMode(long mode) {
    return call(
        "SetMessageBoxMode", std::to_string(mode), [&] { return "SetMessageBoxMode(" + std::to_string(mode) + ")"; },
        [&] { return std::exchange(msgbox_mode_, mode); });
}

// Only the usability check happens here, as in HAction(); the journal entries come from the calls
// made on the returned object.
HwpWindows& MemoryHwp::XHwpWindows() {
    check_usable("XHwpWindows");
    return *windows_;
}

// Reads the flag without call(), so it still answers after Quit and leaves nothing in the journal.
bool MemoryHwp::window_visible() const { return windows_->window().Visible(); }

// Writes the document beside the target and renames it into place. File errors give false, while a
// document that would lose content throws before any file is touched.
bool MemoryHwp::write_file(const std::string& path) {
    const fs::path target(path);
    std::error_code ec;
    const bool existed = fs::exists(target, ec);
    // The old time has to be read now, because the rename below replaces the file that carries it.
    const auto before = existed ? fs::last_write_time(target, ec) : fs::file_time_type{};
    if (!not_kept_.empty())
        throw HwpError("이 문서는 읽기만 할 수 있음(저장하면 잃는 내용: " + not_kept_ + "): " + path);
    // The bytes are made before the folder is changed, so a document that cannot be serialized
    // leaves the disk alone.
    const std::string text = hwp5::write_hwp5(*doc_);
    remove_stale_saves(target);
    // The same folder means the same file system, which rename needs. The process id keeps two
    // processes saving the same document from sharing a temporary file.
    const fs::path tmp = target.string() + std::string(kSavingMark) + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Buffered data may reach the disk only at close, so a full disk can show up here; the
        // stream is tested after it for that reason.
        out.close();
        if (!out) {
            fs::remove(tmp, ec);
            return false;
        }
    }
    // On POSIX systems rename replaces an existing target in one step, so a reader finds either
    // the old file or the complete new one.
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    // Coarse file-system clocks can give a quick second save the old time;
    // whoever checks the time must see that the file was written.
    if (existed) {
        const auto after = fs::last_write_time(target, ec);
        // If both saves read 10.000 s, the file is set to 10.001 s. A clock that stepped back is
        // covered too, because the test is for not later, not for equal.
        if (!ec && after <= before) fs::last_write_time(target, before + std::chrono::milliseconds(1), ec);
    }
    return true;
}

bool MemoryHwp::SaveAs(const std::string& path, std::string_view format, std::string_view options) {
    return call(
        "SaveAs", path, [&] { return "SaveAs(" + q(path) + ", " + q(format) + ", " + q(options) + ")"; },
        [&] {
            if (!format.empty() && format != "HWP") throw HwpError("지원하지 않는 형식: " + std::string(format));
            // An empty path or a failed write answers false and keeps the earlier path_, so a
            // later Save still goes to the last file that worked.
            if (path.empty() || !write_file(path)) return false;
            path_ = path;
            return true;
        });
}

// The argument appears in the journal and in the fault lookup but never selects a file; the target
// is path_. Unlike SaveAs, a failed write throws here.
bool MemoryHwp::Save(std::string_view arg) {
    return call(
        "Save", arg, [&] { return arg.empty() ? std::string("Save()") : "Save(" + q(arg) + ")"; },
        [&] {
            if (path_.empty()) throw HwpError("문서에 저장할 경로가 없음");
            if (!write_file(path_)) throw HwpError("문서를 저장할 수 없음: " + path_);
            return true;
        });
}

// The check comes before the body, so the first Quit is journalled normally and a second one
// throws.
void MemoryHwp::Quit() {
    call(
        "Quit", "", [] { return std::string("Quit()"); }, [&] { quit_ = true; });
}

Actions& MemoryHwp::HAction() {
    check_usable("HAction");
    return *actions_;
}

bool MemoryHwp::Run(std::string_view action) {
    return call(
        "Run", action, [&] { return "Run(" + q(action) + ")"; }, [&] { return editor_.run(action); });
}

ParameterSet& MemoryHwp::HParameterSet(std::string_view name) {
    check_usable("HParameterSet");
    auto it = sets_.find(name);
    // The same set comes back on every request for a name, with the values assigned to it earlier.
    if (it != sets_.end()) return it->second;
    auto known = known_sets().find(name);
    // An unknown name goes through call() just to get its error into the journal; a known one
    // makes no entry.
    if (known == known_sets().end())
        return call(
            "HParameterSet", name, [&] { return "HParameterSet." + std::string(name); },
            [&]() -> ParameterSet& { throw MissingMemberError("HParameterSet에 없는 이름: " + std::string(name)); });
    // Callers hold references to these sets, so sets_ must be a container that leaves its elements
    // in place when others are added.
    ParameterSet& set = sets_.emplace(std::string(name), ParameterSet(std::string(known->second))).first->second;
    set.watch(observer_, std::string(name));
    return set;
}

Action MemoryHwp::create_action(std::string_view name) {
    return call(
        "CreateAction", name, [&] { return "CreateAction(" + q(name) + ")"; },
        [&] { return Action(*this, std::string(name)); });
}

// The action is part of the call name, as in CharShape.CreateSet. Each call makes a new set owned
// by the caller, unlike the shared ones from HParameterSet.
ParameterSet MemoryHwp::action_create_set(const std::string& action) {
    return call(
        action + ".CreateSet", action, [&] { return action + ".CreateSet()"; },
        [&] {
            ParameterSet set = editor_.create_set(action);
            set.watch(observer_, action);
            return set;
        });
}

bool MemoryHwp::action_get_default(const std::string& action, ParameterSet& set) {
    return call(
        action + ".GetDefault", action, [&] { return action + ".GetDefault(" + set.SetID() + ")"; },
        [&] { return editor_.get_default(action, set); });
}

// The entry shows the set by its SetID, while HAction.Execute uses set_label(), so the two routes
// can be told apart in a journal.
bool MemoryHwp::action_execute(const std::string& action, ParameterSet& set) {
    return call(
        action + ".Execute", action, [&] { return action + ".Execute(" + set.SetID() + set.to_string(true) + ")"; },
        [&] { return editor_.execute(action, set); });
}

bool MemoryHwp::action_run(const std::string& action) {
    return call(
        action + ".Run", action, [&] { return action + ".Run()"; }, [&] { return editor_.run(action); });
}

Pos MemoryHwp::GetPos() {
    return call(
        "GetPos", "", [] { return std::string("GetPos()"); }, [&] { return editor_.get_pos(); });
}

// Only the move code goes to the fault lookup; para and pos appear in the journal line alone.
bool MemoryHwp::MovePos(int code, int para, int pos) {
    return call(
        "MovePos", std::to_string(code),
        [&] { return "MovePos(" + show(code) + ", " + show(para) + ", " + show(pos) + ")"; },
        [&] { return editor_.move_pos(code, para, pos); });
}

bool MemoryHwp::SetPos(int list, int para, int pos) {
    return call(
        "SetPos", std::to_string(list),
        [&] { return "SetPos(" + show(list) + ", " + show(para) + ", " + show(pos) + ")"; },
        [&] { return editor_.set_pos(list, para, pos); });
}

KeyIndicatorInfo MemoryHwp::KeyIndicator() {
    return call(
        "KeyIndicator", "", [] { return std::string("KeyIndicator()"); }, [&] { return editor_.key_indicator(); });
}

bool MemoryHwp::InsertPicture(const std::string& path, bool embedded, int size_option, bool reverse, bool watermark,
                              int effect, double width_mm, double height_mm) {
    // The JSON form is short and reads back to the same number: 10.0 stays 10.0, where
    // std::to_string would give 10.000000.
    auto num = [](double d) { return nlohmann::json(d).dump(); };
    return call(
        "InsertPicture", path,
        [&] {
            return "InsertPicture(" + q(path) + ", " + show(embedded) + ", " + show(size_option) + ", " +
                   show(reverse) + ", " + show(watermark) + ", " + show(effect) + ", " + num(width_mm) + ", " +
                   num(height_mm) + ")";
        },
        [&] {
            std::ifstream in(fs::path(path), std::ios::binary);
            // The file must open even when the picture is not embedded, so a wrong path fails in
            // both cases.
            if (!in) throw HwpError("그림 파일을 읽을 수 없음: " + path);
            mem::Picture pic;
            pic.file_name = fs::path(path).filename().string();
            pic.embedded = embedded;
            // A linked picture keeps its file name, without the folder, and no bytes. The size
            // option, reverse, watermark and effect arguments end in the journal and do not reach
            // the picture.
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

long MemoryHwp::PointToHwpUnit(double points) {
    return call(
        "PointToHwpUnit", "", [&] { return "PointToHwpUnit(" + nlohmann::json(points).dump() + ")"; },
        [&] { return std::lround(points * mem::kPointUnit); });
}

// One inch is 25.4 mm and 7200 units, so 25.4 gives 7200 and 10 gives 2834.6, rounded to 2835.
// lround rounds halves away from zero.
long MemoryHwp::MiliToHwpUnit(double mm) {
    return call(
        "MiliToHwpUnit", "", [&] { return "MiliToHwpUnit(" + nlohmann::json(mm).dump() + ")"; },
        [&] { return std::lround(mm * 7200.0 / 25.4); });
}

int MemoryHwp::HwpLineType(std::string_view name) {
    static const std::map<std::string_view, int> types = {
        {"None", 0},     {"Solid", 1},  {"Dash", 2},       {"Dot", 3},       {"DashDot", 4},    {"DashDotDot", 5},
        {"LongDash", 6}, {"Circle", 7}, {"DoubleSlim", 8}, {"SlimThick", 9}, {"ThickSlim", 10}, {"SlimThickSlim", 11},
    };
    return call(
        "HwpLineType", name, [&] { return "HwpLineType(" + q(name) + ")"; },
        [&] {
            auto it = types.find(name);
            // Names must match exactly, including case. An unknown one throws, so a misspelling
            // cannot pass as None, which is 0.
            if (it == types.end()) throw HwpError("알 수 없는 선 종류: " + std::string(name));
            return it->second;
        });
}

namespace {
[[noreturn]] void not_built(std::string_view call) { throw HwpError("아직 만들지 않은 호출: " + std::string(call)); }
}  // namespace

long MemoryHwp::RGBColor(int, int, int) { not_built("RGBColor"); }
int MemoryHwp::FontType(std::string_view) { not_built("FontType"); }
int MemoryHwp::CharShadowType(std::string_view) { not_built("CharShadowType"); }
int MemoryHwp::FindDir(std::string_view) { not_built("FindDir"); }
Ctrl MemoryHwp::HeadCtrl() { not_built("HeadCtrl"); }
bool MemoryHwp::SetPosBySet(const ParameterSet&) { not_built("SetPosBySet"); }
bool MemoryHwp::FindCtrl() { not_built("FindCtrl"); }
std::string MemoryHwp::ClipboardText() { not_built("ClipboardText"); }
Ctrl MemoryHwp::ctrl_next(int) { not_built("Ctrl.Next"); }
std::string MemoryHwp::ctrl_id(int) { not_built("Ctrl.CtrlID"); }
ParameterSet MemoryHwp::ctrl_properties(int) { not_built("Ctrl.Properties"); }
void MemoryHwp::ctrl_set_properties(int, const ParameterSet&) { not_built("Ctrl.SetProperties"); }
ParameterSet MemoryHwp::ctrl_anchor_pos(int, int) { not_built("Ctrl.GetAnchorPos"); }

}  // namespace tovi::hwp

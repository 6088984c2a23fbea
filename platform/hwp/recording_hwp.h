#pragma once
// The call journal and the fault plan (journal.h) around any automation
// object and any factory.
//
// RecordingHwp forwards every call to the object it wraps. Before the call
// it asks the fault plan, which may make it throw or answer without calling
// (Fault::Effect); after it, it writes the call's journal line with the
// outcome, or "!! text" when the call threw. Item assignments on the sets
// it hands out (HParameterSet, CreateSet) are calls too. Actions, windows
// and controls it hands out route back through it, so their calls are
// journaled as well.
//
// RecordingFactory does the same for a factory; every object it makes is
// wrapped in a RecordingHwp with the factory's probe. Faults on the
// factory's calls only throw (a return_false or skip fault there does
// nothing).
//
// Without journal and faults both forward and add nothing.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/hwp/hwp_object.h"
#include "platform/hwp/journal.h"

namespace tovi::hwp {

class RecordingHwp : public HwpObject {
public:
    // Wraps `inner`, which must outlive the wrapper.
    RecordingHwp(HwpObject& inner, Probe probe);
    // Wraps and owns `inner`.
    RecordingHwp(std::unique_ptr<HwpObject> inner, Probe probe);
    ~RecordingHwp() override;

    HwpObject& inner() { return *inner_; }
    const HwpObject& inner() const { return *inner_; }
    const Probe& probe() const { return probe_; }

    bool RegisterModule(std::string_view module_type, std::string_view module_data) override;
    bool Open(const std::string& path, std::string_view format = "HWP", std::string_view options = "") override;
    long SetMessageBoxMode(long mode) override;
    HwpWindows& XHwpWindows() override;

    bool SaveAs(const std::string& path, std::string_view format = "HWP", std::string_view options = "") override;
    bool Save(std::string_view arg = {}) override;
    void Quit() override;
    std::string Path() const override;
    std::string save_refusal() const override;

    Actions& HAction() override;
    bool Run(std::string_view action) override;
    ParameterSet& HParameterSet(std::string_view name) override;

    Pos GetPos() override;
    bool MovePos(int code, int para = 0, int pos = 0) override;
    using HwpObject::MovePos;
    bool SetPos(int list, int para, int pos) override;
    using HwpObject::SetPos;
    KeyIndicatorInfo KeyIndicator() override;

    bool InsertPicture(const std::string& path, bool embedded, int size_option, bool reverse, bool watermark,
                       int effect, double width_mm, double height_mm) override;

    long PointToHwpUnit(double points) override;
    long MiliToHwpUnit(double mm) override;
    int HwpLineType(std::string_view name) override;

    long RGBColor(int red, int green, int blue) override;
    int FontType(std::string_view name) override;
    int CharShadowType(std::string_view name) override;
    int FindDir(std::string_view name) override;
    Ctrl HeadCtrl() override;
    bool SetPosBySet(const ParameterSet& pos) override;
    bool FindCtrl() override;
    std::string ClipboardText() override;

protected:
    Action create_action(std::string_view name) override;
    ParameterSet action_create_set(const std::string& action) override;
    bool action_get_default(const std::string& action, ParameterSet& set) override;
    bool action_execute(const std::string& action, ParameterSet& set) override;
    bool action_run(const std::string& action) override;
    Ctrl ctrl_next(int id) override;
    std::string ctrl_id(int id) override;
    ParameterSet ctrl_properties(int id) override;
    void ctrl_set_properties(int id, const ParameterSet& set) override;
    ParameterSet ctrl_anchor_pos(int id, int type) override;

private:
    class ActionsImpl;
    class WindowImpl;
    class WindowsImpl;
    class Observer;
    friend class ActionsImpl;
    friend class WindowImpl;
    friend class WindowsImpl;
    friend class Observer;

    // Runs `body` as the call `name` (first argument `arg0`): the fault
    // plan, then a journal line from `text` plus the outcome. Without
    // either it is only `body`, in place (every equation makes a few calls).
    template <class Text, class Body>
    auto call(std::string_view name, std::string_view arg0, Text&& text, Body&& body) -> decltype(body()) {
        if (!recording()) return body();
        return recorded_call(name, arg0, std::forward<Text>(text), std::forward<Body>(body));
    }
    template <class Text, class Body>
    auto recorded_call(std::string_view name, std::string_view arg0, Text&& text, Body&& body) -> decltype(body());
    bool recording() const { return probe_.journal || probe_.faults; }
    std::string set_label(const ParameterSet& set) const;
    Ctrl ours(Ctrl inner_ctrl) { return inner_ctrl ? Ctrl(*this, inner_ctrl.id()) : Ctrl(); }

    std::unique_ptr<HwpObject> owned_;
    HwpObject* inner_;
    Probe probe_;
    std::map<std::string, ParameterSet*, std::less<>> sets_;  // watched HParameterSet members
    std::shared_ptr<Observer> observer_;
    std::unique_ptr<ActionsImpl> actions_;
    std::unique_ptr<WindowsImpl> windows_;
};

class RecordingFactory : public HwpFactory {
public:
    // Wraps `inner`, which must outlive the wrapper.
    RecordingFactory(HwpFactory& inner, Probe probe);
    // Wraps and owns `inner`.
    RecordingFactory(std::unique_ptr<HwpFactory> inner, Probe probe);

    HwpFactory& inner() { return *inner_; }
    const HwpFactory& inner() const { return *inner_; }
    const Probe& probe() const { return probe_; }

    void initialize_thread() override;
    void uninitialize_thread() override;
    void rebuild_wrapper_cache() override;
    std::filesystem::path wrapper_cache_dir(const std::filesystem::path& profile) const override;
    bool shows_documents() const override { return inner_->shows_documents(); }
    std::unique_ptr<HwpObject> create_typed(std::string_view prog_id) override;
    std::unique_ptr<HwpObject> create_late_bound(std::string_view prog_id) override;

private:
    template <class Body>
    auto step(std::string_view call, std::string_view arg, const std::string& text, Body&& body) -> decltype(body());

    std::unique_ptr<HwpFactory> owned_;
    HwpFactory* inner_;
    Probe probe_;
};

}  // namespace tovi::hwp

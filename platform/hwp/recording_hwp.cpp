/*
 * Puts a journal and a fault plan around another HWP object, and around the factory that makes
 * such objects. A recorded method hands down a name and first argument for the fault plan, a
 * lambda that builds the journal text and a body that makes the inner call; recorded_call() asks
 * the plan first, then runs the body, then writes the entry. Actions, windows and watched
 * parameter sets lead back here through the helper classes, so that work done on them is recorded
 * too. The inner object must outlive the wrapper unless the wrapper owns it. The factory treats
 * its own steps in a similar way and hands its probe on to the objects it creates.
 */
#include "platform/hwp/recording_hwp.h"

#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

namespace tovi::hwp {

namespace {

// The JSON form adds the quotes and escapes quotes and line breaks within the text, so a"b shows
// as "a\"b". The text has to be valid UTF-8: dump() throws on anything else.
std::string q(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }
// JSON keeps the number short: 10.0 shows as 10.0, where std::to_string would give 10.000000. NaN
// and infinity show as null.
std::string num(double d) { return nlohmann::json(d).dump(); }

// recorded_call() picks one of these overloads by the result type of the call, so a new result
// type that is returned by value needs its own show(). Don't pass a string literal: a char pointer
// converts to bool before it converts to std::string, and would show as "true".
std::string show(bool b) { return b ? "true" : "false"; }
std::string show(long v) { return std::to_string(v); }
std::string show(int v) { return std::to_string(v); }
std::string show(const std::string& s) { return q(s); }
std::string show(const Pos& p) {
    return "(" + std::to_string(p.list) + ", " + std::to_string(p.para) + ", " + std::to_string(p.pos) + ")";
}
std::string show(const KeyIndicatorInfo& k) {
    return "(" + show(k.ok) + ", " + show(k.sec_count) + ", " + show(k.sec_no) + ", " + show(k.page) + ", " +
           show(k.column) + ", " + show(k.line) + ", " + show(k.pos) + ", " + show(k.overwrite) + ", " +
           q(k.ctrl_name) + ")";
}
std::string show(const Action& a) { return "Action(" + q(a.ActID()) + ")"; }
std::string show(const ParameterSet& s) { return s.SetID() + s.to_string(); }
// An empty Ctrl, which has no control behind it, shows as "Ctrl()", apart from one with an id,
// such as "Ctrl(3)".
std::string show(const Ctrl& c) { return c ? "Ctrl(" + std::to_string(c.id()) + ")" : std::string("Ctrl()"); }
// Same form as show(const Ctrl&), so the entry that returned "Ctrl(3)" and a later
// "Ctrl(3).Next()" can be matched by eye or by search.
std::string ctrl_name(int id) { return "Ctrl(" + std::to_string(id) + ")"; }

}  // namespace

// ---- helper objects -------------------------------------------------------------

class RecordingHwp::Observer final : public SetObserver {
public:
    explicit Observer(RecordingHwp* owner) : owner_(owner) {}
    // Called by the wrapper's destructor. A set that still holds the observer afterwards then
    // finds a null owner in on_set_item() and does nothing, instead of calling into a destroyed
    // object.
    void detach() { owner_ = nullptr; }
    void on_set_item(const std::string& set_name, std::string_view item, const Value& value) override {
        // Every equation and text goes through here: without journal and
        // faults there is nothing to do.
        if (!owner_ || !owner_->recording()) return;
        // The label given to watch() comes first: item "Text" of a set watched as "InsertText" is
        // reported as "InsertText.Text".
        const std::string name = set_name + "." + std::string(item);
        // The fault plan gets a text value as it is, while the journal line below uses to_string()
        // for every kind of value.
        const std::string arg = value.kind() == Value::Kind::text ? value.as_text() : value.to_string();
        // The body is empty because the set does the assignment itself; the call is there for the
        // journal entry and the faults. A raising fault therefore throws out of on_set_item(),
        // while return_false and skip just mark the entry.
        owner_->call(
            name, arg, [&] { return name + " = " + value.to_string(); }, [] {});
    }

private:
    RecordingHwp* owner_;
};

// Stands in for the inner object's HAction while recording. It keeps no actions of its own and
// asks the inner object for them on each call, so the inner object's checks run each time.
class RecordingHwp::ActionsImpl final : public Actions {
public:
    explicit ActionsImpl(RecordingHwp& o) : o_(o) {}
    bool Run(std::string_view action) override {
        return o_.call(
            "HAction.Run", action, [&] { return "HAction.Run(" + q(action) + ")"; },
            [&] { return o_.inner_->HAction().Run(action); });
    }
    bool GetDefault(std::string_view action, ParameterSet& set) override {
        return o_.call(
            "HAction.GetDefault", action,
            [&] { return "HAction.GetDefault(" + q(action) + ", " + o_.set_label(set) + ")"; },
            [&] { return o_.inner_->HAction().GetDefault(action, set); });
    }
    // The text lambda runs after the body, so the entry shows the set as the action left it,
    // including any item the action changed.
    bool Execute(std::string_view action, ParameterSet& set) override {
        return o_.call(
            "HAction.Execute", action,
            [&] { return "HAction.Execute(" + q(action) + ", " + o_.set_label(set) + set.to_string(true) + ")"; },
            [&] { return o_.inner_->HAction().Execute(action, set); });
    }

private:
    RecordingHwp& o_;
};

// Wraps one window of the inner object and holds it by reference, so it is usable only as long as
// that window exists. The index becomes part of the name under which calls are journalled and
// matched with faults.
class RecordingHwp::WindowImpl final : public HwpWindow {
public:
    WindowImpl(RecordingHwp& o, int index, HwpWindow& inner)
        : o_(o), inner_(inner), name_("XHwpWindows.Item(" + std::to_string(index) + ")") {}
    HwpWindow& inner() const { return inner_; }
    // Reading the state goes straight through: it makes no entry and cannot be hit by a fault.
    bool Visible() const override { return inner_.Visible(); }
    void SetVisible(bool visible) override {
        o_.call(
            name_ + ".Visible", show(visible), [&] { return name_ + ".Visible = " + show(visible); },
            [&] { inner_.SetVisible(visible); });
    }
    long SetMessageBoxMode(long mode) override {
        return o_.call(
            name_ + ".SetMessageBoxMode", std::to_string(mode),
            [&] { return name_ + ".SetMessageBoxMode(" + std::to_string(mode) + ")"; },
            [&] { return inner_.SetMessageBoxMode(mode); });
    }

private:
    RecordingHwp& o_;
    HwpWindow& inner_;
    std::string name_;
};

// Hands out one wrapper per index and keeps it, so that a reference returned by Item() stays good
// while the inner object answers with the same window.
class RecordingHwp::WindowsImpl final : public HwpWindows {
public:
    explicit WindowsImpl(RecordingHwp& o) : o_(o) {}
    int Count() const override { return o_.inner_->XHwpWindows().Count(); }
    HwpWindow& Item(int index) override {
        // The inner object is asked even when a wrapper is already there, so its checks and its
        // exceptions still apply. As the result is a reference, a successful call leaves no entry.
        HwpWindow& inner = o_.call(
            "XHwpWindows.Item", std::to_string(index),
            [&] { return "XHwpWindows.Item(" + std::to_string(index) + ")"; },
            [&]() -> HwpWindow& { return o_.inner_->XHwpWindows().Item(index); });
        auto it = windows_.find(index);
        // The address tells whether the inner object now has another window at this index. If so
        // the old wrapper is replaced and destroyed, and references to it end there.
        if (it == windows_.end() || &it->second->inner() != &inner)
            it = windows_.insert_or_assign(index, std::make_unique<WindowImpl>(o_, index, inner)).first;
        return *it->second;
    }

private:
    RecordingHwp& o_;
    std::map<int, std::unique_ptr<WindowImpl>> windows_;
};

// ---- the object ---------------------------------------------------------------

RecordingHwp::RecordingHwp(HwpObject& inner, Probe probe)
    : inner_(&inner),
      probe_(std::move(probe)),
      observer_(std::make_shared<Observer>(this)),
      actions_(std::make_unique<ActionsImpl>(*this)),
      windows_(std::make_unique<WindowsImpl>(*this)) {}

// `inner` must not be null, as it is dereferenced for the delegated constructor before ownership
// is taken. Moving the pointer afterwards does not move the object, so inner_ stays valid.
RecordingHwp::RecordingHwp(std::unique_ptr<HwpObject> inner, Probe probe) : RecordingHwp(*inner, std::move(probe)) {
    owned_ = std::move(inner);
}

// The observer is shared with the sets it watches and can outlive this object, hence the detach.
RecordingHwp::~RecordingHwp() { observer_->detach(); }

// The order is fixed: fault plan, body, journal. `text` is called only when there is a journal,
// and only after the body or the fault, so arguments that the body changes appear in their final
// state. R decides at compile time how a result is shown and what a fault can return.
template <class Text, class Body>
[[gnu::noinline]] auto RecordingHwp::recorded_call(std::string_view name, std::string_view arg0, Text&& text,
                                                   Body&& body) -> decltype(body()) {
    using R = decltype(body());
    Journal* journal = probe_.journal.get();
    try {
        if (probe_.faults) {
            // Asked before the body, so a fault that fires here means the inner object never sees
            // the call.
            if (auto f = probe_.faults->fire(name, arg0)) {
                switch (f->effect) {
                    case Fault::Effect::raise:
                    // On an object this effect is an ordinary HwpError; only
                    // RecordingFactory::step() turns it into WrapperCacheError.
                    case Fault::Effect::wrapper_cache:
                        throw HwpError(f->text);
                    case Fault::Effect::missing_member:
                        throw MissingMemberError(f->text);
                    case Fault::Effect::return_false:
                    case Fault::Effect::skip: {
                        // Matters for bool results only. With Save(), skip gives "Save() -> true
                        // [fault]" and return_false gives "Save() -> false [fault]"; nothing is
                        // saved in either case.
                        const bool answer = f->effect == Fault::Effect::skip;
                        if constexpr (std::is_void_v<R>) {
                            if (journal) journal->add(text() + " [fault]");
                            return;
                        } else if constexpr (std::is_same_v<R, bool>) {
                            if (journal) journal->add(text() + " -> " + show(answer) + " [fault]");
                            return answer;
                        } else if constexpr (std::is_default_constructible_v<R>) {
                            // Other values have no true or false to return, so both effects answer
                            // with a default one: 0 for a long, an empty string for text.
                            if (journal) journal->add(text() + " -> " + show(R{}) + " [fault]");
                            return R{};
                        } else {
                            // A reference has no default to point to, so for HParameterSet and
                            // XHwpWindows.Item both effects become an error.
                            throw HwpError(f->text);
                        }
                    }
                }
            }
        }
        if constexpr (std::is_void_v<R>) {
            // The entry is written after the body returns, so anything the body itself journals
            // stands before it.
            body();
            if (journal) journal->add(text());
        } else if constexpr (std::is_reference_v<R>) {
            // Returned without an entry: a reference is journalled only when the call fails.
            return body();
        } else {
            R r = body();
            if (journal) journal->add(text() + " -> " + show(r));
            return r;
        }
    } catch (const HwpError& e) {
        // Also reached by an HwpError thrown for a fault above, so planned and real failures look
        // alike in the journal. An exception of another type passes through without an entry.
        if (journal) journal->add(text() + " !! " + e.what());
        throw;
    }
}

std::string RecordingHwp::set_label(const ParameterSet& set) const {
    // Compares addresses, not contents: only the very set handed out by HParameterSet() gets its
    // name. A copy of it falls through to its SetID, or to "<set>" when that is empty.
    for (const auto& [name, s] : sets_)
        if (s == &set) return name;
    return set.SetID().empty() ? std::string("<set>") : set.SetID();
}

bool RecordingHwp::RegisterModule(std::string_view module_type, std::string_view module_data) {
    return call(
        "RegisterModule", module_type, [&] { return "RegisterModule(" + q(module_type) + ", " + q(module_data) + ")"; },
        [&] { return inner_->RegisterModule(module_type, module_data); });
}

bool RecordingHwp::Open(const std::string& path, std::string_view format, std::string_view options) {
    return call(
        "Open", path, [&] { return "Open(" + q(path) + ", " + q(format) + ", " + q(options) + ")"; },
        [&] { return inner_->Open(path, format, options); });
}

long RecordingHwp::SetMessageBoxMode(long mode) {
    return call(
        "SetMessageBoxMode", std::to_string(mode), [&] { return "SetMessageBoxMode(" + std::to_string(mode) + ")"; },
        [&] { return inner_->SetMessageBoxMode(mode); });
}

// Only the inner object's checks happen here; entries and faults begin with Item() and the calls
// on a window.
HwpWindows& RecordingHwp::XHwpWindows() {
    inner_->XHwpWindows();  // the object's own checks
    return *windows_;
}

bool RecordingHwp::SaveAs(const std::string& path, std::string_view format, std::string_view options) {
    return call(
        "SaveAs", path, [&] { return "SaveAs(" + q(path) + ", " + q(format) + ", " + q(options) + ")"; },
        [&] { return inner_->SaveAs(path, format, options); });
}

bool RecordingHwp::Save(std::string_view arg) {
    return call(
        "Save", arg, [&] { return arg.empty() ? std::string("Save()") : "Save(" + q(arg) + ")"; },
        [&] { return inner_->Save(arg); });
}

void RecordingHwp::Quit() {
    // The body returns nothing, so a return_false or skip fault leaves the inner object running
    // and the entry reads "Quit() [fault]".
    call(
        "Quit", "", [] { return std::string("Quit()"); }, [&] { inner_->Quit(); });
}

// These two only look at the inner object, so they make no entry and ask for no fault.
std::string RecordingHwp::Path() const { return inner_->Path(); }
std::string RecordingHwp::save_refusal() const { return inner_->save_refusal(); }

Actions& RecordingHwp::HAction() {
    // Without journal and faults the object's own actions answer (every
    // equation and text run takes a few).
    if (!recording()) return inner_->HAction();
    inner_->HAction();  // the object's own checks
    return *actions_;
}

bool RecordingHwp::Run(std::string_view action) {
    return call(
        "Run", action, [&] { return "Run(" + q(action) + ")"; }, [&] { return inner_->Run(action); });
}

ParameterSet& RecordingHwp::HParameterSet(std::string_view name) {
    // Without journal and faults there is nothing to watch the set for
    // (every equation and text run asks for one).
    if (!recording()) return inner_->HParameterSet(name);
    auto it = sets_.find(name);
    // A known name goes straight to the inner object, which still makes its own checks. So a name
    // is open to faults only until its first request succeeds.
    if (it != sets_.end()) return inner_->HParameterSet(name);
    // If this throws, nothing is stored, and the next request for the name is recorded as a first
    // one again.
    ParameterSet& set = call(
        "HParameterSet", name, [&] { return "HParameterSet." + std::string(name); },
        [&]() -> ParameterSet& { return inner_->HParameterSet(name); });
    // The address is kept for set_label(), which relies on the inner object keeping the set in
    // place; MemoryObject holds its sets in a deque for that.
    sets_.emplace(std::string(name), &set);
    // From here on, assignments to the set's items reach on_set_item() with this name as their
    // label.
    set.watch(observer_, std::string(name));
    return set;
}

Action RecordingHwp::create_action(std::string_view name) {
    return call(
        "CreateAction", name, [&] { return "CreateAction(" + q(name) + ")"; },
        [&] {
            const Action made = inner_->CreateAction(name);
            // Bound to this object instead of the inner one. Returning `made` itself would send
            // its later CreateSet, GetDefault, Execute and Run past the action_ methods below, and
            // so past the journal and the faults.
            return Action(*this, made.ActID());
        });
}

ParameterSet RecordingHwp::action_create_set(const std::string& action) {
    return call(
        action + ".CreateSet", action, [&] { return action + ".CreateSet()"; },
        [&] {
            // The inner action is made anew from its name for each call, so no inner Action has to
            // be kept or matched with ours.
            ParameterSet set = Action(*inner_, action).CreateSet();
            // Items are labelled with the action's name here, not the SetID. When a fault answers
            // in place of the body, the caller gets an empty set that is not watched.
            if (recording()) set.watch(observer_, action);
            return set;
        });
}

bool RecordingHwp::action_get_default(const std::string& action, ParameterSet& set) {
    return call(
        action + ".GetDefault", action, [&] { return action + ".GetDefault(" + set.SetID() + ")"; },
        [&] { return Action(*inner_, action).GetDefault(set); });
}

// The two ways to run an action have different fault names: for "InsertText" this one is
// "InsertText.Execute", while HAction().Execute is "HAction.Execute" with "InsertText" as the
// argument.
bool RecordingHwp::action_execute(const std::string& action, ParameterSet& set) {
    return call(
        action + ".Execute", action, [&] { return action + ".Execute(" + set.SetID() + set.to_string(true) + ")"; },
        [&] { return Action(*inner_, action).Execute(set); });
}

bool RecordingHwp::action_run(const std::string& action) {
    return call(
        action + ".Run", action, [&] { return action + ".Run()"; }, [&] { return Action(*inner_, action).Run(); });
}

Pos RecordingHwp::GetPos() {
    return call(
        "GetPos", "", [] { return std::string("GetPos()"); }, [&] { return inner_->GetPos(); });
}

bool RecordingHwp::MovePos(int code, int para, int pos) {
    // The text lambda would cost nothing unused, but std::to_string(code) below is evaluated
    // before call() is entered, so the early return has to come first.
    if (!recording()) return inner_->MovePos(code, para, pos);  // no argument text to make
    // Only the code is given to the fault plan; para and pos appear in the journal alone.
    // MovePos(2, 0, 5) is offered as "MovePos" with "2".
    return call(
        "MovePos", std::to_string(code),
        [&] { return "MovePos(" + show(code) + ", " + show(para) + ", " + show(pos) + ")"; },
        [&] { return inner_->MovePos(code, para, pos); });
}

bool RecordingHwp::SetPos(int list, int para, int pos) {
    // Same shortcut as in MovePos(); here the list number is the argument for the fault plan.
    if (!recording()) return inner_->SetPos(list, para, pos);
    return call(
        "SetPos", std::to_string(list),
        [&] { return "SetPos(" + show(list) + ", " + show(para) + ", " + show(pos) + ")"; },
        [&] { return inner_->SetPos(list, para, pos); });
}

KeyIndicatorInfo RecordingHwp::KeyIndicator() {
    return call(
        "KeyIndicator", "", [] { return std::string("KeyIndicator()"); }, [&] { return inner_->KeyIndicator(); });
}

bool RecordingHwp::InsertPicture(const std::string& path, bool embedded, int size_option, bool reverse, bool watermark,
                                 int effect, double width_mm, double height_mm) {
    // The path alone selects a fault. The sizes go through num(), so a width of 10.5 is journalled
    // as 10.5.
    return call(
        "InsertPicture", path,
        [&] {
            return "InsertPicture(" + q(path) + ", " + show(embedded) + ", " + show(size_option) + ", " +
                   show(reverse) + ", " + show(watermark) + ", " + show(effect) + ", " + num(width_mm) + ", " +
                   num(height_mm) + ")";
        },
        [&] {
            return inner_->InsertPicture(path, embedded, size_option, reverse, watermark, effect, width_mm, height_mm);
        });
}

// The fault plan gets an empty argument, so the number cannot be used to pick out one conversion.
// A return_false or skip fault makes the result 0.
long RecordingHwp::PointToHwpUnit(double points) {
    return call(
        "PointToHwpUnit", "", [&] { return "PointToHwpUnit(" + num(points) + ")"; },
        [&] { return inner_->PointToHwpUnit(points); });
}

long RecordingHwp::MiliToHwpUnit(double mm) {
    return call(
        "MiliToHwpUnit", "", [&] { return "MiliToHwpUnit(" + num(mm) + ")"; },
        [&] { return inner_->MiliToHwpUnit(mm); });
}

int RecordingHwp::HwpLineType(std::string_view name) {
    return call(
        "HwpLineType", name, [&] { return "HwpLineType(" + q(name) + ")"; }, [&] { return inner_->HwpLineType(name); });
}

long RecordingHwp::RGBColor(int red, int green, int blue) {
    return call(
        "RGBColor", "", [&] { return "RGBColor(" + show(red) + ", " + show(green) + ", " + show(blue) + ")"; },
        [&] { return inner_->RGBColor(red, green, blue); });
}

int RecordingHwp::FontType(std::string_view name) {
    return call(
        "FontType", name, [&] { return "FontType(" + q(name) + ")"; }, [&] { return inner_->FontType(name); });
}

int RecordingHwp::CharShadowType(std::string_view name) {
    return call(
        "CharShadowType", name, [&] { return "CharShadowType(" + q(name) + ")"; },
        [&] { return inner_->CharShadowType(name); });
}

int RecordingHwp::FindDir(std::string_view name) {
    return call(
        "FindDir", name, [&] { return "FindDir(" + q(name) + ")"; }, [&] { return inner_->FindDir(name); });
}

Ctrl RecordingHwp::HeadCtrl() {
    // The control found by the inner object goes through ours() within the body, so the journal
    // shows the same Ctrl that the caller receives.
    return call(
        "HeadCtrl", "", [] { return std::string("HeadCtrl()"); }, [&] { return ours(inner_->HeadCtrl()); });
}

bool RecordingHwp::SetPosBySet(const ParameterSet& pos) {
    return call(
        "SetPosBySet", "", [&] { return "SetPosBySet(" + show(pos) + ")"; }, [&] { return inner_->SetPosBySet(pos); });
}

bool RecordingHwp::FindCtrl() {
    return call(
        "FindCtrl", "", [] { return std::string("FindCtrl()"); }, [&] { return inner_->FindCtrl(); });
}

// The whole text goes into the journal as the result, quoted and escaped on one line however long
// it is.
std::string RecordingHwp::ClipboardText() {
    return call(
        "ClipboardText", "", [] { return std::string("ClipboardText()"); }, [&] { return inner_->ClipboardText(); });
}

// The id is passed to the inner object unchanged, so a Ctrl for the call can be built on the spot
// and no table of controls is needed. The ctrl_ methods below do the same.
Ctrl RecordingHwp::ctrl_next(int id) {
    return call(
        "Ctrl.Next", std::to_string(id), [&] { return ctrl_name(id) + ".Next()"; },
        [&] { return ours(Ctrl(*inner_, id).Next()); });
}

std::string RecordingHwp::ctrl_id(int id) {
    return call(
        "Ctrl.CtrlID", std::to_string(id), [&] { return ctrl_name(id) + ".CtrlID()"; },
        [&] { return Ctrl(*inner_, id).CtrlID(); });
}

// Unlike action_create_set(), this does not watch the set. Changes made to it show up together, in
// the entry of the SetProperties call that hands it back.
ParameterSet RecordingHwp::ctrl_properties(int id) {
    return call(
        "Ctrl.Properties", std::to_string(id), [&] { return ctrl_name(id) + ".Properties()"; },
        [&] { return Ctrl(*inner_, id).Properties(); });
}

// With a return_false or skip fault the properties are not applied, and the caller cannot tell, as
// there is no result.
void RecordingHwp::ctrl_set_properties(int id, const ParameterSet& set) {
    call(
        "Ctrl.SetProperties", std::to_string(id), [&] { return ctrl_name(id) + ".SetProperties(" + show(set) + ")"; },
        [&] { Ctrl(*inner_, id).SetProperties(set); });
}

ParameterSet RecordingHwp::ctrl_anchor_pos(int id, int type) {
    return call(
        "Ctrl.GetAnchorPos", std::to_string(id), [&] { return ctrl_name(id) + ".GetAnchorPos(" + show(type) + ")"; },
        [&] { return Ctrl(*inner_, id).GetAnchorPos(type); });
}

// ---- the factory --------------------------------------------------------------

RecordingFactory::RecordingFactory(HwpFactory& inner, Probe probe) : inner_(&inner), probe_(std::move(probe)) {}

// Same order as in RecordingHwp: `inner` must not be null, and ownership is taken after the
// delegated constructor has used it.
RecordingFactory::RecordingFactory(std::unique_ptr<HwpFactory> inner, Probe probe)
    : RecordingFactory(*inner, std::move(probe)) {
    owned_ = std::move(inner);
}

// The factory's counterpart of recorded_call(). Here `text` is a finished string, built whether or
// not there is a journal, and a successful entry has no result part, since the objects made have
// no show().
template <class Body>
auto RecordingFactory::step(std::string_view call, std::string_view arg, const std::string& text, Body&& body)
    -> decltype(body()) {
    using R = decltype(body());
    Journal* journal = probe_.journal.get();
    try {
        if (probe_.faults) {
            if (auto f = probe_.faults->fire(call, arg)) {
                switch (f->effect) {
                    case Fault::Effect::raise:
                        throw HwpError(f->text);
                    case Fault::Effect::missing_member:
                        throw MissingMemberError(f->text);
                    case Fault::Effect::wrapper_cache:
                        // Only here does this effect get its own exception type, so a caller can
                        // tell it from a plain HwpError.
                        throw WrapperCacheError(f->text);
                    case Fault::Effect::return_false:
                    case Fault::Effect::skip:
                        // Leaves the switch only: the step then runs and is journalled like one
                        // without a fault.
                        break;
                }
            }
        }
        if constexpr (std::is_void_v<R>) {
            body();
            if (journal) journal->add(text);
        } else {
            // The result is held while the entry is written, so the entry appears only after the
            // inner step has succeeded.
            R r = body();
            if (journal) journal->add(text);
            return r;
        }
    } catch (const HwpError& e) {
        if (journal) journal->add(text + " !! " + e.what());
        throw;
    }
}

void RecordingFactory::initialize_thread() {
    step("initialize_thread", "", "initialize_thread()", [&] { inner_->initialize_thread(); });
}

void RecordingFactory::uninitialize_thread() {
    step("uninitialize_thread", "", "uninitialize_thread()", [&] { inner_->uninitialize_thread(); });
}

void RecordingFactory::rebuild_wrapper_cache() {
    step("rebuild_wrapper_cache", "", "rebuild_wrapper_cache()", [&] { inner_->rebuild_wrapper_cache(); });
}

// A plain question to the inner factory, neither journalled nor open to faults.
std::filesystem::path RecordingFactory::wrapper_cache_dir(const std::filesystem::path& profile) const {
    return inner_->wrapper_cache_dir(profile);
}

std::unique_ptr<HwpObject> RecordingFactory::create_typed(std::string_view prog_id) {
    // A failure or a raising fault leaves through step(), so no wrapper is built without an
    // object.
    std::unique_ptr<HwpObject> made = step("create_typed", prog_id, "create_typed(" + q(prog_id) + ")",
                                           [&] { return inner_->create_typed(prog_id); });
    // The wrapper takes ownership of the object and a copy of the probe, so the object's calls go
    // to the same journal as the factory's steps.
    return std::make_unique<RecordingHwp>(std::move(made), probe_);
}

std::unique_ptr<HwpObject> RecordingFactory::create_late_bound(std::string_view prog_id) {
    std::unique_ptr<HwpObject> made = step("create_late_bound", prog_id, "create_late_bound(" + q(prog_id) + ")",
                                           [&] { return inner_->create_late_bound(prog_id); });
    return std::make_unique<RecordingHwp>(std::move(made), probe_);
}

}  // namespace tovi::hwp

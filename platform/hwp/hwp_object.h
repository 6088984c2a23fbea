#pragma once
// The Hangul automation object as the engine and the program drive it.
//
// Everything that types a document takes a `tovi::hwp::HwpObject&`. The call
// surface keeps the automation object's own names (HAction, HParameterSet,
// CreateAction, GetPos, MovePos, KeyIndicator, SaveAs, ...) so that typing code
// reads like the calls it makes:
//
//     hwp.HAction().Run("BreakPara");
//
//     auto& eq = hwp.HParameterSet("HEqEdit");          // HParameterSet.HEqEdit.HSet
//     hwp.HAction().GetDefault("EquationCreate", eq);
//     eq.SetItem("EqFontName", u8"HancomEQN");
//     eq.SetItem("Version", "Equation Version 60");
//     eq.SetItem("TreatAsChar", 1);
//     eq.SetItem("string", script);
//     eq.SetItem("BaseUnit", hwp.PointToHwpUnit(10));
//     hwp.HAction().Execute("EquationCreate", eq);
//
//     hwp::Action table = hwp.CreateAction("TableCreate");
//     hwp::ParameterSet set = table.CreateSet();
//     table.GetDefault(set);
//     set.SetItem("Rows", 2);
//     set.SetItem("Cols", 3);
//     hwp::ItemArray& widths = set.CreateItemArray("ColWidth", 3);
//     widths.SetItem(0, hwp.MiliToHwpUnit(45));
//     hwp::ParameterSet props = set.Item("TableProperties").as_set();
//     props.SetItem("TreatAsChar", 1);
//     set.SetItem("TableProperties", props);
//     table.Execute(set);
//
// Failures: every call that fails throws HwpError (or one of its kinds) with
// a text saying what failed. Results the callers test (SaveAs, Run of
// "NoteToNext", Execute) come back as bool.
//
// Controls: the chain of the body's controls is walked from HeadCtrl:
//
//     for (hwp::Ctrl c = hwp.HeadCtrl(); c; c = c.Next())
//         if (c.CtrlID() == "eqed") {
//             hwp::ParameterSet p = c.Properties();
//             p.SetItem("BaseUnit", hwp.PointToHwpUnit(11));
//             c.SetProperties(p);
//         }
//
// Threads: an object is used only by the thread that created it; a call from
// any other thread throws HwpError and changes nothing.
//
// Units: HWP units, 7200 to the inch, 100 to the point.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/error/error.h"

namespace tovi::hwp {

// ---- failures -----------------------------------------------------------------

// A failed automation call. what() is the failure's text.
class HwpError : public Error {
public:
    explicit HwpError(const std::string& text) : Error(ErrorKind::automation, text) {}
    std::string text() const { return what(); }
};

// The object has no member of that name (callers fall back on another form of
// the call, e.g. SetMessageBoxMode on the window).
class MissingMemberError : public HwpError {
public:
    using HwpError::HwpError;
};

// Typed creation found its cached typed wrapper damaged (a member of the
// cached wrapper is missing); the job repairs the cache and retries.
class WrapperCacheError : public HwpError {
public:
    using HwpError::HwpError;
};

// ---- item values ---------------------------------------------------------------

class Value;
class ParameterSet;

// An item array (CreateItemArray): a fixed number of entries, each a Value.
class ItemArray {
public:
    ItemArray() = default;
    explicit ItemArray(std::size_t count);

    std::size_t Count() const;  // defined after Value, which must be complete
    // Throws HwpError for an index outside 0..Count()-1.
    void SetItem(std::size_t index, Value value);
    const Value& Item(std::size_t index) const;

    const std::vector<Value>& entries() const { return entries_; }
    bool operator==(const ItemArray& other) const;

private:
    std::vector<Value> entries_;
};

// One item value: empty, integer, double, text (UTF-8), item array or item set.
class Value {
public:
    enum class Kind { empty, integer, real, text, array, set };

    Value() = default;
    Value(int v) : v_(std::int64_t{v}) {}
    Value(long v) : v_(std::int64_t{v}) {}
    Value(long long v) : v_(std::int64_t{v}) {}
    Value(unsigned v) : v_(std::int64_t{v}) {}
    Value(unsigned long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(bool v) : v_(std::int64_t{v ? 1 : 0}) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(const char8_t* v) : v_(std::string(reinterpret_cast<const char*>(v))) {}
    Value(const std::u8string& v) : v_(std::string(v.begin(), v.end())) {}
    Value(ItemArray v) : v_(std::move(v)) {}
    Value(const ParameterSet& v);

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool empty() const { return kind() == Kind::empty; }

    // Typed reads; a value of another kind throws HwpError. as_int accepts
    // a real with no fraction, as_real accepts an integer.
    std::int64_t as_int() const;
    double as_real() const;
    const std::string& as_text() const;
    const ItemArray& as_array() const;
    const ParameterSet& as_set() const;

    // Stable text form used by the journal and the document file:
    // 12, 1.5, "text" (JSON string escapes), [1, 2], {Name=1, ...}, <empty>.
    std::string to_string() const;

    bool operator==(const Value& other) const;

private:
    // An item set held by value: copies copy the set.
    struct SetBox {
        std::unique_ptr<ParameterSet> set;
        explicit SetBox(const ParameterSet& s);
        SetBox(const SetBox& o);
        SetBox(SetBox&&) noexcept = default;
        SetBox& operator=(const SetBox& o);
        SetBox& operator=(SetBox&&) noexcept = default;
        ~SetBox();
    };
    std::variant<std::monostate, std::int64_t, double, std::string, ItemArray, SetBox> v_;
};

inline std::size_t ItemArray::Count() const { return entries_.size(); }

// Told of every item assignment on a set it watches; may throw HwpError to
// fail the assignment. Implementations use it for their call journal.
class SetObserver {
public:
    virtual ~SetObserver() = default;
    virtual void on_set_item(const std::string& set_name, std::string_view item, const Value& value) = 0;
};

// Where a parameter set keeps its items, in the order they were first set.
// LocalItemStore, in this process, is every set's store unless one is given;
// a store over a live automation object's set would read and write through
// to it (and hand out its own entries for CreateItemArray/CreateItemSet).
class ItemStore {
public:
    struct Entry {
        std::string name;
        Value value;
        bool assigned = false;
    };
    virtual ~ItemStore() = default;
    virtual Entry* find(std::string_view name) = 0;
    virtual const Entry* find(std::string_view name) const = 0;
    // Sets the item (adding it at the end when new) and returns its entry.
    virtual Entry& put(std::string_view name, Value value, bool assigned) = 0;
    virtual void remove(std::string_view name) = 0;
    virtual void clear() = 0;
    virtual const std::vector<Entry>& entries() const = 0;
    // Makes `items` (distinct names) the store's items, as clear() and a put
    // of each in order would. A non-zero `stamp` (from new_stamp()) says
    // that the same stamp always comes with the same items, so a store may
    // keep what it knows it still holds.
    virtual void assign(const std::vector<Entry>& items, std::uint64_t stamp) {
        (void)stamp;
        clear();
        for (const Entry& e : items) put(e.name, e.value, e.assigned);
    }
    // A stamp no list of items had before (never 0).
    static std::uint64_t new_stamp();
};

// A set of fifty items is cleared and filled again on every GetDefault of a
// character shape, so items are found by a hash of their name, and after a
// clear the entries that come again in the same order as before take back
// their old places (no new name, no new index entry). A stamped assign of
// the items it already holds puts back only the entries written since.
class LocalItemStore final : public ItemStore {
public:
    Entry* find(std::string_view name) override;
    const Entry* find(std::string_view name) const override;
    Entry& put(std::string_view name, Value value, bool assigned) override;
    void remove(std::string_view name) override;
    void clear() override;
    const std::vector<Entry>& entries() const override { return items_; }
    // Items of the same names in the same order take the new values in place.
    void assign(const std::vector<Entry>& items, std::uint64_t stamp) override;

private:
    void touch(std::size_t item);
    void forget_stamp() {
        stamp_ = 0;
        touched_.clear();
    }

    std::ptrdiff_t index_of(std::string_view name) const;
    void index(std::size_t item);
    void reindex();
    void stop_repeating();

    std::vector<Entry> items_;
    // By item; while repeating, by entry of before_ (the first items_.size()
    // are items_').
    std::vector<std::uint64_t> hashes_;
    // Open addressing (item + 1; 0 free), once there are more than a few
    // items. While repeating it still indexes before_: an index at or past
    // items_.size() is passed over.
    std::vector<std::uint32_t> slots_;
    // The entries before the last clear; items_ repeats its first
    // items_.size() while `repeating_`.
    std::vector<Entry> before_;
    bool repeating_ = false;
    // items_ are those of the last assign stamped `stamp_` but for the
    // entries at `touched_` (0: no such assign).
    std::uint64_t stamp_ = 0;
    std::vector<std::uint32_t> touched_;
};

// A parameter set: named items in the order they were first set, each
// remembering whether the caller assigned it since the last fill.
//
// GetDefault fills a set with the action's defaults and current values and
// clears the assignment marks; SetItem marks an item assigned. An action that
// changes what is selected (CharShape, CellBorderFill, ...) applies only the
// assigned items, so "only assigned items change".
class ParameterSet {
public:
    ParameterSet() : store_(std::make_unique<LocalItemStore>()) {}
    // `set_id` names the kind of set ("EqEdit", "CharShape", "TableCreation").
    // The items live in `store` (in this process when none is given).
    explicit ParameterSet(std::string set_id, std::unique_ptr<ItemStore> store = nullptr);
    // A copy is a plain set in this process: it does not share the
    // original's store or observers. Assignment keeps the target's own store
    // and observers and writes the items into that store.
    ParameterSet(const ParameterSet& o);
    ParameterSet(ParameterSet&& o) noexcept;
    ParameterSet& operator=(const ParameterSet& o);
    ParameterSet& operator=(ParameterSet&& o) noexcept;

    const std::string& SetID() const { return id_; }

    // Assigns an item (marks it assigned).
    void SetItem(std::string_view name, Value value);
    // The item's value; the empty Value when the set has no such item.
    Value Item(std::string_view name) const;
    // The same without a copy, valid until the set next changes.
    const Value& value(std::string_view name) const;
    bool ItemExist(std::string_view name) const;
    void RemoveItem(std::string_view name);

    // Creates (or replaces) an item array of `count` empty entries and
    // returns it for SetItem(index, ...).
    ItemArray& CreateItemArray(std::string_view name, std::size_t count);
    // Creates (or replaces) an item set and returns it.
    ParameterSet& CreateItemSet(std::string_view name, std::string_view set_id);

    // Typed reads of an item; a missing item or one of another kind throws
    // HwpError naming the set and the item.
    std::int64_t get_int(std::string_view name) const;
    double get_real(std::string_view name) const;
    std::string get_text(std::string_view name) const;

    // --- for implementations ---
    // Reports every later SetItem on this set as `name`.`item` to `observer`,
    // after the observers already watching it (an implementation and a
    // recorder around it can both watch one set).
    void watch(std::shared_ptr<SetObserver> observer, std::string name);
    // Sets an item without marking it assigned (defaults, current values).
    void fill(std::string_view name, Value value);
    // True when the caller assigned the item since the last fill.
    bool assigned(std::string_view name) const;
    // Removes every item (GetDefault starts from here).
    void clear() { store_->clear(); }
    // Every item of `items` (distinct names), in place of the set's, without
    // telling the observers: a GetDefault of known values in one step.
    // `stamp` as for ItemStore::assign.
    void fill_all(const std::vector<ItemStore::Entry>& items, std::uint64_t stamp = 0) { store_->assign(items, stamp); }

    using Entry = ItemStore::Entry;
    const std::vector<Entry>& entries() const { return store_->entries(); }
    // "{Name=value, ...}" of every item (assigned_only: only assigned ones).
    std::string to_string(bool assigned_only = false) const;

    bool operator==(const ParameterSet& other) const;

private:
    void take_items(const ParameterSet& o);
    // Reads go through here, so that a store sees them as reads.
    const ItemStore& store() const { return *store_; }

    std::string id_;
    std::unique_ptr<ItemStore> store_;
    std::vector<std::pair<std::shared_ptr<SetObserver>, std::string>> observers_;
};

// ---- positions and indicators -----------------------------------------------------

// A cursor position as GetPos gives it and MovePos takes it back.
struct Pos {
    int list = 0;  // 0: body text; sub-lists (cells, notes) have their own ids
    int para = 0;  // paragraph within the list, from 0
    int pos = 0;   // position within the paragraph, from 0
    bool operator==(const Pos&) const = default;
};

// MovePos move codes.
enum MoveCode : int {
    moveMain = 0,          // (para, pos) in the body text
    moveCurList = 1,       // (para, pos) in the cursor's list
    moveTopOfFile = 2,     // start of the document
    moveBottomOfFile = 3,  // end of the document
    moveStartOfLine = 22,  // start of the cursor's line
    moveEndOfLine = 23,    // end of the cursor's line
};
// Sub-list ids start here so that a Pos from GetPos can always be handed back
// to MovePos (its list doubles as the move code).
inline constexpr int kFirstSubList = 100;

// KeyIndicator's result, entries in the automation object's order (0 to 8):
// ok, sec_count, sec_no, page, column, line, pos, overwrite, ctrl_name. The
// last one holds the cell name in parentheses ("(B2)") when the cursor is in
// a table cell, else the empty text. Page, column and line count from 1.
struct KeyIndicatorInfo {
    bool ok = true;
    int sec_count = 1;
    int sec_no = 1;
    int page = 1;
    int column = 1;
    int line = 1;
    int pos = 1;
    bool overwrite = false;
    std::string ctrl_name;
};

// ---- actions ----------------------------------------------------------------------

class HwpObject;

// HAction: actions by name.
class Actions {
public:
    virtual ~Actions() = default;
    // Runs a plain action on the cursor or the selection. False when the
    // action did not apply (e.g. "NoteToNext" at the last endnote).
    virtual bool Run(std::string_view action) = 0;
    // Fills `set` with the action's defaults and the current values.
    virtual bool GetDefault(std::string_view action, ParameterSet& set) = 0;
    // Carries the action out with `set`; true when it was carried out.
    virtual bool Execute(std::string_view action, ParameterSet& set) = 0;
};

// An action object from CreateAction. Cheap to copy; valid while its object
// lives.
class Action {
public:
    Action(HwpObject& owner, std::string name) : owner_(&owner), name_(std::move(name)) {}
    const std::string& ActID() const { return name_; }
    // A fresh, empty parameter set of the action's kind.
    ParameterSet CreateSet();
    bool GetDefault(ParameterSet& set);
    bool Execute(ParameterSet& set);
    // Runs the action without a set.
    bool Run();

private:
    HwpObject* owner_;
    std::string name_;
};

// One document window (XHwpWindows.Item(i)).
class HwpWindow {
public:
    virtual ~HwpWindow() = default;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual long SetMessageBoxMode(long mode) = 0;
};

class HwpWindows {
public:
    virtual ~HwpWindows() = default;
    virtual int Count() const = 0;
    // Throws HwpError for an index outside 0..Count()-1.
    virtual HwpWindow& Item(int index) = 0;
};

// One control of the document's control chain (HeadCtrl, Next). Cheap to
// copy; valid while its object lives. A null control (false) ends the chain.
class Ctrl {
public:
    Ctrl() = default;
    Ctrl(HwpObject& owner, int id) : owner_(&owner), id_(id) {}
    explicit operator bool() const { return owner_ != nullptr && id_ >= 0; }
    // The implementation's number for the control; -1 for the null control.
    int id() const { return *this ? id_ : -1; }

    // The next control of the chain; the null control after the last one.
    Ctrl Next();
    // The control's kind: "eqed" equation, "tbl" table, "gso" picture, "en"
    // endnote.
    std::string CtrlID();
    // A copy of the control's properties (equation: String, BaseUnit,
    // Version, EqFontName, TreatAsChar; table: Rows, Cols, TreatAsChar;
    // other kinds: an empty set of their kind).
    ParameterSet Properties();
    // Writes every item of `set` back (the Properties assignment); items the
    // control has no use for are ignored, a value of the wrong kind throws.
    void SetProperties(const ParameterSet& set);
    // The place of the control in the list that holds it: a "ListParaPos"
    // set with List, Para and Pos (type 0, the only type).
    ParameterSet GetAnchorPos(int type);

private:
    HwpObject* owner_ = nullptr;
    int id_ = -1;
};

// ---- the automation object -------------------------------------------------------------

class HwpObject {
public:
    virtual ~HwpObject() = default;
    HwpObject() = default;
    HwpObject(const HwpObject&) = delete;
    HwpObject& operator=(const HwpObject&) = delete;

    // Set-up.
    virtual bool RegisterModule(std::string_view module_type, std::string_view module_data) = 0;
    // Opens a document file as the current document; false (or HwpError)
    // when it cannot be read.
    virtual bool Open(const std::string& path, std::string_view format = "HWP", std::string_view options = "") = 0;
    // Returns the previous mode.
    virtual long SetMessageBoxMode(long mode) = 0;
    virtual HwpWindows& XHwpWindows() = 0;

    // Files. SaveAs writes the document to `path` and makes it the document's
    // path; false means nothing was saved. Save writes the document to its
    // own path (the argument, when given, is not a target).
    virtual bool SaveAs(const std::string& path, std::string_view format = "HWP", std::string_view options = "") = 0;
    virtual bool Save(std::string_view arg = {}) = 0;
    // Closes the document and the object; later calls throw HwpError.
    virtual void Quit() = 0;
    // The document's path ("" before Open/SaveAs).
    virtual std::string Path() const = 0;
    // Why saving the current document would lose some of it (content the
    // object cannot write back); "" when it can be saved whole. Asked before
    // work that ends in a save, so that a refusal comes before the work.
    virtual std::string save_refusal() const = 0;

    // Actions and parameter sets.
    virtual Actions& HAction() = 0;
    // The object's own Run: the same as HAction().Run.
    virtual bool Run(std::string_view action) = 0;
    // The object's persistent set of that name ("HEqEdit", "HCharShape",
    // "HInsertText", "HStyle", "HCellBorderFill", "HTableCreation",
    // "HGotoE", "HFindReplace", "HSecDef"), i.e. HParameterSet.<name>.HSet
    // (a property of the member, such as HGotoE's SetSelectionIndex, is an
    // item of that set). Throws MissingMemberError for a name
    // the object does not have.
    virtual ParameterSet& HParameterSet(std::string_view name) = 0;
    Action CreateAction(std::string_view name) { return create_action(name); }

    // Cursor.
    virtual Pos GetPos() = 0;
    // Moves by code (MoveCode) or, with a list id from GetPos, to (list,
    // para, pos). False when the place does not exist; the cursor then stays.
    virtual bool MovePos(int code, int para = 0, int pos = 0) = 0;
    bool MovePos(const Pos& p) { return MovePos(p.list, p.para, p.pos); }
    // Puts the cursor at (list, para, pos) as GetPos gave them. Unlike
    // MovePos, whose first argument is a move code, the list is always a
    // list id here, so a position inside a cell or a note comes back where
    // it was. False when the place does not exist; the cursor then stays.
    virtual bool SetPos(int list, int para, int pos) = 0;
    bool SetPos(const Pos& p) { return SetPos(p.list, p.para, p.pos); }
    virtual KeyIndicatorInfo KeyIndicator() = 0;

    // Pictures: embeds the file's bytes at the cursor as one character of
    // the given size in millimetres (size_option 1). Throws HwpError when the
    // file cannot be read.
    virtual bool InsertPicture(const std::string& path, bool embedded, int size_option, bool reverse, bool watermark,
                               int effect, double width_mm, double height_mm) = 0;

    // Units.
    virtual long PointToHwpUnit(double points) = 0;
    virtual long MiliToHwpUnit(double mm) = 0;
    // "None", "Solid", "Dash", "Dot", ... to the line-type number.
    virtual int HwpLineType(std::string_view name) = 0;

    // Values of the automation object. RGBColor: red + green * 256 + blue *
    // 65536 (each 0-255, else HwpError). FontType: "Rep" 0, "TTF" 1, "HFT" 2.
    // CharShadowType: "None" 0, "Drop" 1, "Continuous" 2. FindDir: "Forward"
    // 0, "Backward" 1, "AllDoc" 2. Another name throws HwpError.
    virtual long RGBColor(int red, int green, int blue) = 0;
    virtual int FontType(std::string_view name) = 0;
    virtual int CharShadowType(std::string_view name) = 0;
    virtual int FindDir(std::string_view name) = 0;

    // Control chain: the body's controls in document order (controls inside
    // cells and notes are not on it). The null control when there is none.
    virtual Ctrl HeadCtrl() = 0;
    // Cursor to the place of a "ListParaPos" set (List, Para, Pos), as
    // GetAnchorPos gives it. False when the place does not exist.
    virtual bool SetPosBySet(const ParameterSet& pos) = 0;
    // Selects the control at the cursor. False when the position at the
    // cursor holds no control.
    virtual bool FindCtrl() = 0;

    // The text view of what the last "Copy" or "Cut" put into the transfer
    // buffer ("" when nothing was ever copied): characters as typed,
    // paragraph ends as CR LF, controls left out. The buffer is our own,
    // never the system clipboard.
    virtual std::string ClipboardText() = 0;

protected:
    friend class Action;
    friend class Ctrl;
    virtual Ctrl ctrl_next(int id) = 0;
    virtual std::string ctrl_id(int id) = 0;
    virtual ParameterSet ctrl_properties(int id) = 0;
    virtual void ctrl_set_properties(int id, const ParameterSet& set) = 0;
    virtual ParameterSet ctrl_anchor_pos(int id, int type) = 0;
    virtual Action create_action(std::string_view name) = 0;
    virtual ParameterSet action_create_set(const std::string& action) = 0;
    virtual bool action_get_default(const std::string& action, ParameterSet& set) = 0;
    virtual bool action_execute(const std::string& action, ParameterSet& set) = 0;
    virtual bool action_run(const std::string& action) = 0;
};

inline ParameterSet Action::CreateSet() { return owner_->action_create_set(name_); }
inline bool Action::GetDefault(ParameterSet& set) { return owner_->action_get_default(name_, set); }
inline bool Action::Execute(ParameterSet& set) { return owner_->action_execute(name_, set); }
inline bool Action::Run() { return owner_->action_run(name_); }

// A call on the null control throws HwpError.
inline Ctrl Ctrl::Next() { return *this ? owner_->ctrl_next(id_) : throw HwpError("빈 컨트롤의 Next"); }
inline std::string Ctrl::CtrlID() { return *this ? owner_->ctrl_id(id_) : throw HwpError("빈 컨트롤의 CtrlID"); }
inline ParameterSet Ctrl::Properties() {
    return *this ? owner_->ctrl_properties(id_) : throw HwpError("빈 컨트롤의 Properties");
}
inline void Ctrl::SetProperties(const ParameterSet& set) {
    if (!*this) throw HwpError("빈 컨트롤의 Properties");
    owner_->ctrl_set_properties(id_, set);
}
inline ParameterSet Ctrl::GetAnchorPos(int type) {
    return *this ? owner_->ctrl_anchor_pos(id_, type) : throw HwpError("빈 컨트롤의 GetAnchorPos");
}

// ---- creation ---------------------------------------------------------------------

// How the job pipeline brings up an automation object. Creation and every
// later call happen on one thread; initialize_thread/uninitialize_thread
// bracket that thread's use.
class HwpFactory {
public:
    virtual ~HwpFactory() = default;

    // Per-thread initialisation (before any creation) and its end.
    virtual void initialize_thread() = 0;
    virtual void uninitialize_thread() = 0;
    // Makes the typed-wrapper cache writable and rebuilds it.
    virtual void rebuild_wrapper_cache() = 0;
    // The cache's folder inside <profile>/AppData/Local/temp.
    virtual std::filesystem::path wrapper_cache_dir(const std::filesystem::path& profile) const = 0;
    // Whether the objects show their documents to the member in a window of
    // their own, where edits left unsaved can still be saved by hand. When
    // they do not, an edit that is not saved is lost with the object.
    virtual bool shows_documents() const = 0;

    // Typed creation; throws WrapperCacheError for a damaged cache, HwpError
    // otherwise (a missing registration carries "-2147221005" and the
    // system's message "Invalid class string" in its text).
    virtual std::unique_ptr<HwpObject> create_typed(std::string_view prog_id) = 0;
    // Late-bound creation; throws HwpError.
    virtual std::unique_ptr<HwpObject> create_late_bound(std::string_view prog_id) = 0;
};

inline constexpr std::string_view kProgId = "HWPFrame.HwpObject";

// The factory of this build (process-wide, never destroyed before exit).
HwpFactory& default_factory();

}  // namespace tovi::hwp

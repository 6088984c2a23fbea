/*
 * Holds named, typed items: a Value is a variant that may itself contain an array or a whole set,
 * and a ParameterSet is an id over an item store. LocalItemStore keeps its entries in insertion
 * order and finds them by linear scan or through a hash table. SetItem tells the observers and
 * marks an item assigned, while fill and set assignment write to the store without telling them.
 * Refilling is kept cheap in two ways: clear() retains the old entries for reuse, and assign()
 * with an unchanged stamp restores just the touched ones. All side tables refer to entries by
 * position, so they must follow any reordering.
 */
#include "platform/hwp/hwp_object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

namespace tovi::hwp {

// ---- ItemArray ---------------------------------------------------------------

ItemArray::ItemArray(std::size_t count) : entries_(count) {}

// The size is fixed at construction, so writing never grows the array: with a count of 3, indexes
// 0 to 2 are accepted and 3 throws before anything changes.
void ItemArray::SetItem(std::size_t index, Value value) {
    if (index >= entries_.size())
        throw HwpError("ItemArray 색인 범위 밖: " + std::to_string(index) + " / " + std::to_string(entries_.size()));
    entries_[index] = std::move(value);
}

const Value& ItemArray::Item(std::size_t index) const {
    if (index >= entries_.size())
        throw HwpError("ItemArray 색인 범위 밖: " + std::to_string(index) + " / " + std::to_string(entries_.size()));
    return entries_[index];
}

bool ItemArray::operator==(const ItemArray& other) const { return entries_ == other.entries_; }

// ---- Value -------------------------------------------------------------------

Value::SetBox::SetBox(const ParameterSet& s) : set(std::make_unique<ParameterSet>(s)) {}
// Copying a box copies the whole nested set, so two Values never share one.
Value::SetBox::SetBox(const SetBox& o) : set(std::make_unique<ParameterSet>(*o.set)) {}
Value::SetBox& Value::SetBox::operator=(const SetBox& o) {
    // The new copy is complete before the old set is released, so o may even live inside the set
    // being replaced.
    if (this != &o) set = std::make_unique<ParameterSet>(*o.set);
    return *this;
}
Value::SetBox::~SetBox() = default;

Value::Value(const ParameterSet& v) : v_(std::in_place_type<SetBox>, v) {}

namespace {
const char* kind_name(Value::Kind k) {
    switch (k) {
        case Value::Kind::empty:
            return "빈 값";
        case Value::Kind::integer:
            return "정수";
        case Value::Kind::real:
            return "실수";
        case Value::Kind::text:
            return "문자열";
        case Value::Kind::array:
            return "배열";
        case Value::Kind::set:
            return "항목 집합";
    }
    return "?";
}

// Takes the wanted kind first and the actual kind second; the message reads in that order.
[[noreturn]] void wrong_kind(Value::Kind want, Value::Kind got) {
    throw HwpError(std::string("값의 종류가 다름: ") + kind_name(want) + " 대신 " + kind_name(got));
}
}  // namespace

std::int64_t Value::as_int() const {
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    if (const auto* d = std::get_if<double>(&v_)) {
        // A real is accepted when it has no fraction: 3.0 reads as 3, while 3.5 falls through and
        // throws.
        if (std::trunc(*d) == *d) return static_cast<std::int64_t>(*d);
    }
    wrong_kind(Kind::integer, kind());
}

double Value::as_real() const {
    if (const auto* d = std::get_if<double>(&v_)) return *d;
    // Integers always convert, but a double holds them exactly only up to 2^53 in magnitude;
    // larger ones may be rounded.
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    wrong_kind(Kind::real, kind());
}

const std::string& Value::as_text() const {
    if (const auto* s = std::get_if<std::string>(&v_)) return *s;
    wrong_kind(Kind::text, kind());
}

const ItemArray& Value::as_array() const {
    if (const auto* a = std::get_if<ItemArray>(&v_)) return *a;
    wrong_kind(Kind::array, kind());
}

const ParameterSet& Value::as_set() const {
    if (const auto* b = std::get_if<SetBox>(&v_)) return *b->set;
    wrong_kind(Kind::set, kind());
}

std::string Value::to_string() const {
    switch (kind()) {
        case Kind::empty:
            return "<empty>";
        case Kind::integer:
            return std::to_string(std::get<std::int64_t>(v_));
        case Kind::real: {
            // Shortest form that reads back the same double; stable across runs.
            return nlohmann::json(std::get<double>(v_)).dump();
        }
        case Kind::text:
            // Quoted and escaped as JSON, so separators inside the text cannot be confused with
            // those of the array or set around it. dump() throws on text that is not valid UTF-8.
            return nlohmann::json(std::get<std::string>(v_)).dump();
        case Kind::array: {
            std::string out = "[";
            const auto& entries = std::get<ItemArray>(v_).entries();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (i) out += ", ";
                out += entries[i].to_string();
            }
            return out + "]";
        }
        case Kind::set:
            return std::get<SetBox>(v_).set->to_string();
    }
    return {};
}

bool Value::operator==(const Value& other) const {
    // Kinds must match before values are compared, so integer 1 and real 1.0 are not equal
    // although as_real() reads both alike.
    if (kind() != other.kind()) return false;
    if (kind() == Kind::set) return as_set() == other.as_set();
    return std::visit(
        [&other](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, SetBox>) {
                // Sets were already compared above through as_set(); this branch just lets the
                // visitor compile for every alternative.
                return false;
            } else {
                return a == std::get<T>(other.v_);
            }
        },
        v_);
}

// ---- ParameterSet ------------------------------------------------------------

namespace {
// Up to this many items slots_ stays empty and lookups scan items_; the ninth item brings in the
// hash table.
constexpr std::size_t kLinearItems = 8;

// Item names differ at their start or their end ("FaceNameHangul",
// "FaceNameLatin", "SizeHangul"): eight bytes of each and the length.
std::uint64_t name_hash(std::string_view name) {
    if (name.empty()) return 0;
    std::uint64_t head = 0, tail = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 8);
    // For "FaceNameHangul" head is "FaceName" and tail is "meHangul". The two overlap in names
    // shorter than 16 bytes; in longer ones the middle is not hashed, so equal hashes do not prove
    // equal names.
    std::memcpy(&head, name.data(), n);
    std::memcpy(&tail, name.data() + name.size() - n, n);
    std::uint64_t h = (head * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL) ^ name.size();
    // Slots are chosen by the low bits, so the high bits of the products are folded down into
    // them.
    return h ^ (h >> 31);
}
}  // namespace

std::ptrdiff_t LocalItemStore::index_of(std::string_view name) const {
    const std::size_t count = items_.size();
    if (slots_.empty()) {
        // A few names are compared sooner than a hash is made.
        for (std::size_t i = 0; i < count; ++i)
            if (items_[i].name == name) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    const std::uint64_t hash = name_hash(name);
    const std::size_t mask = slots_.size() - 1;
    // Linear probing with wraparound. It ends because index() and reindex() keep the table at most
    // half full, so a zero slot is always met.
    for (std::size_t s = hash & mask; slots_[s] != 0; s = (s + 1) & mask) {
        // Slots store the position plus one, which leaves zero free to mean an empty slot.
        const std::size_t i = slots_[s] - 1;
        // After clear() the slots still describe the retained entries; positions not yet put again
        // lie at or beyond count and must not be reported as found.
        if (i < count && hashes_[i] == hash && items_[i].name == name) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

void LocalItemStore::index(std::size_t item) {
    if (slots_.empty()) {
        if (items_.size() > kLinearItems) reindex();
        return;
    }
    // Keeps at least two slots per item: 16 items fit in 32 slots, and the 17th makes reindex()
    // build 64.
    if (2 * items_.size() > slots_.size()) {
        reindex();
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = hashes_[item] & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(item + 1);
}

// Rebuilds the table from hashes_, which must already match items_ entry for entry. Needed
// whenever positions change, since slots hold positions.
void LocalItemStore::reindex() {
    slots_.clear();
    if (items_.size() <= kLinearItems) return;
    std::size_t size = 32;
    while (size < 2 * items_.size()) size *= 2;
    slots_.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        std::size_t s = hashes_[i] & mask;
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = static_cast<std::uint32_t>(i + 1);
    }
}

void LocalItemStore::touch(std::size_t item) {
    // Once the list is as long as the set, tracking writes gains nothing over comparing
    // everything, so the stamp is given up. The same item may be listed more than once.
    if (touched_.size() >= items_.size()) return forget_stamp();
    touched_.push_back(static_cast<std::uint32_t>(item));
}

void LocalItemStore::stop_repeating() {
    if (!repeating_) return;
    repeating_ = false;
    before_.clear();
    // During a refill hashes_ still covers all the retained entries; it is cut to those actually
    // put again before the index is rebuilt.
    hashes_.resize(items_.size());
    reindex();
}

std::uint64_t ItemStore::new_stamp() {
    static std::atomic<std::uint64_t> last{0};
    // The first stamp is 1, because zero stands for no stamp. The atomic counter keeps stamps
    // distinct across threads.
    return ++last;
}

ItemStore::Entry* LocalItemStore::find(std::string_view name) {
    const std::ptrdiff_t i = index_of(name);
    if (i < 0) return nullptr;
    // The caller may write through it.
    if (stamp_ != 0) touch(static_cast<std::size_t>(i));
    return &items_[static_cast<std::size_t>(i)];
}

const ItemStore::Entry* LocalItemStore::find(std::string_view name) const {
    const std::ptrdiff_t i = index_of(name);
    return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

ItemStore::Entry& LocalItemStore::put(std::string_view name, Value value, bool assigned) {
    // After clear() on A, B, C, putting A and B again takes over the old entries with their names,
    // hashes and slots. Putting D next breaks the sequence: the hashes are cut to two, the index
    // is rebuilt, and D is added the ordinary way.
    if (repeating_) {
        const std::size_t next = items_.size();
        // before_ held every name once, so its next entry is not among items_.
        if (next < before_.size() && before_[next].name == name) {
            Entry& e = items_.emplace_back(std::move(before_[next]));
            e.value = std::move(value);
            e.assigned = assigned;
            return e;
        }
        stop_repeating();
    }
    if (const std::ptrdiff_t i = index_of(name); i >= 0) {
        if (stamp_ != 0) touch(static_cast<std::size_t>(i));
        Entry& e = items_[static_cast<std::size_t>(i)];
        e.value = std::move(value);
        e.assigned = assigned;
        return e;
    }
    // A new name means the entries no longer line up with the stamped list, so assign() may not
    // take its short path.
    forget_stamp();
    items_.push_back(Entry{std::string(name), std::move(value), assigned});
    // The hash goes in before index() runs, which reads it by position.
    hashes_.push_back(name_hash(name));
    index(items_.size() - 1);
    return items_.back();
}

void LocalItemStore::remove(std::string_view name) {
    forget_stamp();
    // Must come before the erase, so that hashes_ has exactly one element per item and both
    // vectors shift together.
    stop_repeating();
    const std::ptrdiff_t i = index_of(name);
    if (i < 0) return;
    items_.erase(items_.begin() + i);
    hashes_.erase(hashes_.begin() + i);
    reindex();
}

// Makes the entries equal to the given list. A nonzero stamp promises that the list is the same
// one as on the last call with that stamp, so a changed list needs a new stamp.
void LocalItemStore::assign(const std::vector<Entry>& items, std::uint64_t stamp) {
    stop_repeating();
    // A set filled again with the defaults it was filled with: only what the
    // caller wrote since differs. Too many writes and the whole copy is as cheap.
    if (stamp != 0 && stamp == stamp_ && items_.size() == items.size() && touched_.size() <= items.size()) {
        for (const std::uint32_t i : touched_) {
            // Most writes put back the value the set was filled with.
            if (!(items_[i].value == items[i].value)) items_[i].value = items[i].value;
            items_[i].assigned = items[i].assigned;
        }
        touched_.clear();
        return;
    }
    forget_stamp();
    bool same = items_.size() == items.size();
    // Names must agree in order as well as content; then hashes_ and slots_ remain valid and only
    // values and flags are written.
    for (std::size_t i = 0; same && i < items.size(); ++i) same = items_[i].name == items[i].name;
    if (same) {
        // Two character shapes in turn (a run and the text after it) differ
        // in an item or two: the equal values stay where they are.
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!(items_[i].value == items[i].value)) items_[i].value = items[i].value;
            items_[i].assigned = items[i].assigned;
        }
    } else {
        items_ = items;
        hashes_.clear();
        for (const Entry& e : items_) hashes_.push_back(name_hash(e.name));
        reindex();
    }
    // Set last, once the entries really match the list the stamp stands for.
    stamp_ = stamp;
}

void LocalItemStore::clear() {
    forget_stamp();
    // A second clear() in a row keeps the entries retained by the first, so the next fill can
    // still reuse them.
    if (items_.empty()) return;
    // The hashes and the index stay those of the entries kept in before_.
    hashes_.resize(items_.size());
    std::swap(items_, before_);
    items_.clear();
    repeating_ = true;
}

ParameterSet::ParameterSet(std::string set_id, std::unique_ptr<ItemStore> store)
    : id_(std::move(set_id)), store_(store ? std::move(store) : std::make_unique<LocalItemStore>()) {}

// The copy always gets a local store, whatever store the source uses, and does not take over its
// observers.
ParameterSet::ParameterSet(const ParameterSet& o) : id_(o.id_), store_(std::make_unique<LocalItemStore>()) {
    take_items(o);
}

// The moved-from set stays usable, empty, in this process.
ParameterSet::ParameterSet(ParameterSet&& o) noexcept
    : id_(std::move(o.id_)),
      store_(std::exchange(o.store_, std::make_unique<LocalItemStore>())),
      observers_(std::move(o.observers_)) {}

void ParameterSet::take_items(const ParameterSet& o) {
    store_->clear();
    // Writes straight to the store, so observers are not told and each assigned flag is carried
    // over. Since the store was just cleared, a source with the same names in the same order
    // reuses the old entries.
    for (const Entry& e : o.entries()) store_->put(e.name, e.value, e.assigned);
}

ParameterSet& ParameterSet::operator=(const ParameterSet& o) {
    if (this != &o) {
        id_ = o.id_;
        take_items(o);
    }
    return *this;
}

ParameterSet& ParameterSet::operator=(ParameterSet&& o) noexcept {
    if (this != &o) {
        // Items are copied rather than the store taken over, so this set keeps its own store and
        // observers; the source is then emptied.
        id_ = std::move(o.id_);
        take_items(o);
        o.store_->clear();
    }
    return *this;
}

void ParameterSet::watch(std::shared_ptr<SetObserver> observer, std::string name) {
    observers_.emplace_back(std::move(observer), std::move(name));
}

void ParameterSet::SetItem(std::string_view name, Value value) {
    // Observers run before the store changes, so they can still read the old item, and one that
    // throws leaves it in place.
    for (const auto& [observer, watch_name] : observers_) observer->on_set_item(watch_name, name, value);
    store_->put(name, std::move(value), true);
}

// For values the caller did not set: observers are not told, and an item that was marked assigned
// loses the mark.
void ParameterSet::fill(std::string_view name, Value value) { store_->put(name, std::move(value), false); }

Value ParameterSet::Item(std::string_view name) const { return value(name); }

const Value& ParameterSet::value(std::string_view name) const {
    // A missing item reads as an empty Value, so the result cannot tell it from an item that is
    // stored empty; ItemExist() can.
    static const Value none;
    const Entry* e = store().find(name);
    return e ? e->value : none;
}

bool ParameterSet::ItemExist(std::string_view name) const { return store().find(name) != nullptr; }

bool ParameterSet::assigned(std::string_view name) const {
    const Entry* e = store().find(name);
    return e && e->assigned;
}

void ParameterSet::RemoveItem(std::string_view name) { store_->remove(name); }

ItemArray& ParameterSet::CreateItemArray(std::string_view name, std::size_t count) {
    // Replaces any earlier item of that name. The array is looked up afterwards because the store
    // holds its own Value; adding more items may move it, so the reference should be used at once.
    SetItem(name, ItemArray(count));
    // The stored array is handed out so SetItem(i, ...) lands in the set.
    return const_cast<ItemArray&>(store_->find(name)->value.as_array());
}

ParameterSet& ParameterSet::CreateItemSet(std::string_view name, std::string_view set_id) {
    SetItem(name, ParameterSet(std::string(set_id)));
    return const_cast<ParameterSet&>(store_->find(name)->value.as_set());
}

namespace {
[[noreturn]] void missing_item(const std::string& set, std::string_view name) {
    throw HwpError("항목 없음: " + set + "." + std::string(name));
}
}  // namespace

std::int64_t ParameterSet::get_int(std::string_view name) const {
    const Entry* e = store().find(name);
    // An item that exists but is empty counts as missing here; one of an unsuitable kind throws
    // from as_int() instead.
    if (!e || e->value.empty()) missing_item(id_, name);
    return e->value.as_int();
}

double ParameterSet::get_real(std::string_view name) const {
    const Entry* e = store().find(name);
    if (!e || e->value.empty()) missing_item(id_, name);
    return e->value.as_real();
}

std::string ParameterSet::get_text(std::string_view name) const {
    const Entry* e = store().find(name);
    if (!e || e->value.empty()) missing_item(id_, name);
    return e->value.as_text();
}

std::string ParameterSet::to_string(bool assigned_only) const {
    std::string out = "{";
    bool first = true;
    for (const auto& e : entries()) {
        if (assigned_only && !e.assigned) continue;
        if (!first) out += ", ";
        first = false;
        out += e.name + "=" + e.value.to_string();
    }
    return out + "}";
}

bool ParameterSet::operator==(const ParameterSet& other) const {
    // With equal sizes and unique names, finding each entry in the other set is enough, so order
    // does not matter. Assigned flags and observers are not compared.
    if (id_ != other.id_ || entries().size() != other.entries().size()) return false;
    for (const auto& e : entries()) {
        const Entry* o = other.store().find(e.name);
        if (!o || !(o->value == e.value)) return false;
    }
    return true;
}

}  // namespace tovi::hwp

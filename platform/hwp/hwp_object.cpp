#include "platform/hwp/hwp_object.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace tovi::hwp {

// ---- ItemArray ---------------------------------------------------------------

ItemArray::ItemArray(std::size_t count) : entries_(count) {}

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

Value::Value(const ParameterSet& v) : v_(SetBox{std::make_unique<ParameterSet>(v)}) {}

Value::Value(const Value& other) {
    if (const auto* box = std::get_if<SetBox>(&other.v_))
        v_ = SetBox{std::make_unique<ParameterSet>(*box->set)};
    else
        std::visit(
            [this](const auto& alt) {
                using T = std::decay_t<decltype(alt)>;
                if constexpr (!std::is_same_v<T, SetBox>) v_ = alt;
            },
            other.v_);
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        Value copy(other);
        v_ = std::move(copy.v_);
    }
    return *this;
}

Value::~Value() = default;

Value::Kind Value::kind() const { return static_cast<Kind>(v_.index()); }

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

[[noreturn]] void wrong_kind(Value::Kind want, Value::Kind got) {
    throw HwpError(std::string("값의 종류가 다름: ") + kind_name(want) + " 대신 " + kind_name(got));
}
}  // namespace

std::int64_t Value::as_int() const {
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    if (const auto* d = std::get_if<double>(&v_)) {
        if (std::trunc(*d) == *d) return static_cast<std::int64_t>(*d);
    }
    wrong_kind(Kind::integer, kind());
}

double Value::as_real() const {
    if (const auto* d = std::get_if<double>(&v_)) return *d;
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
    if (kind() != other.kind()) return false;
    if (kind() == Kind::set) return as_set() == other.as_set();
    return std::visit(
        [&other](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, SetBox>) {
                return false;
            } else {
                return a == std::get<T>(other.v_);
            }
        },
        v_);
}

// ---- ParameterSet ------------------------------------------------------------

ItemStore::Entry* LocalItemStore::find(std::string_view name) {
    for (auto& e : items_)
        if (e.name == name) return &e;
    return nullptr;
}

const ItemStore::Entry* LocalItemStore::find(std::string_view name) const {
    for (const auto& e : items_)
        if (e.name == name) return &e;
    return nullptr;
}

ItemStore::Entry& LocalItemStore::put(std::string_view name, Value value, bool assigned) {
    if (Entry* e = find(name)) {
        e->value = std::move(value);
        e->assigned = assigned;
        return *e;
    }
    return items_.emplace_back(Entry{std::string(name), std::move(value), assigned});
}

void LocalItemStore::remove(std::string_view name) {
    std::erase_if(items_, [name](const Entry& e) { return e.name == name; });
}

ParameterSet::ParameterSet(std::string set_id, std::unique_ptr<ItemStore> store)
    : id_(std::move(set_id)), store_(store ? std::move(store) : std::make_unique<LocalItemStore>()) {}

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
    for (const auto& [observer, watch_name] : observers_) observer->on_set_item(watch_name, name, value);
    store_->put(name, std::move(value), true);
}

void ParameterSet::fill(std::string_view name, Value value) { store_->put(name, std::move(value), false); }

Value ParameterSet::Item(std::string_view name) const {
    const Entry* e = store_->find(name);
    return e ? e->value : Value();
}

bool ParameterSet::ItemExist(std::string_view name) const { return store_->find(name) != nullptr; }

bool ParameterSet::assigned(std::string_view name) const {
    const Entry* e = store_->find(name);
    return e && e->assigned;
}

void ParameterSet::RemoveItem(std::string_view name) { store_->remove(name); }

ItemArray& ParameterSet::CreateItemArray(std::string_view name, std::size_t count) {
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
    const Entry* e = store_->find(name);
    if (!e || e->value.empty()) missing_item(id_, name);
    return e->value.as_int();
}

double ParameterSet::get_real(std::string_view name) const {
    const Entry* e = store_->find(name);
    if (!e || e->value.empty()) missing_item(id_, name);
    return e->value.as_real();
}

std::string ParameterSet::get_text(std::string_view name) const {
    const Entry* e = store_->find(name);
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
    if (id_ != other.id_ || entries().size() != other.entries().size()) return false;
    for (const auto& e : entries()) {
        const Entry* o = other.store_->find(e.name);
        if (!o || !(o->value == e.value)) return false;
    }
    return true;
}

}  // namespace tovi::hwp

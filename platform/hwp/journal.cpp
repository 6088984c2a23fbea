/*
 * Keeps a growing list of call lines and a list of faults with use counters, each object behind
 * its own mutex; readers get copies made under the lock.
 */
#include "platform/hwp/journal.h"

namespace tovi::hwp {

void Journal::add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> Journal::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::string Journal::text() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& l : lines_) {
        out += l;
        out += '\n';
    }
    return out;
}

std::vector<std::string> Journal::lines_starting(std::string_view prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.starts_with(prefix)) out.push_back(l);
    return out;
}

void Journal::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void FaultPlan::add(Fault f) {
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{std::move(f), 0});
}

void FaultPlan::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::optional<Fault> FaultPlan::fire(std::string_view call, std::string_view arg) {
    std::lock_guard lock(mutex_);
    std::optional<Fault> hit;
    for (auto& e : entries_) {
        if (e.fault.call != call || (!e.fault.arg.empty() && e.fault.arg != arg)) continue;
        // Counting goes on after a hit, so that later entries keep their own tally: with two
        // matching entries, nth 1 and nth 2, the first use fires the first and the second use the
        // second.
        ++e.uses;
        if (!hit && (e.fault.nth == 0 || e.fault.nth == e.uses)) hit = e.fault;
    }
    return hit;
}

}  // namespace tovi::hwp

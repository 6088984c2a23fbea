#pragma once
// Golden files: expected outputs kept as text under tests/data and compared
// byte for byte.
//
// scripts/accept-golden.sh sets TOVI_ACCEPT_GOLDEN=1: a file that differs is
// then rewritten and the test fails, naming it, so that a run with the
// switch never passes silently; review the diff and run again without it.

#include <filesystem>
#include <string>

namespace tovi::test {

// True when this run rewrites differing golden files.
bool accepting_golden();

// Compares `text` with the file at `path`; under the switch, rewrites a
// differing file and fails.
void expect_golden(const std::filesystem::path& path, const std::string& text);

// Under the switch, rewrites the file at `path` with `text` when it differs
// (failing the test) and gives true; otherwise false and the caller
// compares in its own way.
bool accept_golden(const std::filesystem::path& path, const std::string& text);

}  // namespace tovi::test

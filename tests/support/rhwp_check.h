#pragma once
// The independent reader (@rhwp/core under Node, tests/rhwp/describe.mjs)
// asked about a file, and its answers held against a model: page set-up,
// columns, body text in order, the body's controls, equation scripts,
// endnotes, and the grid, spans and texts of each body table.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/hwp/document.h"

namespace tovi::test {

// Node and tests/node_modules (from `npm ci` in tests/) are there.
bool reader_installed();
// What the reader prints for `file`; an empty object (and a test failure) when it cannot read it.
nlohmann::json describe(const std::filesystem::path& file);
void expect_page(const nlohmann::json& read, const hwp::mem::PageDef& page, const std::string& what);
// Test failures wherever the reader sees `file` otherwise than `doc` holds it.
void expect_reader_agrees(const hwp::mem::Document& doc, const std::filesystem::path& file, const std::string& what);

}  // namespace tovi::test

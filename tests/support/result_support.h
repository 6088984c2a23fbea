#pragma once
// Building workers and OCR results for the result-conversion tests.

#include <memory>
#include <string>
#include <vector>

#include "engine/builder/hwpwork.h"
#include "engine/result/result_types.h"
#include "tests/support/clients.h"
#include "tests/support/markup_tokens.h"
#include "tests/support/test_env.h"

namespace tovi::test {

struct WorkerOptions {
    int 글통 = 0;
    int sp = 3;  // 문간격
    bool 손글 = false;
    bool oen = false;
    bool 작페 = false;
    std::string 용지크기 = "a4";
    std::string 용지방향 = "세로";
    std::string pdfid = "job-1";
};

// The worker's pre-pass tables are empty unless a test sets them (np_tables).
// Its clients reach no server unless a test hands in others.
std::unique_ptr<hwpwork> make_worker(const WorkerOptions& options = {}, const Clients& clients = offline_clients());
// The pre-pass map with `normal_mode` as the normal-mode table.
Json np_tables(const Json& normal_mode);

// Markup written readably: "⇥" stands for a TAB, "↵" for a line feed;
// backslash pairs are written as they are (use raw strings).
Text md(const std::string& utf8);

// One OCR line; numbers keep the JSON kind of the literal (12 vs 12.0).
Json line(const Json& text, const Json& font_size, const Json& column, const Json& x, const Json& y, const Json& w,
          const Json& h, const Json& handwritten = false);
Json page(const Json& number, const Json& width, std::vector<Json> lines);
Json document(std::vector<Json> pages);

// Offline clients whose web host gives picture links the prefix `prefix`.
Clients with_picture_prefix(Clients base, const std::string& prefix);

// The group texts of a conversion, in order.
std::vector<Text> texts(const result::GroupList& groups);

}  // namespace tovi::test

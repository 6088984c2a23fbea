// An independent reader (@rhwp/core under Node, tests/rhwp/describe.mjs)
// reads the files we write with the page set-up, columns, texts in order,
// controls, equation scripts, table grids and endnotes of the model.
// Skipped when Node or tests/node_modules is missing (`npm ci` in tests/).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/hwp/templates.h"
#include "tests/support/hwp5_cases.h"
#include "tests/support/hwp5_validator.h"
#include "tests/support/hwp_support.h"
#include "tests/support/rhwp_check.h"

using namespace tovi::hwp;
using namespace tovi::test;
using nlohmann::json;
namespace fs = std::filesystem;

TEST(IndependentReader, ReadsEveryDocumentAsTheModelHoldsIt) {
    if (!reader_installed()) GTEST_SKIP() << "@rhwp/core not installed: run `npm ci` in tests/";
    const fs::path dir = fresh_dir("rhwp_cases");
    int n = 0;
    for (const Case& c : cases()) {
        MemoryHwp hwp;
        c.type(hwp, dir);
        const fs::path file = dir / ("case" + std::to_string(n++) + ".hwp");
        ASSERT_TRUE(hwp.SaveAs(file.string()));
        EXPECT_EQ(validation_report(read_file(file)), "") << c.what;
        expect_reader_agrees(hwp.document(), file, c.what);
    }
}

TEST(IndependentReader, ReadsEveryTemplateWithItsPaperAndColumns) {
    if (!reader_installed()) GTEST_SKIP() << "@rhwp/core not installed: run `npm ci` in tests/";
    for (const auto& layout : template_layouts()) {
        const fs::path path = fs::path(TOVI_SOURCE_DIR) / "data" / "양식" / layout.file_name();
        mem::Document expected;
        fill_template(expected, layout);
        const json r = describe(path);
        if (r.empty()) continue;
        expect_page(r, expected.page, layout.file_name());
        EXPECT_EQ(r["pages"], 1) << layout.file_name();
    }
}

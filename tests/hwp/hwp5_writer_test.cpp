// HWP 5.0 files as the word processor writes its own: equation boxes near
// its sizes, the scripts deflated like every other stream, inline objects
// placed relative to their paragraph, tables by their absolute width, the
// change-tracking record of a new document.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/equation_box.h"
#include "platform/hwp/hwp5/records.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/hwp5_validator.h"
#include "tests/support/hwp_support.h"

using namespace tovi::hwp;
using namespace tovi::test;
namespace fs = std::filesystem;

TEST(Hwp5Writer, EquationBoxesAreNearTheWordProcessorsOwn) {
    // Boxes the word processor stored for these scripts.
    struct Real {
        const char* script;
        long size, width, height;
    };
    const Real reals[] = {
        {"(a+b) ^{2} =a ^{2} +2ab+b ^{2}", 1000, 10105, 1163},
        {"{\"123\"} over {123 sqrt {3466}} sum _{34} ^{12}", 1100, 3825, 3311},
    };
    for (const Real& r : reals) {
        const hwp5::EquationBox box = hwp5::equation_box(r.script, r.size);
        EXPECT_NEAR(box.width, r.width, r.width * 0.15) << r.script;
        EXPECT_NEAR(box.height, r.height, r.height * 0.15) << r.script;
    }
}

TEST(Hwp5Writer, EquationBoxesFollowTheScriptsStructure) {
    auto box = [](const char* s) { return hwp5::equation_box(s, 1000); };
    // A fraction is as wide as its wider part and as high as both.
    EXPECT_EQ(box("{a} over {bbbb}").width, box("{aaaa} over {b}").width);
    EXPECT_LT(box("{a} over {bbbb}").width, box("abbbb").width);
    EXPECT_GT(box("{a} over {b}").height, box("ab").height * 1.1);
    // Limits stand above and below a big operator, not beside it.
    EXPECT_EQ(box("sum _{i} ^{n}").width, box("sum").width);
    EXPECT_GT(box("sum _{i=1} ^{n}").height, box("sum").height * 1.5);
    EXPECT_EQ(box("sum from {i=1} to {n}").height, box("sum _{i=1} ^{n}").height);
    // A word of the language is one glyph; unknown words draw their letters.
    EXPECT_LT(box("alpha").width, box("ab").width);
    EXPECT_GT(box("abcde").width, box("alpha").width);
    // Rows of a matrix or pile stack.
    EXPECT_GT(box("pile{a#b#c}").height, box("a").height * 2.5);
    // Damaged or endless scripts still give a box.
    for (const std::string& s : {std::string("{{{{"), std::string("}}over^_"), std::string(5000, '{') + "x",
                                 std::string("\"never closed"), std::string("root of"), std::string("")}) {
        const hwp5::EquationBox b = hwp5::equation_box(s, 1000);
        EXPECT_GT(b.width, 0) << s.substr(0, 20);
        EXPECT_GT(b.height, 0) << s.substr(0, 20);
    }
}

namespace {

// A document holding one of each object the renderer inserts, saved.
hwp5::Streams saved_objects(const fs::path& dir) {
    MemoryHwp h;
    type(h, "그림 ");
    const std::string pic = (dir / "fig.png").string();
    std::ofstream(pic, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
    h.InsertPicture(pic, true, 1, false, false, 0, 30, 20);
    equation(h, "a over b");
    create_table(h, 1, 2);  // fitted to the column
    h.HAction().Run("CloseEx");
    create_table(h, 1, 1, 30);  // an absolute width
    h.HAction().Run("CloseEx");
    const std::string path = (dir / "objects.hwp").string();
    EXPECT_TRUE(h.SaveAs(path));
    return hwp5::read_compound(read_file(path));
}

// The common properties of each object control in the body, in order.
std::vector<std::pair<std::string, std::uint32_t>> object_props(const hwp5::Streams& s) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    const std::string body = hwp5::inflate_raw(s.at("BodyText/Section0"), hwp5::kMaxStream, "body");
    for (const hwp5::Record& r : hwp5::split_records(body, "body")) {
        if (r.tag != hwp5::CTRL_HEADER || r.data.size() < 8) continue;
        hwp5::ByteReader b(r.data, "ctrl");
        const std::uint32_t id = b.u32();
        if (id == hwp5::kShape || id == hwp5::kEquation || id == hwp5::kTable)
            out.emplace_back(hwp5::ctrl_name(id), b.u32());
    }
    return out;
}

}  // namespace

TEST(Hwp5Writer, InlineObjectsStandRelativeToTheirParagraph) {
    const fs::path dir = fresh_dir("hwp5_inline");
    const auto props = object_props(saved_objects(dir));
    ASSERT_EQ(props.size(), 4u);
    for (const auto& [id, p] : props) {
        EXPECT_TRUE(p & 1) << id << ": treated as a character";
        EXPECT_EQ((p >> 3) & 3, 2u) << id << ": vertically relative to the paragraph";
        EXPECT_EQ((p >> 21) & 7, 1u) << id << ": text above and below";
        // Tables, like the word processor's, measure their width absolutely.
        EXPECT_EQ((p >> 15) & 7, 4u) << id << ": absolute width";
    }
    EXPECT_EQ((props[0].second >> 8) & 3, 3u) << "a picture is horizontally relative to its paragraph";
    EXPECT_EQ((props[0].second >> 26) & 7, 1u) << "a picture is a picture object";
}

TEST(Hwp5Writer, ScriptsAreDeflatedLikeTheOtherStreams) {
    const fs::path dir = fresh_dir("hwp5_scripts");
    const hwp5::Streams s = saved_objects(dir);
    const std::string script = hwp5::inflate_raw(s.at("Scripts/DefaultJScript"), hwp5::kMaxStream, "script");
    EXPECT_EQ(script.size(), 272u);
    EXPECT_EQ(hwp5::inflate_raw(s.at("Scripts/JScriptVersion"), hwp5::kMaxStream, "version"),
              std::string("\x01\0\0\0\0\0\0\0", 8));

    // Our earlier files stored them raw: they still pass and open.
    hwp5::Streams raw = s;
    raw["Scripts/DefaultJScript"] = script;
    raw["Scripts/JScriptVersion"] = std::string("\x01\0\0\0\0\0\0\0", 8);
    const std::string earlier = hwp5::write_compound(raw);
    EXPECT_EQ(validation_report(earlier), "");
    const fs::path file = dir / "earlier.hwp";
    std::ofstream(file, std::ios::binary) << earlier;
    MemoryHwp back;
    EXPECT_TRUE(back.Open(file.string()));
    EXPECT_TRUE(back.SaveAs((dir / "again.hwp").string()));

    hwp5::Streams broken = s;
    broken["Scripts/DefaultJScript"] = "\x7f\x7f\x7f not a script";
    EXPECT_NE(validation_report(hwp5::write_compound(broken)).find("DefaultJScript"), std::string::npos);
}

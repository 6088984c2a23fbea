// The start-failure box as xmessage receives it: an xmessage of the test's
// own, first on PATH, writes down its arguments, its locale and the text it
// reads.
#include "platform/errorbox/error_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/test_env.h"

namespace {

TEST(ErrorBox, TheBoxReadsTheTextAsUtf8AndDrawsItWithHangulFonts) {
    tovi::test::TempDir dir;
    const auto seen = dir.path();
    const auto program = seen / "xmessage";
    // The script writes one argument per line, then the locale it was started with, then its whole
    // standard input. The stream is a temporary, so the script is complete and closed before
    // anything can start it; the permissions below add the right to execute it.
    std::ofstream(program) << "#!/bin/sh\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                           << (seen / "args").string() << "'\nprintf '%s' \"$LC_ALL\" > '" << (seen / "locale").string()
                           << "'\ncat > '" << (seen / "text").string() << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The test's folder goes in front so its xmessage is found first. The rest of PATH is kept
    // because the script itself needs cat.
    tovi::test::ScopedEnv on_path("PATH", seen.string() + ":" + (path ? path : ""));
    tovi::test::ScopedEnv display("DISPLAY", ":99");
    // A user whose locale says nothing of UTF-8.
    tovi::test::ScopedEnv locale("LC_ALL", "C");

    const std::string text =
        "프로그램 시작 중 오류가 발생했습니다:\nform file cannot be read: /home/선생님/문서/토비토비노트/ui_img/"
        "토비토비노트.ui";
    ASSERT_TRUE(tovi::platform::errorbox::show("시작 오류", text));

    // The files are read as soon as show returns, so it must not return before the program it
    // started has finished.
    EXPECT_EQ(tovi::test::read_file(seen / "text"), text) << "the text goes in byte for byte";
    // The test's own locale is C, so a UTF-8 name here can only have been set for the child.
    const std::string child_locale = tovi::test::read_file(seen / "locale");
    EXPECT_TRUE(child_locale.ends_with(".UTF-8") || child_locale.ends_with(".utf8")) << child_locale;
    const std::vector<std::string> args = tovi::test::read_lines(seen / "args");
    // Gives the argument that follows an option. The loop stops one short of the end, so an option
    // standing last, like one that is absent, gives an empty string.
    const auto after = [&](const std::string& option) {
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == option) return args[i + 1];
        return std::string();
    };
    EXPECT_EQ(after("-title"), "시작 오류");
    bool international = false, hangul_fonts = false;
    for (const auto& a : args) {
        international |= a == "*international: true";
        // One argument has to name both character sets; two separate font arguments would not
        // count.
        hangul_fonts |= a.starts_with("*fontSet:") && a.find("ksc5601") != std::string::npos &&
                        a.find("iso8859-1") != std::string::npos;
    }
    EXPECT_TRUE(international) << "text is read in the locale's encoding only in international mode";
    EXPECT_TRUE(hangul_fonts) << "a font set with a Latin and a Korean font";
}

}  // namespace

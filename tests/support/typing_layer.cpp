/*
 * Gives two accounts of what was typed in one common form, "text ...", "eq ..." and "Run
 * Break...", and checks them against each other. typed() takes the successful calls from the
 * journal, while document_view() walks the paragraphs of the document itself. Since the document
 * does not keep the borders between insertions, merged() joins neighbouring texts before the
 * comparison.
 */
#include "tests/support/typing_layer.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <variant>

#include "engine/core/text.h"

namespace tovi::test {
namespace {

// The raw value of item `name` in a journal line's "{A=1, B="x", ...}".
std::string item_value(std::string_view line, std::string_view name) {
    // i stands on the separator before a key. For B in {A=1, B="x"}, the first round stops at the
    // comma, the second strips the blank from the key and returns "x" with its quotes.
    std::size_t i = line.find('{');
    while (i != std::string_view::npos && i + 1 < line.size()) {
        const std::size_t eq = line.find('=', i + 1);
        if (eq == std::string_view::npos) break;
        std::string_view key = line.substr(i + 1, eq - i - 1);
        if (key.starts_with(" ")) key.remove_prefix(1);
        std::size_t end = eq + 1;
        if (end < line.size() && line[end] == '"') {
            // Steps over escaped characters, so a quote, comma or brace inside a string does not
            // end the value.
            for (++end; end < line.size() && line[end] != '"'; ++end)
                if (line[end] == '\\') ++end;
            ++end;
        } else {
            while (end < line.size() && line[end] != ',' && line[end] != '}') ++end;
        }
        if (key == name) return std::string(line.substr(eq + 1, end - eq - 1));
        i = end;  // at ", " or "}"
    }
    // Fails the test but returns an empty JSON string, so text_item() can still parse the result
    // and the test goes on.
    ADD_FAILURE() << "no item " << name << " in: " << line;
    return "\"\"";
}

std::string text_item(std::string_view line, std::string_view name) {
    // A quoted value is read as a JSON string, which removes the quotes and resolves the escapes.
    return nlohmann::json::parse(item_value(line, name)).get<std::string>();
}

Lines merged(const Lines& lines) {
    Lines out;
    for (const auto& l : lines) {
        // Empty insertions leave no trace in the document, so they are dropped; "text a" followed
        // by "text b" becomes "text ab".
        if (l == "text ") continue;
        if (l.starts_with("text ") && !out.empty() && out.back().starts_with("text "))
            out.back() += l.substr(5);
        else
            out.push_back(l);
    }
    return out;
}

}  // namespace

Lines TypingLayer::typed() {
    Lines out;
    for (const std::string& l : journal->lines()) {
        // Calls that failed changed nothing that should be compared, so only those logged as true
        // count.
        if (!l.ends_with(") -> true")) continue;
        if (l.starts_with("HAction.Execute(\"EquationCreate\", "))
            out.push_back("eq " + text_item(l, "string"));
        else if (l.starts_with("HAction.Execute(\"InsertText\", "))
            out.push_back("text " + text_item(l, "Text"));
        else if (l.starts_with("Run(\"Break"))
            out.push_back("Run " + l.substr(5, l.find('"', 5) - 5));
    }
    // The comparison does not stop the test, and the caller gets the unmerged list, in which
    // separate insertions stay visible.
    EXPECT_EQ(merged(out), document_view());
    return out;
}

Lines TypingLayer::document_view() {
    const hwp::mem::Document& doc = hwp.document();
    Lines out;
    std::u32string text;
    // Called before each break or control and once at the end, so that collected characters come
    // out in document order and no empty text is listed.
    auto flush = [&] {
        if (!text.empty()) out.push_back("text " + u8(text));
        text.clear();
    };
    const auto& paras = doc.body.paras;
    for (std::size_t p = 0; p < paras.size(); ++p) {
        // A break is stored on the paragraph it opens, so the first paragraph yields none.
        if (p > 0) {
            flush();
            out.push_back(paras[p].brk == hwp::mem::Break::column ? "Run BreakColumn"
                          : paras[p].brk == hwp::mem::Break::page ? "Run BreakPage"
                                                                  : "Run BreakPara");
        }
        for (const auto& it : paras[p].items) {
            if (hwp::mem::is_control(it)) {
                flush();
                const auto& data = doc.controls[static_cast<std::size_t>(hwp::mem::control_index(it))].data;
                const auto* eq = std::get_if<hwp::mem::Equation>(&data);
                // Controls other than equations appear as "control", which typed() never produces,
                // so their presence makes its check fail.
                out.push_back(eq ? "eq " + eq->script : std::string("control"));
            } else if (it.code == hwp::mem::kLineBreak) {
                flush();
                out.push_back("Run BreakLine");
            } else {
                text += static_cast<char32_t>(it.code);
            }
        }
    }
    flush();
    return out;
}

}  // namespace tovi::test

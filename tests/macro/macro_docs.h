#pragma once
// Views of a document the macros saved: reopened through our layer and shown
// as test::dump shows a list, plus the places of its problems.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/hwp/memory/memory_hwp.h"
#include "tests/support/hwp_support.h"

namespace tovi::test {

class Reopened {
public:
    explicit Reopened(const std::filesystem::path& path) {
        if (!hwp.Open(path.string())) throw std::runtime_error("cannot open " + path.string());
    }
    // The document an object of the macro run still holds (the factory
    // keeps them), as it stood when the run let go of it.
    explicit Reopened(std::shared_ptr<hwp::mem::Document> live) : hwp(hwp::Probe{}, std::move(live)) {}
    hwp::mem::Document& doc() { return hwp.document(); }
    std::string body() { return dump(doc()); }
    // Text of each endnote in reference order, the number mark included.
    std::vector<std::string> notes() {
        std::vector<std::string> out;
        for (const auto& p : doc().body.paras)
            for (const auto& it : p.items)
                if (hwp::mem::is_control(it))
                    if (const auto* e = std::get_if<hwp::mem::Endnote>(
                            &doc().controls[static_cast<std::size_t>(hwp::mem::control_index(it))].data))
                        out.push_back(dump(doc(), e->list));
        return out;
    }
    // (column, line) of every endnote reference in the body.
    std::vector<std::pair<int, int>> problem_places() {
        std::vector<std::pair<int, int>> out;
        const auto& paras = doc().body.paras;
        for (std::size_t i = 0; i < paras.size(); ++i)
            for (std::size_t j = 0; j < paras[i].items.size(); ++j) {
                const auto& it = paras[i].items[j];
                if (!hwp::mem::is_control(it)) continue;
                if (!std::holds_alternative<hwp::mem::Endnote>(
                        doc().controls[static_cast<std::size_t>(hwp::mem::control_index(it))].data))
                    continue;
                hwp.MovePos(hwp::moveMain, static_cast<int>(i), static_cast<int>(j));
                const auto k = hwp.KeyIndicator();
                out.emplace_back(k.column, k.line);
            }
        return out;
    }

    // Height and colour of the character shape of the position at (para,
    // pos) of the body, as "height/colour".
    std::string shape_at(int para, int pos) {
        hwp.MovePos(hwp::moveMain, para, pos);
        hwp.HAction().Run("MoveSelRight");
        auto& set = hwp.HParameterSet("HCharShape");
        hwp.HAction().GetDefault("CharShape", set);
        hwp.HAction().Run("Cancel");
        return set.Item("Height").to_string() + "/" + set.Item("TextColor").to_string();
    }

    hwp::MemoryHwp hwp;
};

}  // namespace tovi::test

/*
 * Records the calls made on an automation object instead of carrying them out, so a test can
 * compare their order without a document. The object's own Run and the HAction calls write to one
 * shared journal, which keeps the true sequence across both. Parameter sets live in a map by name:
 * a caller fills the set it was given and Execute reads the text or script back out of it. Names
 * put in `failing` beforehand make the matching call throw before it is recorded.
 */
#pragma once
// An automation object that only writes down what it is asked to do.
//
// Lines: "Run <action>" (the object's own Run), "HAction.Run <action>",
// "text <typed text>" (InsertText), "eq <script>" (EquationCreate, with the
// set's other items in eq_sets), "CharShape Height=<n>", "MovePos l,p,q".

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/hwp/hwp_object.h"

namespace tovi::test {

class JournalHwp : public hwp::HwpObject {
public:
    std::vector<std::string> journal;
    // Copies, not references: the live set is cleared and filled again for the next equation, and
    // the earlier values would be lost.
    std::vector<hwp::ParameterSet> eq_sets;  // the EqEdit set at each EquationCreate
    // A bare action name fails both forms of Run and Execute. To fail GetDefault the entry has to
    // be the name with ".GetDefault" added.
    std::set<std::string> failing;           // actions that throw HwpError

    // Only the equations, typed texts and breaks, in order.
    std::vector<std::string> typed() const {
        std::vector<std::string> out;
        for (const auto& l : journal) {
            // rfind with position 0 tests for a prefix. Breaks sent through HAction begin with
            // "HAction.Run" and are therefore left out.
            if (l.rfind("eq ", 0) == 0 || l.rfind("text ", 0) == 0 || l.rfind("Run Break", 0) == 0) out.push_back(l);
        }
        return out;
    }

    bool RegisterModule(std::string_view, std::string_view) override { return true; }
    bool Open(const std::string&, std::string_view, std::string_view) override { return true; }
    long SetMessageBoxMode(long) override { return 0; }
    hwp::HwpWindows& XHwpWindows() override { throw hwp::HwpError("no windows"); }
    bool SaveAs(const std::string&, std::string_view, std::string_view) override { return true; }
    bool Save(std::string_view) override { return true; }
    void Quit() override {}
    std::string Path() const override { return {}; }

    hwp::Actions& HAction() override { return actions_; }
    bool Run(std::string_view action) override {
        fail_if(action);
        journal.push_back("Run " + std::string(action));
        return true;
    }
    hwp::ParameterSet& HParameterSet(std::string_view name) override {
        // The set's own name drops the leading H, so HInsertText becomes InsertText. A name seen
        // before returns the same set, and map entries stay in place, so references handed out
        // earlier remain valid. The name must not be empty, as substr(1) would throw.
        auto [it, fresh] = sets_.try_emplace(std::string(name), std::string(name.substr(1)));
        return it->second;
    }
    // Each call reports a position one further on, starting at 1, so two readings are never equal
    // even if nothing was typed between them.
    hwp::Pos GetPos() override { return {0, 0, ++pos_}; }
    bool MovePos(int code, int para, int pos) override {
        journal.push_back("MovePos " + std::to_string(code) + "," + std::to_string(para) + "," + std::to_string(pos));
        return true;
    }
    hwp::KeyIndicatorInfo KeyIndicator() override { return {}; }
    bool InsertPicture(const std::string&, bool, int, bool, bool, int, double, double) override { return true; }
    long PointToHwpUnit(double points) override { return static_cast<long>(points * 100); }
    // The cast cuts off the fraction: 210 mm is 59,527.65 and gives 59527.
    long MiliToHwpUnit(double mm) override { return static_cast<long>(mm * 283.465); }
    int HwpLineType(std::string_view) override { return 1; }

protected:
    hwp::Action create_action(std::string_view name) override { return hwp::Action(*this, std::string(name)); }
    hwp::ParameterSet action_create_set(const std::string& a) override { return hwp::ParameterSet(a); }
    bool action_get_default(const std::string&, hwp::ParameterSet&) override { return true; }
    bool action_execute(const std::string&, hwp::ParameterSet&) override { return true; }
    bool action_run(const std::string&) override { return true; }

private:
    void fail_if(std::string_view action) {
        if (failing.count(std::string(action))) throw hwp::HwpError("failed: " + std::string(action));
    }

    class JournalActions : public hwp::Actions {
    public:
        explicit JournalActions(JournalHwp& o) : o_(o) {}
        bool Run(std::string_view action) override {
            o_.fail_if(action);
            o_.journal.push_back("HAction.Run " + std::string(action));
            return true;
        }
        bool GetDefault(std::string_view action, hwp::ParameterSet& set) override {
            o_.fail_if(std::string(action) + ".GetDefault");
            // Clearing the set keeps items of an earlier equation or text from leaking into the
            // next one. The call writes no journal line.
            set.clear();
            return true;
        }
        bool Execute(std::string_view action, hwp::ParameterSet& set) override {
            o_.fail_if(action);
            if (action == "InsertText") {
                o_.journal.push_back("text " + set.get_text("Text"));
            } else if (action == "EquationCreate") {
                o_.journal.push_back("eq " + set.get_text("string"));
                o_.eq_sets.push_back(set);
            } else if (action == "CharShape") {
                o_.journal.push_back("CharShape Height=" + std::to_string(set.get_int("Height")));
            } else {
                o_.journal.push_back("Execute " + std::string(action));
            }
            return true;
        }

    private:
        JournalHwp& o_;
    };

    // Holds a reference to this very object, so the actions of a copied object would go on writing
    // to the journal of the first.
    JournalActions actions_{*this};
    std::map<std::string, hwp::ParameterSet> sets_;
    int pos_ = 0;
};

}  // namespace tovi::test

#pragma once
// Google Benchmark flags a program runs with unless its command line says
// otherwise: the defaults go before the caller's arguments, and a later flag
// wins. Ratio gates take repetitions interleaved at random, so that a
// stretch of load on a shared machine falls on every benchmark alike.

#include <initializer_list>
#include <vector>

namespace tovi::bench {

class DefaultFlags {
public:
    DefaultFlags(int argc, char** argv, std::initializer_list<const char*> defaults) {
        args_.push_back(argv[0]);
        // Google Benchmark reads the flags and never writes to them.
        for (const char* d : defaults) args_.push_back(const_cast<char*>(d));
        for (int i = 1; i < argc; ++i) args_.push_back(argv[i]);
        argc_ = static_cast<int>(args_.size());
        args_.push_back(nullptr);
    }
    int argc() const { return argc_; }
    char** argv() { return args_.data(); }

private:
    std::vector<char*> args_;
    int argc_ = 0;
};

}  // namespace tovi::bench

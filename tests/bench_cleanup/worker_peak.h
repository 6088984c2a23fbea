#pragma once
// The child side of bench_cleanup_pages: one clean-up run in a process of its
// own, so that the process's peak resident size is the run's.

#include <string>

namespace tovi::bench {

// Runs the clean-up worker over the PDF at `pdf` with red ink and shading
// removed and one merged output, into "<utility>/토비토비유틸". Prints
// "pages <n> seconds <s>" and returns 0 when the run succeeded.
int run_cleanup_worker(const std::string& pdf, const std::string& utility, int argc, char** argv);

}  // namespace tovi::bench

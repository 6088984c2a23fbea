#pragma once
// Finding the Hangul program file and registering its automation server.
//
// Both run on the conversion worker's thread, search afresh at every call and
// share no state.

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace tovi::platform::registry {
class Registry;
}
namespace tovi::platform::shell {
class Shell;
}

namespace tovi {

// The full path of Hangul's program file, or nothing.
//
// First the registry (machine root, read only), keys in this order:
// "SOFTWARE\HNC\HwpAutomation", "SOFTWARE\WOW6432Node\HNC\HwpAutomation",
// "SOFTWARE\Hnc\Hwp\Path", "SOFTWARE\WOW6432Node\Hnc\Hwp\Path". In each key
// every text value, in enumeration order, that names an existing file ending
// in "hwp.exe" (any case) is returned as stored; then the values "",
// "InstallPath", "Path" and "ExePath": such a file as stored, or the value as
// a folder joined with "Hwp.exe" when that file exists. Registry errors only
// move the search on to the next key.
//
// Then the folders "Hnc" under the environment values "ProgramFiles(x86)"
// and "ProgramFiles" (defaults "C:\Program Files (x86)", "C:\Program Files"):
// version folders in descending text order, and in each first
// <version>/<entry>/Bin/Hwp.exe for its entries as listed, then
// <version>/Bin/Hwp.exe. An error while listing a folder is thrown
// (std::filesystem::filesystem_error).
std::optional<std::string> find_hwp_exe();
std::optional<std::string> find_hwp_exe(const platform::registry::Registry& registry);

// Starts the found program with "-regserver" through the shell (verb
// "runas", hidden) and reports (true, program path) or (false, message):
// - nothing found: (false, "한글 프로그램을 찾을 수 없습니다.") without a start;
// - start refused with shell code N (32 or less): (false, "COM 등록 실행 실패 (코드: N)");
// - start accepted: waits up to 3 seconds; a program that ended with exit
//   status E other than 0 in that time gives (false, "COM 등록 실행 실패 (코드: E)"),
//   otherwise the call returns (true, program path) once the 3 seconds are over;
// - any other failure of the start: (false, its text).
// Each outcome writes its log record. An error of the folder search is
// thrown as by find_hwp_exe.
std::pair<bool, std::string> try_register_hwp_com();
// The same through `shell`, with `pause` in place of the 3 seconds (tests).
std::pair<bool, std::string> try_register_hwp_com(platform::shell::Shell& shell,
                                                  std::chrono::milliseconds pause = std::chrono::seconds(3));

}  // namespace tovi

#pragma once
// File services of the engine: data files beside the program, file removal
// and the upload into the product's SFTP store.
//
// None of them keeps state between calls. resource_path may run on any
// thread; the others block their calling thread.

#include <filesystem>
#include <string>

namespace tovi {

// The program's data folder: the folder that holds the engine library's own
// file (found at run time), as an absolute path. Fixed for the process.
std::filesystem::path data_folder();

// The data folder joined with `relative_path` ("/" separators allowed, used
// unchanged). Nothing is normalised or tested for existence.
std::string resource_path(const std::string& relative_path);

// While a file exists at `file_path`, tries to delete it, at most 6 times one
// right after the other. Never fails and logs nothing; a folder or a file that
// cannot be deleted stays.
void remove_file_if_exists(const std::string& file_path);

// Uploads `local_path` into folder `sftp_dir` of the SFTP store under the
// file name `remote_path`, replacing a remote file of that name. A name that
// could leave the folder ("/" or "\\" in it, "." or "..") is refused before
// anything is connected. The server's host key must match the pinned setting
// SFTP_HOST_KEY ("SHA256:<base64>" as OpenSSH prints it) before the password
// is sent; with no key pinned nothing is connected. The connection and every
// wait are bounded in time. The SFTP channel and the connection are closed in
// every case. Every failure is thrown (sftp::Error) with its text, which
// never holds the password. Runs on the process's default store (clients.h).
void sftp_upload_file(const std::string& local_path, const std::string& remote_path, const std::string& sftp_host,
                      int sftp_port, const std::string& sftp_user, const std::string& sftp_pass,
                      const std::string& sftp_dir);

}  // namespace tovi

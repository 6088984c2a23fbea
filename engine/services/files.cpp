/*
 * Finds the folder of the library that holds this code and resolves shipped files against it, and
 * adds two file helpers: a removal that reports nothing and an upload through the process default
 * clients.
 */
#include "engine/services/files.h"

#include <dlfcn.h>
#include <unistd.h>

#include "engine/services/clients.h"

namespace tovi {

std::filesystem::path data_folder() {
    // Worked out once. A relative library name is made absolute against the working directory of
    // that first call, so later directory changes do not move the folder.
    static const std::filesystem::path folder = [] {
        Dl_info info{};
        std::error_code ec;
        if (dladdr(reinterpret_cast<void*>(&data_folder), &info) && info.dli_fname && *info.dli_fname) {
            auto own = std::filesystem::absolute(info.dli_fname, ec);
            if (!ec) return own.parent_path();
        }
        // Not expected: dladdr always knows the library it is part of.
        return std::filesystem::current_path(ec);
    }();
    return folder;
}

// An absolute argument replaces the folder instead of being appended, as path joining does.
std::string resource_path(const std::string& relative_path) { return (data_folder() / relative_path).string(); }

void remove_file_if_exists(const std::string& file_path) {
    int attempts = 0;
    std::error_code ec;
    while (std::filesystem::exists(file_path, ec)) {
        ++attempts;
        // unlink, not remove: a folder at the path must survive.
        (void)::unlink(file_path.c_str());
        // Ends the loop after the sixth try when the path cannot be unlinked, as with a folder;
        // the function then returns without an error.
        if (attempts > 5) break;
    }
}

void sftp_upload_file(const std::string& local_path, const std::string& remote_path, const std::string& sftp_host,
                      int sftp_port, const std::string& sftp_user, const std::string& sftp_pass,
                      const std::string& sftp_dir) {
    Clients::process_default().sftp->upload(local_path, remote_path, sftp_host, sftp_port, sftp_user, sftp_pass,
                                            sftp_dir);
}

}  // namespace tovi

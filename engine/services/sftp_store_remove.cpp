/*
 * Removes one file from a folder on an SFTP server, in a session opened for this call and closed
 * when it returns or throws.
 */
#include "engine/services/sftp_store.h"

namespace tovi {

void SftpStore::remove(const std::string& remote_path, const std::string& sftp_host, int sftp_port,
                       const std::string& sftp_user, const std::string& sftp_pass, const std::string& sftp_dir) const {
    sftp::check_remote_name(remote_path);  // before anything is connected
    sftp::Target target;
    target.host = sftp_host;
    target.port = sftp_port;
    target.user = sftp_user;
    target.password = sftp_pass;
    target.host_key = settings_.host_key;
    sftp::Session session(target, settings_.limits);
    // Must come before remove, which looks the name up in the folder set here.
    session.chdir(sftp_dir);
    session.remove(remote_path);
}

}  // namespace tovi

/*
 * Uploads or removes one remote file per call, each in an SFTP session of its own. The name is
 * checked first, then the session connects and logs in, the folder is entered and the file is
 * handled. The session is a local object, so it closes on return and on a throw alike.
 */
#include "engine/services/sftp_store.h"

namespace tovi {

namespace {
// Only gathers the fields; the host, the port and the host key are checked in the Session
// constructor.
sftp::Target target_of(const std::string& host, int port, const std::string& user, const std::string& pass,
                       const std::string& host_key) {
    sftp::Target target;
    target.host = host;
    target.port = port;
    target.user = user;
    target.password = pass;
    target.host_key = host_key;
    return target;
}
}  // namespace

void SftpStore::upload(const std::string& local_path, const std::string& remote_path, const std::string& sftp_host,
                       int sftp_port, const std::string& sftp_user, const std::string& sftp_pass,
                       const std::string& sftp_dir) const {
    sftp::check_remote_name(remote_path);  // before anything is connected
    sftp::Session session(target_of(sftp_host, sftp_port, sftp_user, sftp_pass, settings_.host_key), settings_.limits);
    // Comes before put, which resolves the name against the folder set here. An empty folder
    // leaves the account's starting folder in place.
    session.chdir(sftp_dir);
    session.put(local_path, remote_path);
}

void SftpStore::remove(const std::string& remote_path, const std::string& sftp_host, int sftp_port,
                       const std::string& sftp_user, const std::string& sftp_pass, const std::string& sftp_dir) const {
    sftp::check_remote_name(remote_path);
    sftp::Session session(target_of(sftp_host, sftp_port, sftp_user, sftp_pass, settings_.host_key), settings_.limits);
    session.chdir(sftp_dir);
    session.remove(remote_path);
}

}  // namespace tovi

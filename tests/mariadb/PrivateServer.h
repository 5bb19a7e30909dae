// A second private MariaDB server that a test starts for itself (a server
// with TLS, or with a setting the suite's server lacks), whatever server
// the suite uses: scripts/mariadb-start.sh in a temporary folder, stopped
// and removed with the object.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

class PrivateServer {
 public:
  PrivateServer() = default;
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;
  ~PrivateServer() { Stop(); }

  // Makes the temporary folder (Folder()), where a test may put files
  // before the start.
  bool MakeFolder() {
    char folder[] = "/tmp/ov-server.XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    folder_ = folder;
    return true;
  }
  // Starts the server (tried twice), with TLS from `tlsFolder` when not
  // empty and the server options `options`; false when it did not start.
  bool Start(const std::string& tlsFolder = "", const std::string& options = "") {
    if (folder_.empty() && !MakeFolder()) return false;
    const std::string start = "env -u OVTEST_MARIADB_SOCKET -u OVTEST_MARIADB_HOST OVTEST_MARIADB_SERVER_OPTIONS='" +
                              options + "' '" OV_SOURCE_DIR "/scripts/mariadb-start.sh' '" + folder_ + "/state' '" +
                              tlsFolder + "' >/dev/null";
    if (Shell(start) != 0 && Shell(start) != 0) return false;
    std::ifstream env(folder_ + "/state/server.env");
    std::string line;
    while (std::getline(env, line)) {
      const size_t equals = line.find('=');
      if (equals != std::string::npos) env_[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return !env_.empty();
  }
  // Starts the server with TLS: a certificate authority (ca.pem) and a
  // server certificate for `names` signed by it, and a second authority that
  // signed nothing (other-ca.pem), all made with openssl in Folder(); false
  // when a certificate could not be made or the server did not start.
  bool StartWithTls(const std::string& names = "IP:127.0.0.1,DNS:localhost") {
    if (folder_.empty() && !MakeFolder()) return false;
    const std::string openssl = "cd '" + folder_ + "' && openssl ";
    const std::string quiet = " >/dev/null 2>&1";
    return Shell(openssl + "req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=ov-test-ca -keyout ca-key.pem -out ca.pem" + quiet) == 0 &&
           Shell(openssl + "req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=ov-other-ca -keyout other-key.pem -out other-ca.pem" + quiet) == 0 &&
           Shell(openssl + "req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout server-key.pem -out server.csr" + quiet) == 0 &&
           Shell("cd '" + folder_ + "' && printf 'subjectAltName=" + names + "\\n' > san.ext") == 0 &&
           Shell(openssl + "x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 2 -extfile san.ext -out server-cert.pem" + quiet) == 0 &&
           Start(folder_);
  }
  void Stop() {
    if (folder_.empty()) return;
    Shell("'" OV_SOURCE_DIR "/scripts/mariadb-stop.sh' '" + folder_ + "/state' >/dev/null");
    Shell("rm -rf '" + folder_ + "'");
    folder_.clear();
    env_.clear();
  }

  const std::string& Folder() const { return folder_; }
  // A value of the server's env file (OVTEST_MARIADB_PORT, ..._USER, ...).
  std::string Env(const std::string& name) const {
    const auto found = env_.find(name);
    return found != env_.end() ? found->second : std::string();
  }

  static int Shell(const std::string& command) { return std::system(command.c_str()); }

 private:
  std::string folder_;
  std::map<std::string, std::string> env_;
};

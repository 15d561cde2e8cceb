#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include <pqxx/pqxx>

namespace accounts::testing {

// A PostgreSQL cluster of the tests (see postgres-cluster.sh): the one ctest starts for every
// test (the file in TANKS_TEST_POSTGRES says where), or, for a test program run by hand, one
// this process starts on first use and removes at exit. Tests that stop the server take a
// private cluster of their own.
class PostgresTestCluster {
 public:
  ~PostgresTestCluster() {
    if (owned_) Script("remove");
  }

  // The shared cluster; none when PostgreSQL is not installed, with the reason in `why`.
  static PostgresTestCluster* Shared(std::string* why) {
    static std::mutex mutex;
    static std::unique_ptr<PostgresTestCluster> shared;
    static std::string reason;
    std::lock_guard lock(mutex);
    if (!shared && reason.empty()) {
      if (const char* file = std::getenv("TANKS_TEST_POSTGRES")) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        if (line.rfind("missing: ", 0) == 0) {
          reason = line.substr(9);
        } else if (line.empty()) {
          reason = std::string("the ctest fixture wrote no cluster into ") + file;
        } else {
          shared.reset(new PostgresTestCluster(line, false));
        }
      } else {
        shared = StartPrivate(&reason);
      }
    }
    if (!shared) *why = reason;
    return shared.get();
  }

  // A cluster of the caller's own in a fresh folder; none with the reason when it cannot start.
  static std::unique_ptr<PostgresTestCluster> StartPrivate(std::string* why) {
    // Directly under the temporary directory: the cluster's user (nobody, when the tests run
    // as root) must reach the folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "tanks-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      *why = "cannot make a folder for the PostgreSQL cluster";
      return nullptr;
    }
    std::unique_ptr<PostgresTestCluster> cluster(new PostgresTestCluster(pattern, true));
    const int status = cluster->Script("start");
    if (status != 0) {
      *why = status == 77 ? "the PostgreSQL server programs (initdb, pg_ctl) are not installed; "
                            "scripts/install-deps.sh installs them"
                          : "the PostgreSQL test cluster did not start (see the messages above)";
      return nullptr;
    }
    return cluster;
  }

  // The address of a database of this cluster.
  std::string Url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + dir_ + "&port=5432&user=tanks";
  }

  // A fresh empty database; returns its address.
  std::string NewDatabase() {
    static std::atomic<int> counter{0};
    const std::string name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    pqxx::connection c(Url("postgres"));
    pqxx::nontransaction tx(c);
    tx.exec("CREATE DATABASE " + tx.quote_name(name));
    return Url(name);
  }

  void DropDatabase(const std::string& url) {
    const auto start = url.find(":///") + 4;
    const std::string name = url.substr(start, url.find('?') - start);
    try {
      pqxx::connection c(Url("postgres"));
      pqxx::nontransaction tx(c);
      tx.exec("DROP DATABASE IF EXISTS " + tx.quote_name(name) + " WITH (FORCE)");
    } catch (const std::exception&) {
      // The cluster is gone already (a private one stopped by its test).
    }
  }

  // Stops the server at once, as a crash would; Start brings it back with the same data.
  bool Stop() { return Script("stop") == 0; }
  bool Start() { return Script("start") == 0; }

 private:
  PostgresTestCluster(std::string dir, bool owned) : dir_(std::move(dir)), owned_(owned) {}

  int Script(const char* command) const {
    const auto script = std::filesystem::path(__FILE__).parent_path() / "postgres-cluster.sh";
    // Both paths are this program's own (the source tree and a folder it made).
    const std::string line = "bash '" + script.string() + "' " + command + " '" + dir_ + "'";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir_;
  bool owned_;
};

}  // namespace accounts::testing

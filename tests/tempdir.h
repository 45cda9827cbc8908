// A temporary directory for a test, removed afterwards; optionally the
// current directory while it lives.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace th {

// Makes a uniquely named directory under /tmp, lets tests fill it by relative name, and deletes
// the whole tree on destruction.
struct TempDir {
    std::filesystem::path p;
    std::filesystem::path old;
    explicit TempDir(bool enter = false) {
        char tmpl[] = "/tmp/kyx-test-XXXXXX";
        p = mkdtemp(tmpl);
        if (enter) {
            old = std::filesystem::current_path();
            std::filesystem::current_path(p);
        }
    }
    ~TempDir() {
        // An empty old means the directory was never entered; otherwise step out before deleting
        // it.
        if (!old.empty()) std::filesystem::current_path(old);
        std::filesystem::remove_all(p);
    }
    // A copy's destructor would delete the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    void file(const std::string& name, const std::string& body = "x") const {
        std::ofstream(p / name, std::ios::binary) << body;
    }
    std::string path(const std::string& name) const { return (p / name).string(); }
};

}  // namespace th

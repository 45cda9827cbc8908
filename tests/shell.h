// Shell commands for tests that run the programs as a user would: their
// output, exit code and, apart, standard error; words quoted for sh.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace th {

struct Ran {
    std::string out;
    std::string err;  // where the caller kept standard error apart
    int code = -1;
};

inline Ran sh(const std::string& cmd) {
    Ran r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// cmd through sh, its standard error kept apart.
inline Ran exec(const std::string& cmd) {
    char tmpl[] = "/tmp/kyx-test-err-XXXXXX";
    close(mkstemp(tmpl));
    Ran r = sh("(" + cmd + ") 2>'" + tmpl + "'");
    std::ifstream in(tmpl, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(tmpl);
    return r;
}

// Only the output, for a command whose output says enough.
inline std::string run(const std::string& cmd) { return sh(cmd).out; }

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string program() { return std::string(KYX_BINARY_DIR) + "/kyx-pakv"; }

}  // namespace th

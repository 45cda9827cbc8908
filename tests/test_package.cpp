// The Debian package as a user gets it: built from a release tree, installed
// with dpkg, run from where it put things, removed again. It changes the
// system, so it runs only as root, only where no kyx-pakv package is
// installed already, and one at a time on the machine.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tempdir.h"
#include "shell.h"

namespace fs = std::filesystem;

namespace {

using th::Ran;
using th::sh;

bool installed() { return sh("dpkg-query -W -f='${Status}' kyx-pakv 2>/dev/null").out == "install ok installed"; }

// Removes the package however the test ends.
struct Installed {
    ~Installed() { sh("dpkg -r kyx-pakv >/dev/null 2>&1"); }
};

TEST(Package, BuildsInstallsRunsAndRemoves) {
    if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root: skipped";
    if (sh("command -v dpkg-shlibdeps cpack >/dev/null 2>&1").code != 0)
        GTEST_SKIP() << "dpkg-dev or cmake is missing: skipped";
    const int lock = open("/tmp/kyx-pakv-package.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    if (installed()) {
        close(lock);
        GTEST_SKIP() << "a kyx-pakv package is installed on this machine already: not touching it";
    }

    th::TempDir build;
    const std::string b = build.p.string();
    Ran r = sh("cmake -S '" KYX_SOURCE_DIR "' -B '" + b +
               "' -G Ninja -DCMAKE_BUILD_TYPE=Release -DKYX_TESTS=OFF 2>&1 && ninja -C '" + b + "' 2>&1 && cd '" + b +
               "' && cpack -G DEB 2>&1");
    ASSERT_EQ(r.code, 0) << r.out;
    std::string arch = sh("dpkg --print-architecture").out;
    arch.erase(arch.find_last_not_of('\n') + 1);
    const std::string file = b + "/kyx-pakv_" KYX_VERSION "_" + arch + ".deb";
    ASSERT_TRUE(fs::is_regular_file(file)) << r.out;

    auto field = [&](const char* name) { return sh("dpkg-deb -f '" + file + "' " + name).out; };
    EXPECT_EQ(field("Package"), "kyx-pakv\n");
    EXPECT_EQ(field("Version"), KYX_VERSION "\n");
    EXPECT_NE(field("Maintainer").find('@'), std::string::npos);
    EXPECT_NE(field("Depends").find("libc6"), std::string::npos) << "dpkg-shlibdeps found no libraries";
    EXPECT_EQ(field("Recommends"), "unzip\n");

    {
        Installed guard;
        r = sh("dpkg -i '" + file + "' 2>&1");
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(sh("/usr/bin/kyx-pakv --version").out, "kyx-pakv " KYX_VERSION "\n");
        // The installed renderer on the installed pack, as the build tree's sees it.
        const std::string art = "/usr/share/kyx-pakv/pack/WELCOME.KYX";
        ASSERT_TRUE(fs::is_regular_file(art));
        r = sh("/usr/bin/kyx-render --cells " + art);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out.size(), 4000u);
        EXPECT_EQ(r.out, sh("'" KYX_BINARY_DIR "/kyx-render' --cells " + art).out);
        for (const char* p : {"/usr/share/man/man1/kyx-pakv.1", "/usr/share/man/man1/kyx-render.1",
                              "/usr/share/doc/kyx-pakv/LICENSE", "/usr/share/doc/kyx-pakv/README.md"})
            EXPECT_TRUE(fs::is_regular_file(p)) << p;
        r = sh("dpkg -r kyx-pakv 2>&1");
        EXPECT_EQ(r.code, 0) << r.out;
    }
    EXPECT_FALSE(installed());
    EXPECT_FALSE(fs::exists("/usr/bin/kyx-pakv"));
    EXPECT_FALSE(fs::exists("/usr/share/kyx-pakv"));
    close(lock);
}

}  // namespace

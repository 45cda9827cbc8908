// No heap after start-up: viewing one file or twenty, moving, paging and
// fading allocate nothing. Allocations are counted only inside a window the
// test opens. Under AddressSanitizer its allocation hooks see every malloc,
// calloc, realloc and new; elsewhere the global operator new and the C
// library's malloc family are replaced here by counting ones that forward
// to the real allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "dodir.h"
#include "chooser.h"
#include "options.h"
#include "harness.h"
#include "kyx-pakv.h"
#include "tempdir.h"

#if defined(__SANITIZE_ADDRESS__)
#define KYX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KYX_ASAN 1
#endif
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

inline void count() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#ifdef KYX_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void on_malloc(const volatile void*, size_t) { count(); }
void on_free(const volatile void*) {}
const bool hooked = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t n) noexcept {
    count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) noexcept {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) noexcept {
    count();
    return __libc_realloc(p, n);
}
void free(void* p) noexcept { __libc_free(p); }
}

namespace {
void* counted_new(size_t n) {
    count();
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
const bool hooked = true;
}  // namespace

void* operator new(size_t n) { return counted_new(n); }
void* operator new[](size_t n) { return counted_new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    count();
    return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    count();
    return __libc_malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
#endif

namespace {

// Allocations made by f, and f's work done.
template <typename F>
long allocations_in(F f) {
    allocations = 0;
    counting = true;
    f();
    counting = false;
    return allocations.load();
}

// The program's frame to its exit screen, and the exit code it would end with.
int main_code = -1;
void run_main() { main_code = kyx::main(); }

TEST(Alloc, TheCounterSeesMallocAndNew) {
    ASSERT_TRUE(hooked);
    static void* volatile sink;
    EXPECT_EQ(allocations_in([] {
                  sink = std::malloc(64);
                  std::free(sink);
              }),
              1);
    EXPECT_EQ(allocations_in([] {
                  sink = new int[16];
                  delete[] static_cast<int*>(sink);
              }),
              1);
}

TEST(Alloc, TheWholeProgramViewingOneFileAllocatesNothing) {
    th::TempDir d(true);
    d.file("ONE.KYX", "\x1b[1;33;44mfirst part\x1b[0m\r\n%\x1b[5msecond\x1b[0m part\r\n");
    auto& c = th::fresh();
    th::press(c, {' ', th::enter, ' ', ' ', th::esc});  // intro, view, its two prompts, leave
    EXPECT_EQ(allocations_in(run_main), 0);
    EXPECT_EQ(main_code, 0);
    EXPECT_EQ(th::row(c.cells, 1, 1, 8), "Coded By") << "ran to the credit line";
}

TEST(Alloc, ViewingTwentyMovingPagingAndFadingAllocateNothing) {
    th::TempDir d(true);
    for (int i = 0; i < 20; ++i)
        d.file("ART" + std::to_string(i) + ".KYX",
               "\x1b[2J\x1b[1;3" + std::to_string(i % 8) + "mPicture " + std::to_string(i) + "\x1b[0m\r\n");
    // The list's last name, in the directory's order, as the chooser has it.
    std::string last;
    dos::ffblk ff;
    for (int r = dos::findfirst("*.KYX", &ff, 0); r == 0; r = dos::findnext(&ff)) last = ff.ff_name;
    ASSERT_EQ(last.substr(0, 3), "ART");
    const std::string twentieth = "Picture " + last.substr(3, last.find('.') - 3);

    auto& c = th::fresh();
    th::press(c, {th::pgdn, th::pgup, th::pgup});
    for (int i = 0; i < 19; ++i) th::press(c, {th::enter, ' ', th::down});  // view, its prompt, move on
    th::press(c, {th::enter});  // the last view's prompt is the first wait for a key
    ASSERT_EQ(c.keys.count, 61);
    EXPECT_EQ(allocations_in([] { kyx::do_dir("."); }), 0);
    EXPECT_EQ(c.keys.count, 0) << "every key was used";
    // A file handle not given back would leave the later pictures empty.
    const auto& r = con::headless::record();
    ASSERT_GE(r.waits, 1);
    EXPECT_EQ(th::row(r.snaps[0], 1, 1, int(twentieth.size())), twentieth);
    EXPECT_EQ(th::row(r.snaps[0], 2, 1, 7), "[PAUSE]");
}

// With a folder as PATH: the listing, the sort, SAUCE on row 25, a view
// with its look back, a subfolder and back. An archive is left out: what
// libarchive allocates inside is its own, and it allocates on every open.
TEST(Alloc, BrowsingAFolderPathAllocatesNothing) {
    th::TempDir d;
    for (int i = 0; i < 30; ++i)
        d.file("Art number " + std::to_string(i) + ".ans",
               "\x1b[1;3" + std::to_string(i % 8) + "mrow\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
               "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n100% done\r\n\x1a"
               "SAUCE00Title" + std::string(121, ' '));
    d.file("FILE_ID.DIZ", "about");
    std::filesystem::create_directory(d.p / "more");
    d.file("more/INSIDE.NFO", "inside");
    const std::string path = d.p.string();
    kyx::options() = {};
    kyx::options().modern = true;
    kyx::options().instant = true;  // typed-ahead keys are the prompts' answers, not skips
    kyx::options().npaths = 1;
    kyx::options().paths[0] = path.c_str();
    char why[256];
    ASSERT_TRUE(kyx::prepare(why, int(sizeof why))) << why;

    auto& c = th::fresh();
    th::press(c, {' '});                                      // skips the intro
    th::press(c, {th::down, th::enter, th::home, th::end, ' '});  // a view, looked back through
    th::press(c, {'m', th::enter, th::enter, ' ', 8});        // the subfolder, its file, back up
    th::press(c, {th::pgdn, th::pgdn, 'A', th::end, th::esc});
    EXPECT_EQ(allocations_in(run_main), 0);
    kyx::options() = {};
    EXPECT_EQ(c.keys.count, 0) << "every key was used";
    EXPECT_EQ(main_code, 0);
    EXPECT_EQ(th::row(c.cells, 1, 1, 8), "Coded By") << "ran to the credit line";
}

}  // namespace

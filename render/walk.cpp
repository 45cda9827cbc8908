// kyx-render's walk through what the command line names.
#include "walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "art_file.h"
#include "ascii.h"
#include "pack.h"
#include "shown.h"

namespace render {

namespace {

// The folders walked already (by device and inode) and the real path of
// the tree named, which no link may lead out of.
struct Tree {
    std::set<std::pair<dev_t, ino_t>> walked;
    std::string root;  // realpath of the folder named
};

bool before_ci(const char* a, const char* b) {
    const int c = ascii::compare_nocase(a, b);
    return c != 0 ? c < 0 : std::strcmp(a, b) < 0;
}

void tell(const std::string& told, const char* what) {
    std::fprintf(stderr, "kyx-render: %s: %s\n", shown(told.c_str()), what);
}

int where(Plan& plan, const std::string& disk, const std::string& inner, bool in_archive) {
    plan.places.push_back({disk, inner, in_archive});
    return int(plan.places.size()) - 1;
}

bool inside(const std::string& root, const char* real) {
    const size_t n = root.size();
    if (root == "/") return true;
    return std::strncmp(real, root.c_str(), n) == 0 && (real[n] == 0 || real[n] == '/');
}

std::string joined(const std::string& told, const char* name) {
    return told + (told.empty() || told.back() == '/' ? "" : "/") + name;
}

// Every art file of an archive's place, listed in one pass; folders come
// where their names fall, as on disk.
void walk_archive(Plan& plan, const pack::Place& place, const std::string& told, const std::string& rel, int depth) {
    char why[pack::why_max + 1] = "";
    struct Found {
        std::string path;  // below the place
        pack::Entry e;
    };
    std::vector<Found> found;
    auto l = std::make_unique<pack::Lister>();  // large: not on the stack
    l->deep = true;
    if (!pack::open(*l, place, why)) {
        tell(told, why);
        ++plan.failed;
        return;
    }
    pack::Entry e;
    int got;
    while ((got = pack::next(*l, e, why)) > 0) found.push_back({l->path, e});
    const int left_out = l->left_out;
    pack::close(*l);
    if (got < 0) {
        tell(told, why);
        ++plan.failed;
    }
    if (got == 0 && left_out > 0) tell(told, why);
    // By name, part by part: a folder's files where the folder's name falls.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        const char *x = a.path.c_str(), *y = b.path.c_str();
        for (;;) {
            const char* xe = std::strchr(x, '/');
            const char* ye = std::strchr(y, '/');
            std::string xp(x, xe ? size_t(xe - x) : std::strlen(x)), yp(y, ye ? size_t(ye - y) : std::strlen(y));
            if (xp != yp) return before_ci(xp.c_str(), yp.c_str());
            if (!xe || !ye) return !xe && ye;
            x = xe + 1;
            y = ye + 1;
        }
    });
    std::map<std::string, int> places;  // a folder below the place: its index in plan.places
    for (const Found& f : found) {
        const std::string t = joined(told, f.path.c_str());
        const size_t slash = f.path.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : f.path.substr(0, slash + 1);
        if (depth + int(std::count(f.path.begin(), f.path.end(), '/')) >= max_depth) {
            char note[64];
            std::snprintf(note, sizeof note, "left out: more than %d folders deep", max_depth);
            tell(t, note);
            continue;
        }
        if (f.e.kind == pack::Kind::archive) {
            tell(t, "left out: an archive inside an archive: unpack it to open it");
            continue;
        }
        if (!pack::art_name(f.e.name)) continue;
        auto [it, fresh] = places.try_emplace(dir, -1);
        if (fresh) it->second = where(plan, place.disk, place.inner + dir, true);
        plan.items.push_back({Item::From::pack, "", it->second, f.e.name, f.e.key, t, rel + f.path, true});
    }
}

// Every art file in a folder on disk, by name, each folder where its name falls.
void walk_disk(Plan& plan, Tree& tree, const pack::Place& place, const std::string& told, const std::string& rel,
               int depth) {
    char why[pack::why_max + 1] = "";
    std::vector<pack::Entry> ents;
    {
        auto l = std::make_unique<pack::Lister>();  // large: not on the stack
        if (!pack::open(*l, place, why)) {
            tell(told, why);
            ++plan.failed;
            return;
        }
        pack::Entry e;
        int got;
        while ((got = pack::next(*l, e, why)) > 0) ents.push_back(e);
        pack::close(*l);
        if (got < 0) {
            tell(told, why);
            ++plan.failed;
        }
    }
    std::sort(ents.begin(), ents.end(), [](const pack::Entry& a, const pack::Entry& b) { return before_ci(a.name, b.name); });
    int at = -1;
    for (const pack::Entry& e : ents) {
        const std::string t = joined(told, e.name);
        const std::string disk = joined(place.disk, e.name);
        if (e.link) {
            char real[PATH_MAX];
            if (!::realpath(disk.c_str(), real) || !inside(tree.root, real)) {
                tell(t, "left out: a link out of the pack");
                continue;
            }
        }
        if (e.kind == pack::Kind::file) {
            if (!pack::art_name(e.name) && !display::picture_inside(place, e.name)) continue;
            if (at < 0) at = where(plan, place.disk, "", false);
            plan.items.push_back({Item::From::pack, "", at, e.name, 0, t, rel + e.name, true});
            continue;
        }
        if (depth + 1 >= max_depth) {
            char note[64];
            std::snprintf(note, sizeof note, "left out: more than %d folders deep", max_depth);
            tell(t, note);
            continue;
        }
        pack::Place sub = place;
        if (!pack::enter(sub, e, why)) {
            std::string note = std::string("left out: ") + why;
            tell(t, note.c_str());
            continue;
        }
        if (e.kind == pack::Kind::archive) {
            walk_archive(plan, sub, t, rel + e.name + "/", depth + 1);
            continue;
        }
        struct stat st;
        if (::stat(sub.disk, &st) != 0) {
            tell(t, std::strerror(errno));
            continue;
        }
        if (!tree.walked.insert({st.st_dev, st.st_ino}).second) {
            tell(t, "left out: a folder walked already, by another name (a link)");
            continue;
        }
        walk_disk(plan, tree, sub, t, rel + e.name + "/", depth + 1);
    }
}

// The archive on disk that arg names a member of, as ARCHIVE::MEMBER or
// ARCHIVE/MEMBER; false when there is none.
bool split_member(const char* arg, std::string& archive, std::string& member) {
    const std::string s = arg;
    const size_t colons = s.find("::");
    if (colons != std::string::npos) {
        archive = s.substr(0, colons);
        member = s.substr(colons + 2);
        return true;
    }
    for (size_t slash = s.rfind('/'); slash != std::string::npos && slash > 0; slash = s.rfind('/', slash - 1)) {
        const std::string head = s.substr(0, slash);
        struct stat st;
        if (::stat(head.c_str(), &st) != 0) continue;
        char why[pack::why_max + 1];
        // A real folder, or a file that is no archive: the name is simply wrong.
        if (!S_ISREG(st.st_mode) || pack::kind_of(head.c_str(), why) != pack::Kind::archive) return false;
        archive = head;
        member = s.substr(slash + 1);
        return true;
    }
    return false;
}

// One member, or a folder of members, of the archive on disk.
void add_member(Plan& plan, const char* arg, const std::string& archive, std::string member) {
    char why[pack::why_max + 1] = "";
    if (archive.size() > size_t(pack::path_max) || member.size() + 1 > size_t(pack::path_max)) {
        tell(arg, "the path is too long");
        ++plan.failed;
        return;
    }
    if (pack::kind_of(archive.c_str(), why) != pack::Kind::archive) {
        tell(arg, why[0] ? why : "not an archive");
        ++plan.failed;
        return;
    }
    while (!member.empty() && member.back() == '/') member.pop_back();
    pack::Place place;
    std::strcpy(place.disk, archive.c_str());
    place.in_archive = true;
    const size_t slash = member.rfind('/');
    const std::string inner = slash == std::string::npos ? "" : member.substr(0, slash + 1);
    const std::string name = member.substr(inner.size());
    std::strcpy(place.inner, inner.c_str());
    size_t n = 0;
    uint64_t size = 0;
    static uint8_t tail[16];
    if (!name.empty() && pack::tail(place, name.c_str(), tail, sizeof tail, n, size, why)) {
        if (pack::kind_by_name(name.c_str()) == pack::Kind::archive) {
            tell(arg, "an archive inside an archive: unpack it to open it");
            ++plan.failed;
            return;
        }
        plan.items.push_back({Item::From::pack, "", where(plan, place.disk, place.inner, true), name, 0, arg, name});
        return;
    }
    // Not a file in it: perhaps a folder.
    pack::Place folder = place;
    if (!member.empty()) std::strcpy(folder.inner, (member + "/").c_str());
    const size_t before = plan.items.size();
    const int failed = plan.failed;
    char why_file[pack::why_max + 1];
    std::strcpy(why_file, why);
    walk_archive(plan, folder, arg, "", 0);
    if (plan.items.size() == before && plan.failed == failed) {
        tell(arg, why_file[0] ? why_file : "no art files in it");
        ++plan.failed;
    }
}

const char* base_name(const char* path) {
    const char* b = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' && p[1]) b = p + 1;
    return b;
}

}  // namespace

void add(Plan& plan, const char* arg) {
    if (std::strcmp(arg, "-") == 0) {
        plan.items.push_back({Item::From::pipe, "-", -1, "", 0, "standard input", "stdin"});
        return;
    }
    struct stat st;
    if (::stat(arg, &st) != 0) {
        const int err = errno;
        std::string archive, member;
        if ((err == ENOENT || err == ENOTDIR) && split_member(arg, archive, member)) {
            add_member(plan, arg, archive, member);
            return;
        }
        tell(arg, std::strerror(err));
        ++plan.failed;
        return;
    }
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        plan.items.push_back({Item::From::pipe, arg, -1, "", 0, arg, base_name(arg)});
        return;
    }
    char why[pack::why_max + 1] = "";
    pack::Kind kind = pack::Kind::none;
    if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) kind = pack::kind_of(arg, why);
    if (S_ISREG(st.st_mode) && kind == pack::Kind::file) {
        plan.items.push_back({Item::From::disk, arg, -1, "", 0, arg, base_name(arg)});
        return;
    }
    if (kind == pack::Kind::none) {
        if (!why[0]) std::snprintf(why, sizeof why, "%s: not a file, a folder or a pipe", base_name(arg));
        std::fprintf(stderr, "kyx-render: %s\n", shown(why));
        ++plan.failed;
        return;
    }
    if (std::strlen(arg) > size_t(pack::path_max)) {
        tell(arg, "the path is too long");
        ++plan.failed;
        return;
    }
    pack::Place place;
    std::strcpy(place.disk, arg);
    place.in_archive = kind == pack::Kind::archive;
    const size_t before = plan.items.size();
    const int failed = plan.failed;
    if (place.in_archive) {
        walk_archive(plan, place, arg, "", 0);
    } else {
        Tree tree;
        char real[PATH_MAX];
        tree.root = ::realpath(arg, real) ? real : arg;
        tree.walked.insert({st.st_dev, st.st_ino});
        walk_disk(plan, tree, place, arg, "", 0);
    }
    if (plan.items.size() == before && plan.failed == failed) {
        tell(arg, "no art files in it");
        ++plan.failed;
    }
}

void place_of(const Plan& plan, const Item& it, pack::Place& out) {
    const Where& w = plan.places[size_t(it.place)];
    std::snprintf(out.disk, sizeof out.disk, "%s", w.disk.c_str());
    std::snprintf(out.inner, sizeof out.inner, "%s", w.inner.c_str());
    out.in_archive = w.in_archive;
}

}  // namespace render

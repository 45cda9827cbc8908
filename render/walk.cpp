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

// Case is ignored first; names that differ in case alone are then ordered by their bytes, so two
// different names never count as equal and the order does not depend on how a folder was read.
bool before_ci(const char* a, const char* b) {
    const int c = ascii::compare_nocase(a, b);
    return c != 0 ? c < 0 : std::strcmp(a, b) < 0;
}

void tell(const std::string& told, const char* what) {
    std::fprintf(stderr, "kyx-render: %s: %s\n", shown(told.c_str()), what);
}

// The place p with the folder inner in its innermost archive (on disk: p itself).
int where(Plan& plan, const pack::Place& p, const std::string& inner) {
    // The bytes of the chain in use: where the last nested name starts, its length and its closing
    // zero. With names at 0 and 8 and the second 7 long, that is 16. The explicit length below
    // keeps the zeros between names.
    const size_t chain = p.depth > 0 ? p.at[p.depth - 1] + std::strlen(pack::nested(p, p.depth - 1)) + 1 : 0;
    Where w{p.disk, inner, p.in_archive, std::string(p.chain, chain), p.depth, {}, {}};
    std::copy(p.at, p.at + pack::nest_max, w.at.begin());
    std::copy(p.keys, p.keys + pack::nest_max, w.keys.begin());
    plan.places.push_back(std::move(w));
    // An index and not a pointer, since the vector may move its elements as it grows.
    return int(plan.places.size()) - 1;
}

// The character after the root must end the path or be a slash, or "/art/pack2" would pass as
// inside "/art/pack". The root "/" already ends in its slash, so it is answered first.
bool inside(const std::string& root, const char* real) {
    const size_t n = root.size();
    if (root == "/") return true;
    return std::strncmp(real, root.c_str(), n) == 0 && (real[n] == 0 || real[n] == '/');
}

std::string base_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    // Entries then come with their folders in l->path, which is why the code below counts slashes
    // instead of entering folders.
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
    // A read error counts as a failure, but the entries found before it are still used.
    if (got < 0) {
        tell(told, why);
        ++plan.failed;
    }
    // Members left out in a listing that otherwise ended well are told of without counting as a
    // failure.
    if (got == 0 && left_out > 0) tell(told, why);
    // By name, part by part: a folder's files where the folder's name falls.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Whole paths would compare wrongly, as '-' sorts before '/': "a-b/y" would come ahead of
        // "a/z", though folder "a" comes before "a-b".
        const char *x = a.path.c_str(), *y = b.path.c_str();
        for (;;) {
            const char* xe = std::strchr(x, '/');
            const char* ye = std::strchr(y, '/');
            std::string xp(x, xe ? size_t(xe - x) : std::strlen(x)), yp(y, ye ? size_t(ye - y) : std::strlen(y));
            if (xp != yp) return before_ci(xp.c_str(), yp.c_str());
            // All parts equal so far: the path that ends here goes first. If both end they are
            // equal, and the stable sort keeps the archive's order for duplicates.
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
        // Each slash is one folder more: "a/b/c.ans" in an archive at depth 3 counts as 5.
        if (depth + int(std::count(f.path.begin(), f.path.end(), '/')) >= max_depth) {
            char note[64];
            std::snprintf(note, sizeof note, "left out: more than %d folders deep", max_depth);
            tell(t, note);
            continue;
        }
        if (f.e.kind == pack::Kind::archive) {
            auto sub = std::make_unique<pack::Place>(place);  // large: not on the stack
            // enter is given the folder that holds the nested archive, so the copy's inner is set
            // to it first; place itself stays as it is for the entries that follow.
            std::snprintf(sub->inner, sizeof sub->inner, "%s%s", place.inner, dir.c_str());
            if (!pack::enter(*sub, f.e, why)) {
                tell(t, (std::string("left out: ") + why).c_str());
                continue;
            }
            // The archive counts as a folder too: "a/b.zip" found at depth 0 is walked at depth 2.
            walk_archive(plan, *sub, t, rel + f.path + "/",
                         depth + int(std::count(f.path.begin(), f.path.end(), '/')) + 1);
            continue;
        }
        if (!pack::art_name(f.e.name)) continue;
        // A folder gets its entry in plan.places at its first art file, and later files of that
        // folder share the index.
        auto [it, fresh] = places.try_emplace(dir, -1);
        if (fresh) it->second = where(plan, place, place.inner + dir);
        plan.items.push_back({Item::From::pack, "", it->second, f.e.name, f.e.key, t, rel + f.path, true});
    }
}

// Every art file in a folder on disk, by name, each folder where its name falls.
void walk_disk(Plan& plan, Tree& tree, const pack::Place& place, const std::string& told, const std::string& rel,
               int depth) {
    char why[pack::why_max + 1] = "";
    // The whole folder is read and closed before any subfolder is entered, so open folders do not
    // pile up with depth.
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
    // Set at the first art file, so a folder without any adds no place.
    int at = -1;
    for (const pack::Entry& e : ents) {
        const std::string t = joined(told, e.name);
        const std::string disk = joined(place.disk, e.name);
        // Checked before the kind, so that linked files, folders and archives all obey it. A link
        // that cannot be resolved is left out as well.
        if (e.link) {
            char real[PATH_MAX];
            if (!::realpath(disk.c_str(), real) || !inside(tree.root, real)) {
                tell(t, "left out: a link out of the pack");
                continue;
            }
        }
        if (e.kind == pack::Kind::file) {
            // The name decides first; picture_inside is asked only about names that art_name turns
            // down.
            if (!pack::art_name(e.name) && !display::picture_inside(place, e.name)) continue;
            if (at < 0) at = where(plan, place, "");
            plan.items.push_back({Item::From::pack, "", at, e.name, 0, t, rel + e.name, true});
            continue;
        }
        // Holds for folders and archives alike; files of the current folder were dealt with above.
        // The folder named on the command line is depth 0.
        if (depth + 1 >= max_depth) {
            char note[64];
            std::snprintf(note, sizeof note, "left out: more than %d folders deep", max_depth);
            tell(t, note);
            continue;
        }
        // A copy, as enter changes it while the other entries still need place.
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
        // stat follows links, so a link to a folder has its target's numbers. A link back to a
        // parent would otherwise send the walk round in a loop; here insert finds the pair already
        // present.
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
    // Splits at the first "::" and leaves later ones in member, where add_member takes them in
    // turn.
    if (colons != std::string::npos) {
        archive = s.substr(0, colons);
        member = s.substr(colons + 2);
        return true;
    }
    // Tries the longest head first, and the first that exists settles it. For "d/p.zip/x/y.ans",
    // "d/p.zip/x" cannot be reached, then "d/p.zip" is an archive and the member is "x/y.ans".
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

// place moved into the archive at path in its innermost archive (a
// member's whole path); false with why when there is none there, or it is
// no archive, or one too deep.
bool into(pack::Place& place, const std::string& path, char* why) {
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || name.size() > size_t(pack::name_max) || path.size() > size_t(pack::path_max)) {
        std::snprintf(why, pack::why_max + 1, "not in the archive");
        return false;
    }
    auto sub = std::make_unique<pack::Place>(place);  // large: not on the stack
    // The folder part keeps its slash: "d/in.zip" gives inner "d/" and name "in.zip".
    std::snprintf(sub->inner, sizeof sub->inner, "%s", path.substr(0, path.size() - name.size()).c_str());
    // Made from the name alone, not from a listing, so its key stays zero.
    pack::Entry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
    e.kind = pack::Kind::archive;
    if (!pack::enter(*sub, e, why)) return false;
    // Opening the archive shows that it is there and can be listed.
    auto l = std::make_unique<pack::Lister>();
    if (!pack::open(*l, *sub, why)) return false;
    pack::close(*l);
    // Assigned last, so on failure place is unchanged and add_member can still try the same name
    // as a folder or a plain file.
    place = *sub;
    return true;
}

// One member, or a folder of members, of the archive on disk, or of an
// archive inside it: INNER.ZIP::MEMBER, or INNER.ZIP/MEMBER where no
// folder of that name holds it.
void add_member(Plan& plan, const char* arg, const std::string& archive, std::string member) {
    char why[pack::why_max + 1] = "";
    // The strcpy calls below rely on these limits. The one extra is for the slash put after a
    // folder's name near the end.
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
    auto at = std::make_unique<pack::Place>();  // large: not on the stack
    pack::Place& place = *at;
    std::strcpy(place.disk, archive.c_str());
    place.in_archive = true;
    // Each "::" states that its left side is an archive, so a failure here is final.
    // "IN.ZIP::B.ZIP::c.ans" enters two archives and leaves "c.ans".
    for (size_t colons; (colons = member.find("::")) != std::string::npos;) {
        std::string head = member.substr(0, colons);
        while (!head.empty() && head.back() == '/') head.pop_back();
        if (!into(place, head, why)) {
            tell(arg, why);
            ++plan.failed;
            return;
        }
        member = member.substr(colons + 2);
    }
    while (!member.empty() && member.back() == '/') member.pop_back();
    // A slash may follow a folder or an archive, so each longer head is tried. In "in.zip/d/x.ans"
    // the head "in.zip" is entered and the search starts afresh in "d/x.ans"; if it cannot be
    // entered, it is taken for a folder and the next slash is tried.
    for (size_t slash = member.find('/'); slash != std::string::npos;) {
        const std::string head = member.substr(0, slash);
        if (pack::kind_by_name(base_of(head).c_str()) == pack::Kind::archive) {
            if (into(place, head, why)) {
                member = member.substr(slash + 1);
                slash = member.find('/');
                continue;
            }
            // With no nesting left, the reason is told at once instead of taking the name for a
            // folder.
            if (place.depth == pack::nest_max) {
                tell(arg, why);
                ++plan.failed;
                return;
            }
        }
        slash = member.find('/', slash + 1);
    }
    const size_t slash = member.rfind('/');
    // Up to and including the last slash: "d/x.ans" gives "d/" and "x.ans", while a bare "d" gives
    // an empty inner.
    const std::string inner = slash == std::string::npos ? "" : member.substr(0, slash + 1);
    const std::string name = member.substr(inner.size());
    size_t n = 0;
    uint64_t size = 0;
    // pack::tail serves here as a test that a name is a readable file; the bytes and sizes it
    // gives are not used.
    static uint8_t tail[16];
    if (!name.empty() && pack::kind_by_name(name.c_str()) == pack::Kind::archive) {
        // An archive inside: all of it, as one named on disk.
        auto sub = std::make_unique<pack::Place>(place);
        if (into(*sub, member, why)) {
            const size_t before = plan.items.size();
            const int failed = plan.failed;
            walk_archive(plan, *sub, arg, "", 0);
            // No new item and no new failure means that nothing was reported yet; after a failure
            // the reason has already been told.
            if (plan.items.size() == before && plan.failed == failed) {
                tell(arg, "no art files in it");
                ++plan.failed;
            }
            return;
        }
        // The reason from into is kept, since the tail call below may overwrite why.
        char why_file[pack::why_max + 1];
        std::strcpy(why_file, why);
        std::strcpy(place.inner, inner.c_str());
        // A file of that name exists but is no usable archive, so into's reason is told. If there
        // is no such file, it may be a folder with an archive's name, and the code goes on to try
        // that.
        if (place.depth == pack::nest_max || pack::tail(place, name.c_str(), tail, sizeof tail, n, size, why)) {
            tell(arg, why_file);
            ++plan.failed;
            return;
        }
    }
    std::strcpy(place.inner, inner.c_str());
    if (!name.empty() && pack::tail(place, name.c_str(), tail, sizeof tail, n, size, why)) {
        plan.items.push_back({Item::From::pack, "", where(plan, place, place.inner), name, 0, arg, name});
        return;
    }
    // Not a file in it: perhaps a folder.
    auto folder = std::make_unique<pack::Place>(place);
    // With an empty member, as in "PACK.ZIP::", inner stays empty and the innermost archive is
    // walked whole.
    if (!member.empty()) std::strcpy(folder->inner, (member + "/").c_str());
    const size_t before = plan.items.size();
    const int failed = plan.failed;
    char why_file[pack::why_max + 1];
    std::strcpy(why_file, why);
    walk_archive(plan, *folder, arg, "", 0);
    if (plan.items.size() == before && plan.failed == failed) {
        // The reason the name could not be read as a file says more than the general message, so
        // it comes first.
        tell(arg, why_file[0] ? why_file : "no art files in it");
        ++plan.failed;
    }
}

// A slash at the very end does not count, so "a/b/" gives "b/" and not an empty name.
const char* base_name(const char* path) {
    const char* b = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' && p[1]) b = p + 1;
    return b;
}

}  // namespace

// Each argument either adds at least one item to the plan or raises plan.failed, with a message on
// stderr for the failure.
void add(Plan& plan, const char* arg) {
    // Tested before stat, so a file really called "-" has to be named "./-".
    if (std::strcmp(arg, "-") == 0) {
        plan.items.push_back({Item::From::pipe, "-", -1, "", 0, "standard input", "stdin"});
        return;
    }
    struct stat st;
    if (::stat(arg, &st) != 0) {
        // Kept because split_member makes calls of its own that may change errno before the
        // message is written.
        const int err = errno;
        std::string archive, member;
        // These two errors are what a member's path gives: ENOTDIR for "p.zip/x", where a file
        // stands in a folder's place, and ENOENT for "p.zip::x".
        if ((err == ENOENT || err == ENOTDIR) && split_member(arg, archive, member)) {
            add_member(plan, arg, archive, member);
            return;
        }
        tell(arg, std::strerror(err));
        ++plan.failed;
        return;
    }
    // Taken as they are, before kind_of is asked about the path.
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
        // Still empty when kind_of was not asked, as for a socket. The text made here starts with
        // the name, so it is printed without tell, which would add it again.
        if (!why[0]) std::snprintf(why, sizeof why, "%s: not a file, a folder or a pipe", base_name(arg));
        std::fprintf(stderr, "kyx-render: %s\n", shown(why));
        ++plan.failed;
        return;
    }
    // The strcpy below relies on this limit.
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
        // The starting folder is entered here, as walk_disk records only the folders it goes down
        // into; a link back to the start is then recognised.
        tree.walked.insert({st.st_dev, st.st_ino});
        walk_disk(plan, tree, place, arg, "", 0);
    }
    if (plan.items.size() == before && plan.failed == failed) {
        tell(arg, "no art files in it");
        ++plan.failed;
    }
}

// The reverse of where(): fills a Place from the stored copy. The item must have a place index;
// those for pipes and plain disk files carry -1 and must not come here.
void place_of(const Plan& plan, const Item& it, pack::Place& out) {
    const Where& w = plan.places[size_t(it.place)];
    std::snprintf(out.disk, sizeof out.disk, "%s", w.disk.c_str());
    std::snprintf(out.inner, sizeof out.inner, "%s", w.inner.c_str());
    out.in_archive = w.in_archive;
    // Copied by length, since the chain holds zero bytes between its names, and never more than
    // out.chain can take.
    std::memcpy(out.chain, w.chain.data(), std::min(w.chain.size(), sizeof out.chain));
    out.depth = w.depth;
    std::copy(w.at.begin(), w.at.end(), out.at);
    std::copy(w.keys.begin(), w.keys.end(), out.keys);
}

}  // namespace render

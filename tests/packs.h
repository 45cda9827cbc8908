// Small packs made for a test or a benchmark: zip and 7z through
// libarchive's writer, and by hand what no tool here writes: LHA (level 0
// headers) and RAR (version 4) archives of stored members, and zips in the
// PKZIP 1.x methods.
#pragma once
#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace th {

struct Member {
    std::string name;
    std::string data;
    bool folder = false;
};

// format: "zip", "7zip", "pax" ...; options as archive_write_set_options
// takes them; filter: "gzip" ... or none.
inline void write_archive(const std::string& path, const std::vector<Member>& ms,
                          const std::string& format = "zip", const std::string& options = "",
                          const char* passphrase = nullptr, const char* filter = nullptr) {
    archive* a = archive_write_new();
    if (archive_write_set_format_by_name(a, format.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    if (filter && archive_write_add_filter_by_name(a, filter) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    if (!options.empty() && archive_write_set_options(a, options.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    if (passphrase) archive_write_set_passphrase(a, passphrase);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (auto& m : ms) {
        archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, m.name.c_str());
        archive_entry_set_filetype(e, m.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, m.folder ? 0755 : 0644);
        archive_entry_set_size(e, m.folder ? 0 : la_int64_t(m.data.size()));
        archive_write_header(a, e);
        if (!m.folder) archive_write_data(a, m.data.data(), m.data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// The bytes of an archive as write_archive makes it, to put in another.
inline std::string archive_bytes(const std::vector<Member>& ms, const std::string& format = "zip",
                                 const std::string& options = "", const char* filter = nullptr) {
    char path[] = "/tmp/kyx-archive-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp");
    close(fd);
    write_archive(path, ms, format, options, nullptr, filter);
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    unlink(path);
    return bytes;
}

inline uint32_t crc32(const std::string& s) {
    uint32_t c = 0xFFFFFFFF;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

inline void le(std::string& s, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s += char(v >> (8 * i) & 0xFF);
}

// Bits as the PKZIP 1.x methods take them, low bit first.
struct Bits {
    std::string out;
    uint32_t v = 0;
    int n = 0;
    void put(uint32_t val, int k) {
        v |= val << n;
        n += k;
        while (n >= 8) {
            out += char(v & 0xFF);
            v >>= 8;
            n -= 8;
        }
    }
    std::string done() {
        if (n) out += char(v & 0xFF);
        n = 0;
        return out;
    }
};

// Each method below sends every byte as a literal: valid streams that a
// real decoder must read, without a real encoder's search.

// Shrink (1): 9-bit LZW codes. Every entry the table gains is a leaf, so a
// partial clear (256 then 2) now and then empties it before it fills.
inline std::string shrink(const std::string& data) {
    Bits b;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && i % 4000 == 0) {
            b.put(256, 9);
            b.put(2, 9);
        }
        b.put(uint8_t(data[i]), 9);
    }
    return b.done();
}

// Reduce (2 to 5): 256 empty follower sets, then plain bytes; DLE (0x90)
// followed by 0 stands for itself.
inline std::string reduce(const std::string& data) {
    Bits b;
    for (int i = 0; i < 256; ++i) b.put(0, 6);
    for (unsigned char c : data) {
        b.put(c, 8);
        if (c == 0x90) b.put(0, 8);
    }
    return b.done();
}

// Implode (6), 4 KB window, no literal tree: the length and distance trees
// (64 codes of 6 bits each, never used), then a 1 bit and 8 bits a byte.
inline std::string implode(const std::string& data) {
    const std::string tree = "\x03\xf5\xf5\xf5\xf5";
    Bits b;
    for (unsigned char c : data) {
        b.put(1, 1);
        b.put(c, 8);
    }
    return tree + tree + b.done();
}

// A zip as PKZIP 1.x on DOS wrote it: each member in its method, shrink
// (1) unless it says stored (0), reduce (2 to 5) or implode (6).
struct OldMember {
    std::string name, data;
    int method = 1;
};
inline std::string old_zip(const std::vector<OldMember>& ms) {
    std::string body, cd;
    for (auto& m : ms) {
        std::string comp = m.method == 1                   ? shrink(m.data)
                           : m.method >= 2 && m.method <= 5 ? reduce(m.data)
                           : m.method == 6                  ? implode(m.data)
                                                            : m.data;
        uint32_t crc = crc32(m.data);
        std::string fixed;
        le(fixed, 10, 2);            // version needed
        le(fixed, 0, 2);             // flags
        le(fixed, uint32_t(m.method), 2);
        le(fixed, 0, 2);             // time
        le(fixed, 0x21, 2);          // date: 1980-01-01
        le(fixed, crc, 4);
        le(fixed, uint32_t(comp.size()), 4);
        le(fixed, uint32_t(m.data.size()), 4);
        le(fixed, uint32_t(m.name.size()), 2);
        le(fixed, 0, 2);             // extra length
        std::string lh;
        le(lh, 0x04034b50, 4);
        std::string c;
        le(c, 0x02014b50, 4);
        le(c, 10, 2);  // made by: MS-DOS
        c += fixed;
        le(c, 0, 2);   // comment length
        le(c, 0, 2);   // disk
        le(c, 0, 2);   // internal attributes
        le(c, 0, 4);   // external attributes
        le(c, uint32_t(body.size()), 4);
        cd += c + m.name;
        body += lh + fixed + m.name + comp;
    }
    std::string end;
    le(end, 0x06054b50, 4);
    le(end, 0, 4);
    le(end, uint32_t(ms.size()), 2);
    le(end, uint32_t(ms.size()), 2);
    le(end, uint32_t(cd.size()), 4);
    le(end, uint32_t(body.size()), 4);
    le(end, 0, 2);
    return body + cd + end;
}

inline uint16_t crc16(const std::string& s) {
    uint16_t c = 0;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = c & 1 ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
    }
    return c;
}

// LHA, level 0 headers, method -lh0- (stored).
inline std::string lha(const std::vector<Member>& ms) {
    std::string out;
    for (auto& m : ms) {
        std::string h = "-lh0-";
        le(h, uint32_t(m.data.size()), 4);
        le(h, uint32_t(m.data.size()), 4);
        le(h, 0x00210000, 4);  // DOS time and date
        h += char(0x20);       // attribute: archive
        h += char(0);          // level 0
        h += char(m.name.size());
        h += m.name;
        le(h, crc16(m.data), 2);
        uint8_t sum = 0;
        for (unsigned char b : h) sum = uint8_t(sum + b);
        out += char(h.size());
        out += char(sum);
        out += h + m.data;
    }
    return out + std::string(1, '\0');
}

// RAR 4: marker, archive header, a stored (0x30) file header and data per
// member, end of archive. Each header's CRC is the low half of its CRC-32.
inline std::string rar(const std::vector<Member>& ms) {
    auto block = [](const std::string& body) {
        std::string h;
        le(h, crc32(body) & 0xFFFF, 2);
        return h + body;
    };
    std::string out = std::string("Rar!\x1a\x07\x00", 7);
    std::string main = "\x73";
    le(main, 0, 2);   // flags
    le(main, 13, 2);  // header size
    le(main, 0, 6);   // reserved
    out += block(main);
    for (auto& m : ms) {
        std::string f = "\x74";
        le(f, 0x8000, 2);  // a data block follows
        le(f, uint32_t(32 + m.name.size()), 2);
        le(f, uint32_t(m.data.size()), 4);  // packed
        le(f, uint32_t(m.data.size()), 4);  // unpacked
        f += char(0);                       // made on MS-DOS
        le(f, crc32(m.data), 4);
        le(f, 0x00210000, 4);               // DOS time and date
        f += char(20);                      // version to extract
        f += char(0x30);                    // stored
        le(f, uint32_t(m.name.size()), 2);
        le(f, 0x20, 4);                     // attribute: archive
        out += block(f + m.name) + m.data;
    }
    std::string end = "\x7b";
    le(end, 0x4000, 2);
    le(end, 7, 2);
    return out + block(end);
}

inline void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace th

// A zlib stream of pixel rows. The match search knows how a picture of text
// repeats: the pixel row above, the text row above, the cell to the left and
// the distances just used are tried along with a hash chain.
#pragma once
#include <cstddef>
#include <cstdint>

namespace render::deflate {

constexpr size_t window = 32768;   // deflate's farthest match
constexpr size_t chunk = 65536;    // new bytes held before the history slides
constexpr size_t max_match = 258;
constexpr size_t block_symbols = 4096;  // small blocks follow a picture's changing colours
constexpr int hash_bits = 15;
constexpr int tries_n = 8;  // distances tried at every byte besides the hash chain's
// What a caller may leave in out between calls, to write fewer, larger chunks.
constexpr size_t out_keep = 32768;
// Every byte costs at most 16 bits (a literal 15, a match of 3 bytes 48; a
// stored block 8 and a few bytes), and a block header at most 600 bytes:
// what one call can add to out, with room, over what the caller left.
constexpr size_t out_max = 2 * (window + chunk) + 4096 + out_keep;

struct Stream {
    // The shape of the rows: bytes a pixel row (its filter byte first), bytes
    // a cell (two cells when 9 pixels wide), bytes a text row.
    uint32_t line = 0, cell = 0, band = 0;

    uint8_t buf[window + chunk + 8];
    size_t pos = 0, end = 0;   // next byte to code, end of the bytes held
    uint32_t base = 0;         // stream offset of buf[0]

    // Hash chains, as stream offset + 1 (0 ends a chain).
    uint32_t head[size_t(1) << hash_bits];
    uint32_t prev[window];
    uint32_t ins = 0;             // next position to hash
    uint32_t rep0 = 0, rep1 = 0;  // the last two distances used
    uint32_t tries[tries_n];      // those and the picture's own distances, nearest first
    bool hash_all = false;        // every position hashed, even inside long copies of the row above

    uint16_t sym_len[block_symbols];   // literal, or match length
    uint16_t sym_dist[block_symbols];  // 0 for a literal
    size_t symbols = 0;
    uint32_t block_start = 0;  // stream offset of the block's first byte
    size_t block_bytes = 0;    // the bytes its symbols cover, for a stored block
    uint32_t lit_freq[286], dist_freq[30];

    uint64_t bits = 0;
    int nbits = 0;
    uint32_t adler = 1;
    uint8_t out[out_max];
    size_t out_len = 0;  // the caller takes out[0..out_len) after a call, or leaves under out_keep
};

// bytes: the whole picture's, when known (0 when not); a small one is
// searched harder. Without header, a piece of a stream after the first.
void begin(Stream& s, uint32_t line, uint32_t cell, uint32_t band, uint64_t bytes = 0, bool header = true);
// The bytes written so far are history for the matches of those after
// them: neither coded nor summed.
void history(Stream& s);
// Room for n bytes (at most most_written) after those held, for the caller
// to write there and then pass on with wrote.
constexpr size_t most_written = chunk - max_match;
uint8_t* room(Stream& s, size_t n);
void wrote(Stream& s, size_t n);
void feed(Stream& s, const uint8_t* in, size_t n);  // room, a copy and wrote
// How a stream ends: as a whole zlib stream (the last block, then the
// checksum of s.adler); as a piece with more after it (on a byte boundary,
// not the last block); as the last piece (the last block, padded to a byte,
// the caller's checksum after it).
enum class End : unsigned char { stream, piece, last_piece };
void finish(Stream& s, End e = End::stream);

}  // namespace render::deflate

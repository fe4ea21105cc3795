/*
 * Codes and decodes whole byte vectors with a 4096-byte window, an adaptive prefix code for
 * literals and match lengths, and a fixed prefix code for match positions. In freeze, each
 * insertion into the Dictionary's trees can also search for a match; the result goes out as a
 * symbol, with a position if it is a match, and the window then slides on by the bytes covered.
 * Encoder and decoder both update a Model right after each symbol, and this shared order alone
 * keeps their trees equal. unpackLz5 shares the starting window and the match copy but reads flag
 * bits instead of codes. Only the 59 bytes in CoderState pass from one call to another.
 */
#include "tests/engine/reference_coder.h"

#include <cstring>

namespace reference {
namespace {

constexpr int N = 4096;
constexpr int F = 60;
// One past the last window position. The link arrays have N + 1 entries, so links of Nil can be
// written without a test.
constexpr int Nil = 4096;
// 314 leaves and 313 inner nodes. A child value of T or more means the leaf of symbol value - T;
// the root R is the last node.
constexpr int T = 627;
constexpr int R = 626;

uint16_t crcStep(uint16_t crc, uint8_t b) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    return crc;
}

// The runs add up to 3328 + 256 + 256 + 128 + 128 = 4096. Matches may reach into this text before
// any data has replaced it, so encoder and decoder must start from the same bytes.
void initialWindow(uint8_t* w) {
    int i = 0;
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 13; ++k) w[i++] = static_cast<uint8_t>(v);
    for (int v = 0; v < 256; ++v) w[i++] = static_cast<uint8_t>(v);
    for (int v = 255; v >= 0; --v) w[i++] = static_cast<uint8_t>(v);
    for (int k = 0; k < 128; ++k) w[i++] = 0;
    for (int k = 0; k < 128; ++k) w[i++] = ' ';
}

// The lengths never fall as u grows, which positionCode relies on. In units of 1/256 the codes
// take 32 + 48 + 64 + 48 + 48 + 16 = 256, the whole code space.
int positionLength(int u) {
    if (u == 0) return 3;
    if (u <= 3) return 4;
    if (u <= 11) return 5;
    if (u <= 23) return 6;
    if (u <= 47) return 7;
    return 8;
}

// Each code begins where the space of the codes before it ends. For u = 4 that is 32 + 3 * 16 =
// 0x50, so its five bits are 01010.
int positionCode(int u) {  // left-aligned in 8 bits
    int code = 0;
    for (int v = 0; v < u; ++v) code += 1 << (8 - positionLength(v));
    return code;
}

// Binary search trees over window positions, one tree per hash key, ordered by the strings that
// begin there. A parent of Nil means that a position is in no tree; marker means that it is a
// root, and slot then tells which entry of root points to it.
struct Dictionary {
    // Borrowed from the caller. Comparisons reach F - 1 bytes beyond a position, so N + 59 bytes
    // must be readable.
    uint8_t* w;
    std::vector<int> left = std::vector<int>(N + 1, Nil);
    std::vector<int> right = std::vector<int>(N + 1, Nil);
    std::vector<int> parent = std::vector<int>(N + 1, Nil);
    std::vector<int> slot = std::vector<int>(N + 1, 0);
    std::vector<int> root = std::vector<int>(32768, Nil);
    int matchLength = 0;
    int matchPosition = 0;
    static constexpr int marker = 0xFFFF;

    // Reads parent[p], so callers clear that entry only afterwards. q may be Nil, which empties
    // the place.
    void relink(int p, int q) {  // q takes p's place under p's parent (or in the root table)
        parent[q] = parent[p];
        if (parent[p] == marker) {
            slot[q] = slot[p];
            root[slot[p]] = q;
        } else if (right[parent[p]] == p) {
            right[parent[p]] = q;
        } else {
            left[parent[p]] = q;
        }
    }

    // Hangs r, which must not be in a tree, into the tree of its key and notes the longest match
    // met on the way down. With searching false the last search result stays as it is.
    void insert(int r, bool searching) {
        left[r] = right[r] = Nil;
        // At most 0x7FFF, so it fits the root table. The key is not unique: "abc" and "acb" both
        // give 0x161, which is why matches shorter than 3 still turn up below.
        const int key = w[r] | (((w[r + 1] ^ w[r + 2]) & 0x7F) << 8);
        if (root[key] == Nil) {
            root[key] = r;
            parent[r] = marker;
            slot[r] = key;
            if (searching) matchLength = 0;
            return;
        }
        int p = root[key];
        int bestLength = 0, bestDistance = 0;
        for (;;) {
            int k = 1;
            while (k < F && w[r + k] == w[p + k]) ++k;
            // All F bytes agree, so r takes over p's children and place and p leaves the tree. The
            // newer position stays in the window longer, and nothing is left to order the two by.
            if (k == F) {
                bestLength = F;
                bestDistance = (r - p + N) % N;
                left[r] = left[p];
                parent[left[p]] = r;
                right[r] = right[p];
                parent[right[p]] = r;
                relink(p, r);
                parent[p] = Nil;
                break;
            }
            if (k >= 3) {
                const int distance = (r - p + N) % N;
                // Among equally long matches the nearest wins. Distances wrap round the window: r
                // = 5 and p = 4090 are 11 apart.
                if (k > bestLength || (k == bestLength && distance < bestDistance)) {
                    bestLength = k;
                    bestDistance = distance;
                }
            }
            std::vector<int>& side = w[p + k] > w[r + k] ? left : right;
            if (side[p] == Nil) {
                side[p] = r;
                parent[r] = p;
                break;
            }
            p = side[p];
        }
        if (searching) {
            matchLength = bestLength;
            // Distances start at 1, so one less is stored. Without a match this gives -1, which
            // freeze does not use because the length is then 0.
            matchPosition = bestDistance - 1;
        }
    }

    // Takes p out of its tree; a position that is in none is left alone. With two children, the
    // rightmost node of the left subtree takes p's place, which keeps the order.
    void remove(int p) {
        if (parent[p] == Nil) return;
        int q;
        if (right[p] == Nil) {
            q = left[p];
        } else if (left[p] == Nil) {
            q = right[p];
        } else {
            q = left[p];
            // If the left child has no right child it is itself that node and keeps its own left
            // subtree. Otherwise the node found is unhooked first and its left child moves up.
            if (right[q] != Nil) {
                while (right[q] != Nil) q = right[q];
                right[parent[q]] = left[q];
                parent[left[q]] = parent[q];
                left[q] = left[p];
                parent[left[p]] = q;
            }
            right[q] = right[p];
            parent[right[p]] = q;
        }
        relink(p, q);
        parent[p] = Nil;
    }
};

}  // namespace

uint16_t crc16(const Bytes& data) {
    uint16_t crc = 0;
    for (uint8_t b : data) crc = crcStep(crc, b);
    return crc;
}

// Sets up the order that updates preserve: weights never fall with the node number, and siblings
// are neighbours, the first at an even number.
Model::Model() {
    for (int i = 0; i < 314; ++i) {
        freq[i] = 1;
        child[i] = static_cast<uint16_t>(i + T);
        parent[i + T] = static_cast<uint16_t>(i);
    }
    int i = 0;
    for (int j = 314; j < T; ++j) {
        freq[j] = static_cast<uint16_t>(freq[i] + freq[i + 1]);
        child[j] = static_cast<uint16_t>(i);
        parent[i] = parent[i + 1] = static_cast<uint16_t>(j);
        i += 2;
    }
    // Stops the upward scan in update; no weight gets beyond 0x8000.
    freq[T] = 0xFFFF;
    // Ends the climb in update.
    parent[R] = 0;
}

// Gathers the leaves at the front in their old order with halved weights, then makes the inner
// nodes anew. Rounding up keeps a weight of 1 from becoming 0.
void Model::rebuild() {
    int j = 0;
    for (int i = 0; i < T; ++i) {
        if (child[i] >= T) {
            freq[j] = static_cast<uint16_t>((freq[i] + 1) / 2);
            child[j] = child[i];
            ++j;
        }
    }
    int i = 0;
    for (j = 314; j < T; ++j) {
        const uint16_t f = static_cast<uint16_t>(freq[i] + freq[i + 1]);
        // Looks for the place that keeps the weights sorted, behind any equal ones. The scan
        // cannot run past i + 1, because the sum is larger than either of its parts.
        int k = j - 1;
        while (f < freq[k]) --k;
        ++k;
        std::memmove(&freq[k + 1], &freq[k], (j - k) * sizeof freq[0]);
        std::memmove(&child[k + 1], &child[k], (j - k) * sizeof child[0]);
        freq[k] = f;
        child[k] = static_cast<uint16_t>(i);
        i += 2;
    }
    // The moves above have shifted nodes, so parents are derived only now. An inner node has two
    // children side by side, a leaf just one entry.
    for (i = 0; i < T; ++i) {
        const int k = child[i];
        parent[k] = static_cast<uint16_t>(i);
        if (k < T) parent[k + 1] = static_cast<uint16_t>(i);
    }
}

void Model::update(int sym) {
    if (freq[R] >= 0x8000) rebuild();
    int p = parent[sym + T];
    // A do-while, because a leaf may sit at node 0, the same number that ends the climb.
    do {
        const uint16_t k = static_cast<uint16_t>(freq[p] + 1);
        freq[p] = k;
        // The node has outgrown its neighbour, so it changes places with the last node that is
        // still lighter. For symbol 0 after a reset, node 0 reaches 2 while nodes 1 to 313 weigh
        // 1, so it goes to 313.
        if (k > freq[p + 1]) {
            int l = p + 2;
            while (k > freq[l]) ++l;
            --l;
            freq[p] = freq[l];
            freq[l] = k;
            const int i = child[p];
            parent[i] = static_cast<uint16_t>(l);
            if (i < T) parent[i + 1] = static_cast<uint16_t>(l);
            const int j = child[l];
            child[l] = static_cast<uint16_t>(i);
            parent[j] = static_cast<uint16_t>(p);
            if (j < T) parent[j + 1] = static_cast<uint16_t>(p);
            child[p] = static_cast<uint16_t>(j);
            // The climb goes on from the new place, whose parent is the one that has to gain the
            // weight.
            p = l;
        }
        p = parent[p];
    } while (p != 0);
}

// The second of two siblings has an odd number, so the lowest bit of each node number is its code
// bit. The climb yields the bits last to first.
std::vector<int> Model::codeOf(int sym) const {
    std::vector<int> reversed;
    int p = parent[sym + T];
    do {
        reversed.push_back(p & 1);
        p = parent[p];
    } while (p != R);
    return {reversed.rbegin(), reversed.rend()};
}

namespace {

// Writes the current code of sym, at most 16 bits per call, then updates the model.
void putCode(Model& model, PlainBitWriter& writer, int sym) {
    const std::vector<int> code = model.codeOf(sym);
    auto put = [&](std::size_t from, std::size_t to) {
        uint16_t word = 0;
        for (std::size_t i = from; i < to; ++i) word = static_cast<uint16_t>(word | (code[i] << (15 - (i - from))));
        writer.putBits(static_cast<int>(to - from), word);
    };
    if (code.size() <= 16) {
        put(0, code.size());
    } else {
        // A call to the writer takes at most 16 bits, so a longer code goes out in two parts, the
        // last 8 bits on their own: 18 bits go as 10 and 8.
        put(0, code.size() - 8);
        put(code.size() - 8, code.size());
    }
    model.update(sym);
}

}  // namespace

Bytes encodeSymbols(const std::vector<int>& symbols) {
    Model model;
    PlainBitWriter writer;
    for (int sym : symbols) putCode(model, writer, sym);
    writer.flush();
    return writer.out;
}

Frozen freeze(CoderState& state, const Bytes& input) {
    Frozen result;
    if (input.empty()) return result;
    std::vector<uint8_t> window(N + 59);
    initialWindow(window.data());
    // A string that begins near the window's end is compared on into these bytes. Until new input
    // replaces them they are those of the previous call, and they can affect which matches are
    // found.
    std::memcpy(window.data() + N, state.twins, 59);
    Dictionary dict{window.data()};
    Model model;
    PlainBitWriter writer;
    std::size_t next = 0;
    auto read = [&]() -> int { return next < input.size() ? input[next++] : -1; };

    auto putPosition = [&](int p) {
        const int u = p >> 6;
        writer.putBits(positionLength(u), static_cast<uint16_t>(positionCode(u) << 8));
        writer.putBits(6, static_cast<uint16_t>((p & 63) << 10));
    };

    int ahead = 0;
    for (; ahead < F; ++ahead) {
        const int c = read();
        if (c < 0) break;
        window[4036 + ahead] = static_cast<uint8_t>(c);
    }
    // These 60 positions hold spaces from the starting window, so input that begins with spaces
    // can match at once. Going downwards matters, as the order of insertion shapes the tree.
    for (int i = 4035; i >= 3976; --i) dict.insert(i, false);
    int r = 4036, s = 0;
    dict.insert(r, true);
    while (true) {
        // Near the end of the input a comparison runs on into old window bytes; this cuts the
        // match back to real input.
        if (dict.matchLength > ahead) dict.matchLength = ahead;
        int n;
        if (dict.matchLength <= 2) {
            n = 1;
            putCode(model, writer, window[r]);
        } else {
            n = dict.matchLength;
            // Lengths 3 to 60 become symbols 256 to 313.
            putCode(model, writer, n + 253);
            putPosition(dict.matchPosition);
        }
        result.itemLengths.push_back(n);
        for (int i = 1; i <= n; ++i) {
            // Has to come before the byte at s is overwritten, since the position's place in the
            // tree depends on the old string. s stays 60 positions ahead of r, round the window.
            dict.remove(s);
            const int c = read();
            if (c < 0) {
                --ahead;
            } else {
                window[s] = static_cast<uint8_t>(c);
                if (s < 59) window[N + s] = static_cast<uint8_t>(c);
            }
            s = (s + 1) % N;
            r = (r + 1) % N;
            // Every covered position enters the dictionary, but only the last insertion searches,
            // for the item that comes next.
            dict.insert(r, i == n);
        }
        if (ahead <= 0) break;
    }
    writer.flush();
    std::memcpy(state.twins, window.data() + N, 59);
    result.packed = writer.out;
    result.crc = crc16(input);
    return result;
}

namespace {

// A match copied byte by byte from window position i to r, so that it may repeat bytes it
// has just written.
void copyMatch(uint8_t* window, int i, int& r, int length, Bytes& out) {
    for (int k = 0; k < length; ++k) {
        const uint8_t c = window[i];
        window[r] = c;
        out.push_back(c);
        i = (i + 1) % N;
        r = (r + 1) % N;
    }
}

}  // namespace

Bytes melt(const Bytes& packed, uint32_t originalSize) {
    Bytes out;
    if (originalSize == 0) return out;
    uint8_t window[N];
    initialWindow(window);
    Model model;
    PlainBitReader reader{packed};
    // Signed, because the last match may cover more than is left. It is copied whole, so the
    // output can come out longer than originalSize.
    int64_t remaining = originalSize;
    int r = 4036;
    while (remaining > 0) {
        int p = model.child[R];
        while (p < T) p = model.child[p + reader.symbolBit()];
        const int sym = p - T;
        model.update(sym);
        // Bits taken from the reader that no code has used yet wait in its word.
        auto usedPastEnd = [&] { return reader.pos * 8 - reader.count > packed.size() * 8; };
        if (sym < 256) {
            if (usedPastEnd()) break;
            out.push_back(static_cast<uint8_t>(sym));
            window[r] = static_cast<uint8_t>(sym);
            r = (r + 1) % N;
            --remaining;
            continue;
        }
        // Eight bits hold even the longest prefix, and the largest code not above them belongs to
        // u. For 10001111 that is u = 11; three more bits complete the lower six, and 111 gives 11
        // * 64 + 63 = 767.
        int b = reader.bits(8);
        int u = 0;
        while (u < 63 && positionCode(u + 1) <= b) ++u;
        const int more = positionLength(u) - 2;
        b = (b << more) + reader.bits(more);
        const int position = u * 64 + (b & 63);
        if (usedPastEnd()) break;
        const int i = (r - position - 1 + N) % N;
        const int length = sym - 253;
        remaining -= length;
        copyMatch(window, i, r, length, out);
    }
    return out;
}

Bytes unpackLz5(const Bytes& packed, uint32_t originalSize) {
    Bytes out;
    if (originalSize == 0) return out;
    uint8_t window[N];
    initialWindow(window);
    std::size_t pos = 0;
    // Past the end pos still advances, so pos > packed.size() later shows that an item used a fill
    // byte.
    auto read = [&]() -> int { return pos < packed.size() ? packed[pos++] : (++pos, 0xFF); };
    int64_t remaining = originalSize;
    int r = 4078;
    int flags = 0, item = 0;
    while (remaining > 0) {
        if (item % 8 == 0) flags = read();
        const int bit = (flags >> (item % 8)) & 1;
        ++item;
        const int a = read();
        if (bit) {
            if (pos > packed.size()) break;
            out.push_back(static_cast<uint8_t>(a));
            window[r] = static_cast<uint8_t>(a);
            r = (r + 1) % N;
            --remaining;
            continue;
        }
        const int b = read();
        if (pos > packed.size()) break;
        // An absolute window position, not a distance as in melt: a = 0x34 and b = 0x12 mean
        // position 0x134 and length 5.
        const int i = a + (b >> 4) * 256;
        const int length = (b & 0x0F) + 3;
        remaining -= length;
        copyMatch(window, i, r, length, out);
    }
    return out;
}

}  // namespace reference

#include "writers/quadtree_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/threads.h"
#include "writers/buffered_file.h"

namespace grivlet {
namespace {

constexpr int kMaxDepth = 12;          // shapelib's cap on the chosen depth
constexpr double kSplitRatio = 0.55;   // each half of a split covers 55 % of the side
constexpr std::int64_t kNodeFixedBytes = 4 + 32 + 4 + 4;  // offset, box, shape count, subnode count
constexpr std::int64_t kMaxFileInt = std::numeric_limits<std::int32_t>::max();
// With several threads the places of sets of this many shapes on are found
// on all of them, in chunks of boxes of this many (32 bytes each).
constexpr std::size_t kPlacedAtOnceFrom = 4096;
constexpr std::size_t kPlacedChunk = std::size_t{1} << 16;

// A shape's place in the tree and its id in one sortable number: the quarter
// taken at each level below the root, 3 bits a level from the top (0: it
// stays in the node reached; 1 to 4: quarter 0 to 3), then the id in the low
// 29 bits. Sorted, the shapes of a node come together, before the subtrees
// of its children, in record order.
using PlaceKey = std::uint64_t;
constexpr int kIdBits = 29;  // ids < 2^29: the format's counts allow fewer shapes
constexpr int kLevelBits = 3;
constexpr int kLevels = kMaxDepth - 1;  // the levels below the root at most

struct Bounds {
    double min[2];
    double max[2];
};

bool holds(const Bounds& b, const ShapeBox& s) {
    return !((s.xmin < b.min[0]) | (s.xmax > b.max[0]) | (s.ymin < b.min[1]) | (s.ymax > b.max[1]));
}

// Two overlapping halves of b across its longer side (y when both are equal).
void split(const Bounds& b, Bounds& first, Bounds& second) {
    first = b;
    second = b;
    const int axis = (b.max[0] - b.min[0]) > (b.max[1] - b.min[1]) ? 0 : 1;
    const double range = b.max[axis] - b.min[axis];
    first.max[axis] = b.min[axis] + range * kSplitRatio;
    second.min[axis] = b.max[axis] - range * kSplitRatio;
}

// The four quarters of b, in the order of a node's children.
void quarters(const Bounds& b, Bounds (&q)[4]) {
    Bounds half[2];
    split(b, half[0], half[1]);
    split(half[0], q[0], q[1]);
    split(half[1], q[2], q[3]);
}

// The node of a shape: from the root down through the first quarter that
// holds its box, while the depth allows (a node's children are its quarters).
// Shapes near each other take the same way down, so the quarters of the
// nodes on the last shape's way are kept rather than made again.
class PlaceFinder {
public:
    PlaceFinder(const Bounds& root, int levels) : root_(root), levels_(levels) {}

    PlaceKey place_of(const ShapeBox& s) {
        PlaceKey key = 0;
        for (int level = 0; level < levels_; ++level) {
            if (level >= known_) {
                quarters(level == 0 ? root_ : quarter_[level - 1][taken_[level - 1]], quarter_[level]);
                known_ = level + 1;
            }
            int into = 0;
            while (into < 4 && !holds(quarter_[level][into], s)) ++into;
            if (into == 4) break;
            if (taken_[level] != into) {
                taken_[level] = into;
                known_ = level + 1;  // the quarters below belong to another node
            }
            key |= static_cast<PlaceKey>(into + 1) << (kIdBits + kLevelBits * (kLevels - 1 - level));
        }
        return key;
    }

private:
    Bounds root_;
    int levels_;
    Bounds quarter_[kLevels][4];  // the quarters of the node reached at each level
    int taken_[kLevels] = {};     // the quarter taken at each level
    int known_ = 0;               // quarter_[0, known_) belong to the way of taken_
};

int digit(PlaceKey key, int level) {
    return static_cast<int>(key >> (kIdBits + kLevelBits * (kLevels - 1 - level))) & 7;
}

std::int32_t id_of(PlaceKey key) { return static_cast<std::int32_t>(key & ((PlaceKey{1} << kIdBits) - 1)); }

// The sorted places as the written tree: a node's shapes and, per child
// quarter, the run of shapes below it. Empty quarters have no node; the
// children left are in the order shapelib's trimming leaves them (an empty
// child's slot taken by the last one); a node without shapes of its own and
// with a single child is replaced by that child.
class PlacedTree {
public:
    PlacedTree(const std::vector<PlaceKey>& keys, int levels) : keys_(keys), levels_(levels) {}

    struct Span {
        std::size_t lo, hi;  // its shapes and those below it in keys_
        int level;           // its level below the root
        Bounds box;
    };
    struct Parts {
        std::size_t own_end;  // keys_[lo, own_end) are its own shapes
        int children = 0;
        Span child[4];
    };

    // The node that stands for span s in the file (s, or the single child
    // taking its place) and its parts.
    Parts resolve(Span& s) const {
        for (;;) {
            Parts p = parts(s);
            if (p.own_end != s.lo || p.children != 1) return p;
            s = p.child[0];
        }
    }

private:
    Parts parts(const Span& s) const {
        Parts p;
        if (s.level >= levels_) {
            p.own_end = s.hi;
            return p;
        }
        std::size_t start[6];  // where the shapes of digit d begin
        start[0] = s.lo;
        for (int d = 1; d <= 4; ++d)
            start[d] = static_cast<std::size_t>(
                std::partition_point(keys_.begin() + static_cast<std::ptrdiff_t>(start[d - 1]),
                                     keys_.begin() + static_cast<std::ptrdiff_t>(s.hi),
                                     [&](PlaceKey k) { return digit(k, s.level) < d; }) -
                keys_.begin());
        start[5] = s.hi;
        p.own_end = start[1];
        Bounds q[4];
        quarters(s.box, q);
        int slot[4] = {0, 1, 2, 3};
        int count = 4;
        for (int i = 0; i < count; ++i) {
            if (start[slot[i] + 2] > start[slot[i] + 1]) continue;
            slot[i] = slot[--count];
            --i;  // the moved child is looked at next
        }
        for (int i = 0; i < count; ++i)
            p.child[p.children++] = Span{start[slot[i] + 1], start[slot[i] + 2], s.level + 1, q[slot[i]]};
        return p;
    }

    const std::vector<PlaceKey>& keys_;
    int levels_;
};

void put_i32(unsigned char* out, std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(u >> (8 * i));
}

void put_double(unsigned char* out, double d) {
    const auto u = std::bit_cast<std::uint64_t>(d);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(u >> (8 * i));
}

class TreeFile {
public:
    explicit TreeFile(const PlacedTree& tree) : tree_(tree) {}

    // Bytes of each written node's subtree below it, in the order write()
    // visits them; the whole tree's bytes, or -1 past the format's 32 bits.
    std::int64_t measure(PlacedTree::Span s) {
        const PlacedTree::Parts p = tree_.resolve(s);
        const std::size_t slot = below_.size();
        below_.push_back(0);
        std::int64_t below = 0;
        for (int i = 0; i < p.children; ++i) {
            const std::int64_t child = measure(p.child[i]);
            if (child < 0) return -1;
            below += child;
        }
        if (below > kMaxFileInt) return -1;
        below_[slot] = static_cast<std::int32_t>(below);
        return kNodeFixedBytes + 4 * static_cast<std::int64_t>(p.own_end - s.lo) + below;
    }

    // The nodes depth-first through put(bytes, n).
    template <class Put>
    void write(PlacedTree::Span s, const std::vector<PlaceKey>& keys, Put& put) {
        const PlacedTree::Parts p = tree_.resolve(s);
        unsigned char fixed[4 + 32 + 4];
        put_i32(fixed, below_[next_++]);
        put_double(fixed + 4, s.box.min[0]);
        put_double(fixed + 12, s.box.min[1]);
        put_double(fixed + 20, s.box.max[0]);
        put_double(fixed + 28, s.box.max[1]);
        put_i32(fixed + 36, static_cast<std::int64_t>(p.own_end - s.lo));
        put(fixed, sizeof fixed);
        unsigned char id[4];
        for (std::size_t k = s.lo; k < p.own_end; ++k) {
            put_i32(id, id_of(keys[k]));
            put(id, 4);
        }
        put_i32(id, p.children);
        put(id, 4);
        for (int i = 0; i < p.children; ++i) write(p.child[i], keys, put);
    }

private:
    const PlacedTree& tree_;
    std::vector<std::int32_t> below_;
    std::size_t next_ = 0;
};

// The boxes of the records of a .shp file, read in order through a buffer.
class ShpBoxReader {
public:
    ShpBoxReader(const std::filesystem::path& path, std::size_t buffer_size)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
          chunk_(std::max<std::size_t>(buffer_size, 1)),
          buf_(std::max<std::size_t>(chunk_, 64)) {}
    ~ShpBoxReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    ShpBoxReader(const ShpBoxReader&) = delete;
    ShpBoxReader& operator=(const ShpBoxReader&) = delete;

    // Calls f(box) for each of the first `records` records; false when the
    // file does not hold them (short, or a record other than a point, line
    // or polygon).
    template <class F>
    bool each(std::size_t records, F&& f) {
        if (fd_ < 0 || !skip(100)) return false;
        for (std::size_t r = 0; r < records; ++r) {
            if (!need(12)) return false;
            const unsigned char* h = buf_.data() + at_;
            const std::uint64_t content = 2 * ((std::uint64_t{h[4]} << 24) | (std::uint64_t{h[5]} << 16) |
                                               (std::uint64_t{h[6]} << 8) | h[7]);
            const std::uint32_t type = h[8] | (h[9] << 8) | (h[10] << 16) | (std::uint32_t{h[11]} << 24);
            const std::size_t box_bytes = type == 1 ? 16 : (type == 3 || type == 5) ? 32 : 0;
            if (box_bytes == 0 || content < 4 + box_bytes || !need(12 + box_bytes)) return false;
            double d[4];
            for (std::size_t k = 0; k < box_bytes / 8; ++k) d[k] = le_double(buf_.data() + at_ + 12 + 8 * k);
            f(type == 1 ? ShapeBox{d[0], d[1], d[0], d[1]} : ShapeBox{d[0], d[1], d[2], d[3]});
            if (!skip(8 + content)) return false;
        }
        return true;
    }

private:
    static double le_double(const unsigned char* p) {
        std::uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
        return std::bit_cast<double>(u);
    }

    // At least n bytes buffered from at_ (n <= the buffer's size).
    bool need(std::size_t n) {
        if (end_ - at_ >= n) return true;
        std::memmove(buf_.data(), buf_.data() + at_, end_ - at_);
        end_ -= at_;
        at_ = 0;
        while (end_ < n) {
            const ssize_t got = ::read(fd_, buf_.data() + end_, std::min(chunk_, buf_.size() - end_));
            if (got <= 0) return false;
            end_ += static_cast<std::size_t>(got);
        }
        return true;
    }

    bool skip(std::uint64_t n) {
        if (end_ - at_ >= n) {
            at_ += static_cast<std::size_t>(n);
            return true;
        }
        n -= end_ - at_;
        at_ = end_ = 0;
        return ::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) >= 0;
    }

    int fd_;
    std::size_t chunk_;
    std::vector<unsigned char> buf_;
    std::size_t at_ = 0, end_ = 0;
};

// ---- several threads ------------------------------------------------------------------

// Calls work(begin, end) for `threads` consecutive ranges of [0, n), each on a
// thread of its own (the calling thread takes one).
template <class Work>
void each_range(std::size_t n, int threads, Work&& work) {
    const std::size_t parts = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, std::max<std::size_t>(n, 1));
    std::atomic<std::size_t> next{0};
    run_on_threads(parts, [&] {
        for (std::size_t k; (k = next++) < parts;) work(n * k / parts, n * (k + 1) / parts);
    });
}

// Sorts keys (all different) on `threads` threads: runs sorted at once, then
// merged pairwise, the pairs of a round at once.
void sort_keys(std::vector<PlaceKey>& keys, int threads) {
    const std::size_t n = keys.size();
    const std::size_t runs = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, std::max<std::size_t>(n / 4096, 1));
    if (runs <= 1) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::vector<std::size_t> bounds(runs + 1);
    for (std::size_t k = 0; k <= runs; ++k) bounds[k] = n * k / runs;
    const auto at = [&](std::size_t i) { return keys.begin() + static_cast<std::ptrdiff_t>(i); };
    each_range(runs, static_cast<int>(runs), [&](std::size_t b, std::size_t e) {
        for (std::size_t r = b; r < e; ++r) std::sort(at(bounds[r]), at(bounds[r + 1]));
    });
    for (std::size_t width = 1; width < runs; width *= 2) {
        const std::size_t pairs = (runs + 2 * width - 1) / (2 * width);
        each_range(pairs, static_cast<int>(pairs), [&](std::size_t b, std::size_t e) {
            for (std::size_t p = b; p < e; ++p) {
                const std::size_t lo = 2 * width * p;
                const std::size_t mid = std::min(lo + width, runs), hi = std::min(lo + 2 * width, runs);
                if (mid < hi) std::inplace_merge(at(bounds[lo]), at(bounds[mid]), at(bounds[hi]));
            }
        });
    }
}

// The place keys of the boxes each_box hands over, in record order. With
// several threads the boxes are taken in chunks and each chunk's places found
// on the threads at once (a finder each; its kept quarters change no result).
template <class EachBox>
bool place_keys(std::size_t count, const Bounds& root, int levels, EachBox&& each_box, int threads,
                std::vector<PlaceKey>& keys) {
    keys.reserve(count);
    if (threads <= 1 || count < kPlacedAtOnceFrom) {
        PlaceFinder finder(root, levels);
        const bool all = each_box([&](const ShapeBox& b) {
            if (keys.size() < count) keys.push_back(finder.place_of(b) | keys.size());
        });
        return all && keys.size() == count;
    }
    std::vector<ShapeBox> chunk;
    chunk.reserve(std::min(count, kPlacedChunk));
    const auto place_chunk = [&] {
        const std::size_t first = keys.size();
        keys.resize(first + chunk.size());
        each_range(chunk.size(), threads, [&](std::size_t b, std::size_t e) {
            PlaceFinder finder(root, levels);
            for (std::size_t i = b; i < e; ++i) keys[first + i] = finder.place_of(chunk[i]) | (first + i);
        });
        chunk.clear();
    };
    const bool all = each_box([&](const ShapeBox& b) {
        if (keys.size() + chunk.size() >= count) return;
        chunk.push_back(b);
        if (chunk.size() == kPlacedChunk) place_chunk();
    });
    place_chunk();
    return all && keys.size() == count;
}

// Builds the index of `count` boxes (each_box(f) calls f(box) for each in
// record order; false when it could not) under bounds and hands its bytes, in
// file order, to put(data, n). False (nothing handed) when the boxes could not
// be had or the index would not fit the format's 32-bit counts.
template <class EachBox, class Put>
bool write_index(std::size_t count, const ShapeBox& bounds, EachBox&& each_box, Put&& put, int threads) {
    if (count > static_cast<std::size_t>(kMaxFileInt) / 4) return false;
    static_assert(kMaxFileInt / 4 < (std::int64_t{1} << kIdBits));
    static_assert(kIdBits + kLevelBits * kLevels <= 64);
    const int depth = quadtree_depth(count);
    const int levels = std::max(depth - 1, 0);
    const Bounds root{{bounds.xmin, bounds.ymin}, {bounds.xmax, bounds.ymax}};
    std::vector<PlaceKey> keys;
    if (!place_keys(count, root, levels, each_box, threads, keys)) return false;
    sort_keys(keys, threads);

    const PlacedTree tree(keys, levels);
    TreeFile file(tree);
    const PlacedTree::Span whole{0, keys.size(), 0, root};
    if (file.measure(whole) < 0) return false;

    unsigned char head[16] = {'S', 'Q', 'T', 1, 1, 0, 0, 0};
    put_i32(head + 8, static_cast<std::int64_t>(count));
    put_i32(head + 12, depth);
    put(head, sizeof head);
    file.write(whole, keys, put);
    return true;
}

}  // namespace

int quadtree_depth(std::size_t shape_count) {
    int depth = 0;
    std::uint64_t nodes = 1;
    while (nodes * 4 < shape_count) {
        ++depth;
        nodes *= 2;
    }
    return std::min(depth, kMaxDepth);
}

std::optional<std::vector<unsigned char>> quadtree_index_bytes(const std::vector<ShapeBox>& boxes,
                                                               const ShapeBox& bounds, int threads) {
    std::vector<unsigned char> out;
    auto put = [&](const unsigned char* data, std::size_t n) { out.insert(out.end(), data, data + n); };
    auto each_box = [&](auto&& f) {
        for (const ShapeBox& b : boxes) f(b);
        return true;
    };
    if (!write_index(boxes.size(), bounds, each_box, put, threads)) return std::nullopt;
    return out;
}

bool write_quadtree_index_of_shp(const std::filesystem::path& path, std::size_t records, const ShapeBox& bounds,
                                 BufferedFile& file, int threads, std::size_t buffer_size) {
    ShpBoxReader reader(path, buffer_size);
    auto put = [&](const unsigned char* data, std::size_t n) { file.write(data, n); };
    auto each_box = [&](auto&& f) { return reader.each(records, f); };
    return write_index(records, bounds, each_box, put, threads);
}

}  // namespace grivlet

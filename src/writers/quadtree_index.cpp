#include "writers/quadtree_index.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "writers/buffered_file.h"

namespace grivlet {
namespace {

constexpr int kMaxDepth = 12;          // shapelib's cap on the chosen depth
constexpr double kSplitRatio = 0.55;   // each half of a split covers 55 % of the side
constexpr std::int64_t kNodeFixedBytes = 4 + 32 + 4 + 4;  // offset, box, shape count, subnode count
constexpr std::int64_t kMaxFileInt = std::numeric_limits<std::int32_t>::max();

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

// Builds the index of boxes under bounds and hands its bytes, in file order,
// to put(data, n). False (nothing handed) when it would not fit the format's
// 32-bit counts.
template <class Boxes, class Put>
bool write_index(const Boxes& boxes, const ShapeBox& bounds, Put&& put) {
    if (boxes.size() > static_cast<std::size_t>(kMaxFileInt) / 4) return false;
    static_assert(kMaxFileInt / 4 < (std::int64_t{1} << kIdBits));
    static_assert(kIdBits + kLevelBits * kLevels <= 64);
    const int depth = quadtree_depth(boxes.size());
    const int levels = std::max(depth - 1, 0);
    const Bounds root{{bounds.xmin, bounds.ymin}, {bounds.xmax, bounds.ymax}};
    std::vector<PlaceKey> keys;
    keys.reserve(boxes.size());
    PlaceFinder finder(root, levels);
    for (std::size_t i = 0; i < boxes.size(); ++i) keys.push_back(finder.place_of(boxes[i]) | i);
    std::sort(keys.begin(), keys.end());

    const PlacedTree tree(keys, levels);
    TreeFile file(tree);
    const PlacedTree::Span whole{0, keys.size(), 0, root};
    if (file.measure(whole) < 0) return false;

    unsigned char head[16] = {'S', 'Q', 'T', 1, 1, 0, 0, 0};
    put_i32(head + 8, static_cast<std::int64_t>(boxes.size()));
    put_i32(head + 12, depth);
    put(head, sizeof head);
    file.write(whole, keys, put);
    return true;
}

}  // namespace

void ShapeBoxes::reset(bool points) {
    points_ = points;
    std::vector<std::unique_ptr<double[]>>().swap(blocks_);
    used_ = kBlockDoubles;
    count_ = 0;
}

void ShapeBoxes::new_block() {
    blocks_.emplace_back(new double[kBlockDoubles]);
    used_ = 0;
}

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
                                                               const ShapeBox& bounds) {
    std::vector<unsigned char> out;
    auto put = [&](const unsigned char* data, std::size_t n) { out.insert(out.end(), data, data + n); };
    if (!write_index(boxes, bounds, put)) return std::nullopt;
    return out;
}

bool write_quadtree_index(const ShapeBoxes& boxes, const ShapeBox& bounds, BufferedFile& file) {
    auto put = [&](const unsigned char* data, std::size_t n) { file.write(data, n); };
    return write_index(boxes, bounds, put);
}

}  // namespace grivlet

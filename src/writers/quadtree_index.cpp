#include "writers/quadtree_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace grivlet {
namespace {

constexpr int kMaxDepth = 12;          // shapelib's cap on the chosen depth
constexpr double kSplitRatio = 0.55;   // each half of a split covers 55 % of the side
constexpr std::int64_t kNodeFixedBytes = 4 + 32 + 4 + 4;  // offset, box, shape count, subnode count

struct Node {
    double min[2] = {0, 0};
    double max[2] = {0, 0};
    int sub[4] = {-1, -1, -1, -1};
    int sub_count = 0;
    int count = 0;   // shapes of this node
    int bucket = 0;  // the node whose inserted ids these are (itself, or a child promoted in its place)
};

struct Bounds {
    double min[2];
    double max[2];
};

bool holds(const Bounds& b, const ShapeBox& s) {
    return !(s.xmin < b.min[0] || s.xmax > b.max[0] || s.ymin < b.min[1] || s.ymax > b.max[1]);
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

class TreeBuilder {
public:
    TreeBuilder(const ShapeBox& root, int depth) : depth_(depth) {
        Node n;
        n.min[0] = root.xmin, n.min[1] = root.ymin, n.max[0] = root.xmax, n.max[1] = root.ymax;
        nodes_.push_back(n);
    }

    // The node the shape of box s goes to, made when needed.
    int insert(const ShapeBox& s) {
        int at = 0;
        int depth = depth_;
        while (depth > 1) {
            if (nodes_[at].sub_count > 0) {
                int into = -1;
                for (int i = 0; i < nodes_[at].sub_count && into < 0; ++i)
                    if (holds(bounds(nodes_[at].sub[i]), s)) into = nodes_[at].sub[i];
                if (into < 0) break;
                at = into;
                --depth;
                continue;
            }
            Bounds half[2], quarter[4];
            split(bounds(at), half[0], half[1]);
            split(half[0], quarter[0], quarter[1]);
            split(half[1], quarter[2], quarter[3]);
            if (!std::any_of(quarter, quarter + 4, [&](const Bounds& q) { return holds(q, s); })) break;
            for (int i = 0; i < 4; ++i) {
                Node child;
                std::copy(quarter[i].min, quarter[i].min + 2, child.min);
                std::copy(quarter[i].max, quarter[i].max + 2, child.max);
                child.bucket = static_cast<int>(nodes_.size());
                nodes_[at].sub[i] = child.bucket;
                nodes_.push_back(child);
            }
            nodes_[at].sub_count = 4;
        }
        ++nodes_[at].count;
        return at;
    }

    // Removes the subtrees without shapes; a node with one child and no shapes
    // of its own takes the child's box, shapes and children. True when node n
    // is left empty.
    bool trim(int n) {
        for (int i = 0; i < nodes_[n].sub_count; ++i) {
            if (!trim(nodes_[n].sub[i])) continue;
            Node& node = nodes_[n];
            node.sub[i] = node.sub[node.sub_count - 1];
            --node.sub_count;
            --i;  // the moved child is looked at next
        }
        Node& node = nodes_[n];
        if (node.sub_count == 1 && node.count == 0) {
            const Node child = nodes_[node.sub[0]];
            std::copy(child.min, child.min + 2, node.min);
            std::copy(child.max, child.max + 2, node.max);
            node.count = child.count;
            node.bucket = child.bucket;
            node.sub_count = child.sub_count;
            std::copy(child.sub, child.sub + 4, node.sub);
        }
        return node.sub_count == 0 && node.count == 0;
    }

    std::vector<Node>& nodes() { return nodes_; }

private:
    Bounds bounds(int n) const {
        const Node& node = nodes_[n];
        return Bounds{{node.min[0], node.min[1]}, {node.max[0], node.max[1]}};
    }

    int depth_;
    std::vector<Node> nodes_;
};

void put_i32(std::vector<unsigned char>& out, std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(u >> (8 * i)));
}

void put_double(std::vector<unsigned char>& out, double d) {
    const auto u = std::bit_cast<std::uint64_t>(d);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(u >> (8 * i)));
}

class TreeFile {
public:
    TreeFile(const std::vector<Node>& nodes, const std::vector<int>& ids, const std::vector<int>& bucket_start)
        : nodes_(nodes), ids_(ids), start_(bucket_start), below_(nodes.size(), 0) {}

    // Bytes of the nodes below n (each node's own bytes: fixed part + 4 per id).
    std::int64_t measure(int n) {
        std::int64_t total = 0;
        const Node& node = nodes_[static_cast<std::size_t>(n)];
        for (int i = 0; i < node.sub_count; ++i) {
            const Node& child = nodes_[static_cast<std::size_t>(node.sub[i])];
            total += kNodeFixedBytes + 4 * static_cast<std::int64_t>(child.count) + measure(node.sub[i]);
        }
        below_[static_cast<std::size_t>(n)] = total;
        return total;
    }

    void write(int n, std::vector<unsigned char>& out) const {
        const Node& node = nodes_[static_cast<std::size_t>(n)];
        put_i32(out, below_[static_cast<std::size_t>(n)]);
        put_double(out, node.min[0]);
        put_double(out, node.min[1]);
        put_double(out, node.max[0]);
        put_double(out, node.max[1]);
        put_i32(out, node.count);
        const int first = start_[static_cast<std::size_t>(node.bucket)];
        for (int k = 0; k < node.count; ++k) put_i32(out, ids_[static_cast<std::size_t>(first + k)]);
        put_i32(out, node.sub_count);
        for (int i = 0; i < node.sub_count; ++i) write(node.sub[i], out);
    }

private:
    const std::vector<Node>& nodes_;
    const std::vector<int>& ids_;
    const std::vector<int>& start_;
    std::vector<std::int64_t> below_;
};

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
                                                               const ShapeBox& bounds) {
    constexpr auto kMaxCount = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (boxes.size() > kMaxCount / 4) return std::nullopt;
    const int depth = quadtree_depth(boxes.size());
    TreeBuilder tree(bounds, depth);
    std::vector<int> node_of(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) node_of[i] = tree.insert(boxes[i]);

    // The ids of every node in record order, node after node (a counting sort
    // by the node each shape went to).
    std::vector<Node>& nodes = tree.nodes();
    std::vector<int> start(nodes.size() + 1, 0);
    for (const int n : node_of) ++start[static_cast<std::size_t>(n) + 1];
    for (std::size_t n = 0; n < nodes.size(); ++n) start[n + 1] += start[n];
    std::vector<int> ids(boxes.size());
    {
        std::vector<int> next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            ids[static_cast<std::size_t>(next[static_cast<std::size_t>(node_of[i])]++)] = static_cast<int>(i);
    }
    std::vector<int>().swap(node_of);

    tree.trim(0);
    TreeFile file(nodes, ids, start);
    const std::int64_t below_root = file.measure(0);
    const std::int64_t size = 16 + kNodeFixedBytes + 4 * static_cast<std::int64_t>(nodes[0].count) + below_root;
    if (below_root > std::numeric_limits<std::int32_t>::max()) return std::nullopt;

    std::vector<unsigned char> out;
    out.reserve(static_cast<std::size_t>(size));
    const unsigned char head[8] = {'S', 'Q', 'T', 1, 1, 0, 0, 0};
    out.insert(out.end(), head, head + 8);
    put_i32(out, static_cast<std::int64_t>(boxes.size()));
    put_i32(out, depth);
    file.write(0, out);
    return out;
}

}  // namespace grivlet

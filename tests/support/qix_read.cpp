/*
 * Decodes the bytes of a quadtree index into a flat list of nodes while checking its structure.
 * parse_qix tests the header, then read_node walks the tree recursively through one shared Cursor,
 * so the read position always follows file order. The first failure sets the error text and
 * returns false through every level; nodes stored before it stay in the result.
 */
#include "support/qix_read.h"

#include <cstring>

namespace grivlet::test {
namespace {

class Cursor {
public:
    explicit Cursor(const std::vector<std::uint8_t>& b) : b_(b) {}
    bool i32(std::uint32_t& v) {
        // Tested before any byte is read, so a failed read leaves the position where it was.
        if (at_ + 4 > b_.size()) return false;
        v = static_cast<std::uint32_t>(b_[at_]) | static_cast<std::uint32_t>(b_[at_ + 1]) << 8 |
            static_cast<std::uint32_t>(b_[at_ + 2]) << 16 | static_cast<std::uint32_t>(b_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    bool f64(double& d) {
        if (at_ + 8 > b_.size()) return false;
        std::uint64_t u = 0;
        // Goes from the highest byte down, so the little-endian value comes out right whatever the
        // host's byte order; memcpy then takes the bits over as a double.
        for (int i = 7; i >= 0; --i) u = u << 8 | b_[at_ + static_cast<std::size_t>(i)];
        std::memcpy(&d, &u, 8);
        at_ += 8;
        return true;
    }
    std::size_t at() const { return at_; }
    std::size_t size() const { return b_.size(); }

private:
    // Only a reference: the vector must outlive the cursor.
    const std::vector<std::uint8_t>& b_;
    // Nodes start right after the 16-byte header, which parse_qix reads by itself.
    std::size_t at_ = 16;
};

bool read_node(Cursor& c, int depth, Qix& q) {
    // Bounds the recursion, so a damaged file cannot exhaust the stack; depths 0 to 40 are
    // accepted.
    if (depth > 40) return (q.error = "too deep"), false;
    QixNode n;
    n.depth = depth;
    n.position = c.at();
    std::uint32_t count = 0, subnodes = 0;
    if (!c.i32(n.offset) || !c.f64(n.xmin) || !c.f64(n.ymin) || !c.f64(n.xmax) || !c.f64(n.ymax) || !c.i32(count))
        return (q.error = "short node"), false;
    // Each id takes four bytes, so a count above the file's size is impossible and is refused
    // before the loop.
    if (count > c.size()) return (q.error = "count past the end"), false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id;
        if (!c.i32(id)) return (q.error = "short id list"), false;
        n.ids.push_back(static_cast<int>(id));
    }
    if (!c.i32(subnodes)) return (q.error = "short node"), false;
    n.subnodes = static_cast<int>(subnodes);
    // An index, not a reference: the recursive calls append to q.nodes and may reallocate it.
    const std::size_t index = q.nodes.size();
    q.nodes.push_back(n);
    const std::size_t children_start = c.at();
    for (std::uint32_t i = 0; i < subnodes; ++i)
        if (!read_node(c, depth + 1, q)) return false;
    // The offset leaves out the node's own bytes. A root with one empty leaf must say 44: 4 for
    // the offset, 32 for the box, 4 for the count and 4 for the subnodes.
    if (c.at() - children_start != q.nodes[index].offset)
        return (q.error = "offset " + std::to_string(q.nodes[index].offset) + " but subtree of " +
                          std::to_string(c.at() - children_start) + " bytes"),
               false;
    return true;
}

}  // namespace

Qix parse_qix(const std::vector<std::uint8_t>& bytes) {
    Qix q;
    // The size test comes first, so the header bytes up to index 15 can be read below.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), "SQT", 3) != 0 || bytes[3] != 1 || bytes[4] != 1)
        return (q.error = "no SQT header, little-endian, version 1"), q;
    Cursor c(bytes);
    q.shape_count = static_cast<int>(bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24);
    q.depth = static_cast<int>(bytes[12] | bytes[13] << 8 | bytes[14] << 16 | bytes[15] << 24);
    if (!read_node(c, 0, q)) return q;
    if (c.at() != bytes.size()) q.error = "bytes after the root's subtree";
    return q;
}

}  // namespace grivlet::test

// A .qix quadtree index read into memory for tests: the header and the nodes
// in file order, each with its depth and the position of its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace grivlet::test {

struct QixNode {
    int depth = 0;               // root 0
    std::size_t position = 0;    // of the node's first byte
    std::uint32_t offset = 0;    // bytes of the nodes below
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    std::vector<int> ids;
    int subnodes = 0;
};

struct Qix {
    std::string error;  // empty when the file was read whole
    int shape_count = 0;
    int depth = 0;
    std::vector<QixNode> nodes;  // depth-first, as in the file
};

// Reads the bytes of a .qix, checking every node's offset against the bytes
// its subtree really takes and that nothing follows the root's subtree.
Qix parse_qix(const std::vector<std::uint8_t>& bytes);

}  // namespace grivlet::test

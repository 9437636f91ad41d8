// The .qix spatial index of a shapefile set: the disk quadtree ("SQT") of
// shapelib, which GDAL's shapefile driver, QGIS and MapServer read.
//
// File layout (little-endian, as byte 3 says):
//   header, 16 bytes: "SQT"; byte order 1 (least significant byte first);
//     version 1; 3 bytes 0; shape count (int32); tree depth (int32)
//   the nodes depth-first, each: offset (int32: bytes of all nodes below it,
//     so that a reader skips the subtree); xmin, ymin, xmax, ymax (doubles);
//     shape count (int32); shape ids (int32 each: record number - 1);
//     subnode count (int32)
//
// The tree is the one shapelib builds for the same boxes, so that the index
// is the one the field's tools would make: depth one level more for every
// doubling of the shapes past four per node (at most 12); the root is the
// set's box; a node is split into four by halving it twice along its longer
// side, the halves overlapping (each 55 % of the side); a shape goes down to
// the deepest node whose box holds its box, the node made only when a shape
// fits into it; empty nodes are trimmed afterwards and a node with one child
// and no shapes of its own takes the child's place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace grivlet {

class BufferedFile;

// Box of one shape record (a point: the point twice).
struct ShapeBox {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// The boxes of a set's records in record order, kept while the set is
// written: in blocks, so that growing copies nothing and the memory follows
// the count; 16 bytes a record in a set of points, 32 otherwise.
class ShapeBoxes {
public:
    // Empties the store (its memory freed) for a set of points or of others.
    void reset(bool points);
    void add(const ShapeBox& b) {
        if (used_ == kBlockDoubles) new_block();
        double* at = blocks_.back().get() + used_;
        at[0] = b.xmin, at[1] = b.ymin;
        if (!points_) at[2] = b.xmax, at[3] = b.ymax;
        used_ += stride();
        ++count_;
    }
    std::size_t size() const { return count_; }
    ShapeBox operator[](std::size_t i) const {
        const std::size_t at = i * stride();
        const double* d = blocks_[at / kBlockDoubles].get() + at % kBlockDoubles;
        return points_ ? ShapeBox{d[0], d[1], d[0], d[1]} : ShapeBox{d[0], d[1], d[2], d[3]};
    }

private:
    static constexpr std::size_t kBlockDoubles = std::size_t{1} << 16;  // 512 KB, whole boxes
    std::size_t stride() const { return points_ ? 2 : 4; }
    void new_block();

    bool points_ = false;
    std::vector<std::unique_ptr<double[]>> blocks_;
    std::size_t used_ = kBlockDoubles;  // doubles used in the last block
    std::size_t count_ = 0;
};

// The tree depth shapelib chooses for a number of shapes.
int quadtree_depth(std::size_t shape_count);

// The bytes of the .qix of the records whose boxes are given (record i + 1 has
// boxes[i]) under a root of box bounds (the set's box, holding every record's
// box). Nothing when the index would not fit the format's 32-bit counts.
std::optional<std::vector<unsigned char>> quadtree_index_bytes(const std::vector<ShapeBox>& boxes,
                                                               const ShapeBox& bounds);

// The same index written to file as it is made, node after node. False, with
// nothing written, when it would not fit the format's 32-bit counts.
// Memory: besides the boxes, 8 bytes per record and 4 per node.
bool write_quadtree_index(const ShapeBoxes& boxes, const ShapeBox& bounds, BufferedFile& file);

}  // namespace grivlet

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
#include <filesystem>
#include <optional>
#include <vector>

namespace grivlet {

class BufferedFile;

// Box of one shape record (a point: the point twice).
struct ShapeBox {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// The tree depth shapelib chooses for a number of shapes.
int quadtree_depth(std::size_t shape_count);

// The bytes of the .qix of the records whose boxes are given (record i + 1 has
// boxes[i]) under a root of box bounds (the set's box, holding every record's
// box). Nothing when the index would not fit the format's 32-bit counts.
// threads: how many may build it (the same bytes with any number).
std::optional<std::vector<unsigned char>> quadtree_index_bytes(const std::vector<ShapeBox>& boxes,
                                                               const ShapeBox& bounds, int threads = 1);

// The index of the records of a shapefile's main file (.shp at path, holding
// `records` records of points, lines or polygons), read back from it box by
// box, written to file node after node. False, with nothing written, when
// the file does not hold those records (or cannot be read) or the index would
// not fit the format's 32-bit counts. Memory: 8 bytes per record (with
// several threads 2 MB more for boxes taken in chunks). threads: how many may
// build it (the same bytes with any number). buffer_size: the bytes read at
// once (small in tests).
bool write_quadtree_index_of_shp(const std::filesystem::path& path, std::size_t records, const ShapeBox& bounds,
                                 BufferedFile& file, int threads = 1,
                                 std::size_t buffer_size = std::size_t{256} << 10);

}  // namespace grivlet

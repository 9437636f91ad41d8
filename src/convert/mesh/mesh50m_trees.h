// The two sheet trees of the 50 m elevation dialog, without any toolkit: the
// left tree holds the sheets found by the scan, the right tree the sheets to
// convert. Each tree has one node per first-order mesh, labelled "%04d %s"
// with the first-order code and its name from the first-order mesh name
// table; under it one node per sheet, labelled "%04d %s" with the sheet's code
// and name, whose data is the sheet's table index + 1.
#pragma once

#include <string>
#include <vector>

#include "convert/mesh/mesh_datasets.h"

namespace grivlet {

class Mesh50mTrees {
public:
    struct Node {
        std::string label;  // program text
        int data = 0;       // sheet: table index + 1; first-order node: 0
        int first_code = 0; // first-order code (sheet code / 100)
        bool expanded = false;
        std::vector<Node> children;
    };
    // A node of one tree: the first-order node `root`, or its child `child`.
    struct Ref {
        int root = 0;
        int child = -1;
    };

    // Fills the left tree from the sheet table in table order (a first-order
    // node starts whenever code / 100 differs from the entry before), then
    // sorts the first-order nodes and the children of each by label. The right
    // tree is emptied.
    void fill(const std::vector<MeshSheet>& table);

    const std::vector<Node>& left() const { return left_; }
    const std::vector<Node>& right() const { return right_; }

    // 追加: a sheet moves to the right tree under the node of its first-order
    // code (created with the same label when missing), whose children are then
    // sorted and which is expanded; an emptied first-order node leaves the left
    // tree. On a first-order node, all its sheets move. False when ref names no node.
    bool add(Ref ref);
    // 削除: the same from right to left.
    bool remove(Ref ref);
    // 全て追加 / 全て削除: every node moves, then the receiving tree is sorted.
    void add_all();
    void remove_all();

    // Number of sheets in the right tree (the count shown beside it).
    int selected_count() const;
    // Table indexes of the right tree's sheets in display order: each
    // first-order node in order, its children in order.
    std::vector<int> selected_indexes() const;

    // "%04d %s" of a first-order code and its table name.
    static std::string first_order_label(int first_code);

private:
    static bool move(std::vector<Node>& from, std::vector<Node>& to, Ref ref);
    static void move_sheet(Node sheet, std::vector<Node>& to);
    static void sort_tree(std::vector<Node>& tree);

    std::vector<Node> left_;
    std::vector<Node> right_;
};

}  // namespace grivlet

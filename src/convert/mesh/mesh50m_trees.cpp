/*
 * Moves map sheets between two label-sorted trees, available on the left and chosen on the right,
 * grouping them under nodes for their code / 100. Filling builds the left tree from the sheet
 * table and empties the right one; after that, both directions share one routine that takes sheets
 * out of one tree and hands them singly to the other. A sheet carries its table position through
 * the moves, which is how the chosen sheets are turned back into table indexes.
 */
#include "convert/mesh/mesh50m_trees.h"

#include <algorithm>

#include "convert/mesh/first_mesh_names.h"
#include "convert/mesh/mesh_common.h"

namespace grivlet {

namespace {

bool by_label(const Mesh50mTrees::Node& a, const Mesh50mTrees::Node& b) { return a.label < b.label; }

}  // namespace

std::string Mesh50mTrees::first_order_label(int first_code) {
    return mesh::format("%04d ", first_code) + first_mesh_name(first_code);
}

void Mesh50mTrees::sort_tree(std::vector<Node>& tree) {
    std::stable_sort(tree.begin(), tree.end(), by_label);
    for (Node& root : tree) std::stable_sort(root.children.begin(), root.children.end(), by_label);
}

void Mesh50mTrees::fill(const std::vector<MeshSheet>& table) {
    left_.clear();
    right_.clear();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const MeshSheet& e = table[i];
        const int first = e.code / 100;
        // Only the entry just before is compared, so sheets of one first-order code must stand
        // together in the table: codes 5339, 5340, 5438 open node 53, reuse it, then open node 54.
        if (i == 0 || first != table[i - 1].code / 100) {
            Node root;
            root.label = first_order_label(first);
            root.first_code = first;
            left_.push_back(std::move(root));
        }
        Node sheet;
        sheet.label = mesh::format("%04d ", e.code) + e.name;
        sheet.data = static_cast<int>(i) + 1;
        sheet.first_code = first;
        left_.back().children.push_back(std::move(sheet));
    }
    sort_tree(left_);
}

void Mesh50mTrees::move_sheet(Node sheet, std::vector<Node>& to) {
    auto root = std::find_if(to.begin(), to.end(),
                             [&](const Node& n) { return n.first_code == sheet.first_code; });
    if (root == to.end()) {
        Node fresh;
        fresh.label = first_order_label(sheet.first_code);
        fresh.first_code = sheet.first_code;
        // The binary search needs the receiving tree already sorted by label, and inserting at its
        // result keeps it so. insert may reallocate, hence root is taken from its return value.
        root = to.insert(std::upper_bound(to.begin(), to.end(), fresh, by_label), std::move(fresh));
    }
    root->children.push_back(std::move(sheet));
    std::stable_sort(root->children.begin(), root->children.end(), by_label);
    root->expanded = true;
}

bool Mesh50mTrees::move(std::vector<Node>& from, std::vector<Node>& to, Ref ref) {
    if (ref.root < 0 || ref.root >= static_cast<int>(from.size())) return false;
    Node& root = from[static_cast<std::size_t>(ref.root)];
    if (ref.child >= static_cast<int>(root.children.size())) return false;
    // Any negative child means the whole first-order node.
    if (ref.child < 0) {
        for (Node& sheet : root.children) move_sheet(std::move(sheet), to);
        root.children.clear();
    } else {
        Node sheet = std::move(root.children[static_cast<std::size_t>(ref.child)]);
        root.children.erase(root.children.begin() + ref.child);
        move_sheet(std::move(sheet), to);
    }
    // Must come last, since erasing the node invalidates the root reference. This also lets the
    // add_all and remove_all loops end: each pass removes node 0.
    if (root.children.empty()) from.erase(from.begin() + ref.root);
    return true;
}

bool Mesh50mTrees::add(Ref ref) { return move(left_, right_, ref); }
bool Mesh50mTrees::remove(Ref ref) { return move(right_, left_, ref); }

void Mesh50mTrees::add_all() {
    while (!left_.empty()) move(left_, right_, Ref{0, -1});
    sort_tree(right_);
}

void Mesh50mTrees::remove_all() {
    while (!right_.empty()) move(right_, left_, Ref{0, -1});
    sort_tree(left_);
}

int Mesh50mTrees::selected_count() const {
    int n = 0;
    for (const Node& root : right_) n += static_cast<int>(root.children.size());
    return n;
}

// Subtracts the 1 that fill added, so data 1 gives index 0.
std::vector<int> Mesh50mTrees::selected_indexes() const {
    std::vector<int> out;
    for (const Node& root : right_)
        for (const Node& sheet : root.children) out.push_back(sheet.data - 1);
    return out;
}

}  // namespace grivlet

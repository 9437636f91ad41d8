/*
 * Keeps a pair of sheet trees and the flat row lists of the base dialog in step. The trees are the
 * master whenever the data set is a mesh one: a move changes trees_ first, sync_lists() then
 * rebuilds data_rows_ and target_rows_ from them, and notify() comes last, once both forms agree.
 * With another kind of data set the flat calls go straight to the base class.
 */
#include "dialogs/cs50m_trees.h"

#include <cstdlib>

#include "convert/mesh/mesh_datasets.h"

namespace grivlet {

Cs50mTreeDlg::Cs50mTreeDlg(Host& host, std::unique_ptr<DataSet> data_set)
    : Cs50mDlg(host, std::move(data_set)) {}

const MeshDataSet* Cs50mTreeDlg::mesh() const { return dynamic_cast<const MeshDataSet*>(&data_set()); }

void Cs50mTreeDlg::after_scan() {
    Cs50mDlg::after_scan();
    if (const MeshDataSet* m = mesh()) {
        trees_.fill(m->sheets());
        sync_lists();
    }
}

void Cs50mTreeDlg::sync_lists() {
    const MeshDataSet* m = mesh();
    if (!m) return;
    auto rows_of = [&](const std::vector<Mesh50mTrees::Node>& tree) {
        std::vector<SheetRow> rows;
        // Only the children become rows, not the roots. Node data is the table index plus one, so
        // data 8 gives row_for(7); find() applies the same shift the other way.
        for (const auto& root : tree)
            for (const auto& sheet : root.children) rows.push_back(m->row_for(sheet.data - 1));
        return rows;
    };
    data_rows_ = rows_of(trees_.left());
    target_rows_ = rows_of(trees_.right());
}

std::optional<Mesh50mTrees::Ref> Cs50mTreeDlg::find(const std::vector<Mesh50mTrees::Node>& tree,
                                                    const SheetRow& row) const {
    if (row.cells.empty()) return std::nullopt;
    // The last cell holds the table index as text, so a cell of "7" looks for data 8.
    const int data = std::atoi(row.cells.back().c_str()) + 1;
    for (int r = 0; r < static_cast<int>(tree.size()); ++r) {
        const auto& children = tree[static_cast<std::size_t>(r)].children;
        for (int c = 0; c < static_cast<int>(children.size()); ++c)
            if (children[static_cast<std::size_t>(c)].data == data) return Mesh50mTrees::Ref{r, c};
    }
    return std::nullopt;
}

void Cs50mTreeDlg::add_node(Mesh50mTrees::Ref ref) {
    if (trees_.add(ref)) {
        sync_lists();
        notify();
    }
}

void Cs50mTreeDlg::remove_node(Mesh50mTrees::Ref ref) {
    if (trees_.remove(ref)) {
        sync_lists();
        notify();
    }
}

void Cs50mTreeDlg::add(const std::vector<int>& data_selection) {
    if (!mesh()) return Cs50mDlg::add(data_selection);
    // Rows are copied out before anything moves, and each is looked up again just before its own
    // move, so no Ref is kept across a change of the tree. Indices out of range are dropped.
    std::vector<SheetRow> rows;
    for (int i : data_selection)
        if (i >= 0 && i < static_cast<int>(data_rows_.size())) rows.push_back(data_rows_[static_cast<std::size_t>(i)]);
    for (const auto& row : rows)
        if (auto ref = find(trees_.left(), row)) trees_.add(*ref);
    sync_lists();
    notify();
}

void Cs50mTreeDlg::remove(const std::vector<int>& target_selection) {
    if (!mesh()) return Cs50mDlg::remove(target_selection);
    std::vector<SheetRow> rows;
    for (int i : target_selection)
        if (i >= 0 && i < static_cast<int>(target_rows_.size()))
            rows.push_back(target_rows_[static_cast<std::size_t>(i)]);
    for (const auto& row : rows)
        if (auto ref = find(trees_.right(), row)) trees_.remove(*ref);
    sync_lists();
    notify();
}

void Cs50mTreeDlg::add_all() {
    if (!mesh()) return Cs50mDlg::add_all();
    trees_.add_all();
    sync_lists();
    notify();
}

void Cs50mTreeDlg::remove_all() {
    if (!mesh()) return Cs50mDlg::remove_all();
    trees_.remove_all();
    sync_lists();
    notify();
}

std::vector<SheetRow> Cs50mTreeDlg::selected_sheets() const {
    return mesh() ? target_rows_ : Cs50mDlg::selected_sheets();
}

int Cs50mTreeDlg::selection_count() const {
    return mesh() ? trees_.selected_count() : Cs50mDlg::selection_count();
}

}  // namespace grivlet

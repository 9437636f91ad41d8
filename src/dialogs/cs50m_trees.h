// The 50 m elevation dialog with its two sheet trees: the model of Cs50mDlg
// plus the tree model (convert/mesh/mesh50m_trees.h) that a tree view shows.
// The flat lists of the base class follow the trees (sheets in tree order), so
// that everything the base does with them (checks of 変換, the request) sees
// the sheets as the trees hold them.
#pragma once

#include <memory>
#include <vector>

#include "convert/mesh/mesh50m_trees.h"
#include "dialogs/converter_dialog.h"

namespace grivlet {

class Cs50mTreeDlg : public Cs50mDlg {
public:
    explicit Cs50mTreeDlg(Host& host, std::unique_ptr<DataSet> data_set = nullptr);

    const Mesh50mTrees& trees() const { return trees_; }
    // 追加 / 削除 on a node of the left / right tree (a sheet or a first-order node).
    void add_node(Mesh50mTrees::Ref ref);
    void remove_node(Mesh50mTrees::Ref ref);

    // The flat forms: rows of data_rows() / target_rows() move with their sheets.
    void add(const std::vector<int>& data_selection) override;
    void remove(const std::vector<int>& target_selection) override;
    void add_all() override;
    void remove_all() override;
    // The right tree in display order: each first-order node, its children in order.
    std::vector<SheetRow> selected_sheets() const override;
    int selection_count() const override;

protected:
    void after_scan() override;

private:
    const MeshDataSet* mesh() const;
    // The tree node of a sheet row (hidden column: table index), or nullopt.
    std::optional<Mesh50mTrees::Ref> find(const std::vector<Mesh50mTrees::Node>& tree,
                                          const SheetRow& row) const;
    void sync_lists();

    Mesh50mTrees trees_;
};

}  // namespace grivlet

// The one view of every converter dialog: it binds the widgets to a
// ConverterDialog model (dialogs/converter_dialog.h) and shows what the
// model's catalogue row asks for: the two sheet lists with their columns, the
// count, the move buttons, the layers, the option groups, 投影情報, the output
// folder, 変換 and 閉じる. All behaviour is the model's; the view re-reads the
// model after every change.
#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "dialogs/cdm_dlg.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/cs50m_trees.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QVBoxLayout;

namespace grivlet::app {

class DialogRunner;
class QtHost;

class ConverterView : public QDialog {
    Q_OBJECT
public:
    // The model's host must be host; the view becomes the parent of the host's
    // windows while it lives.
    ConverterView(ConverterDialog& model, DialogRunner& runner, QtHost& host,
                  QWidget* parent = nullptr);
    ~ConverterView() override;

    ConverterDialog& model() { return model_; }

    // Widgets, for the tests.
    QTreeWidget* data_list() const { return data_list_; }
    QTreeWidget* target_list() const { return target_list_; }
    QLabel* count_label() const { return count_; }
    QLineEdit* output_edit() const { return output_; }
    QComboBox* format_combo() const { return format_; }
    QCheckBox* layer_check(int index) const;
    // The item list 1088 of the digital mapping data dialog (else nullptr).
    QTreeWidget* item_list() const { return item_list_; }
    QLineEdit* layer_edit(int index) const;

public slots:
    // Escape and the close box of the caption bar: in the dialogs with 全選択 /
    // 全解除 (ids 2 and 3) they tick every layer and the dialog stays open;
    // elsewhere they close it like 閉じる. Never while a conversion runs.
    void reject() override;

protected:
    // Enter on the selected row of the item list 1088 opens its item dialog.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* build_lists();
    QWidget* build_layers();
    QWidget* build_items();  // the digital mapping data dialog's item list
    void open_item(int row);
    void add_select_buttons(QVBoxLayout* layout);
    QWidget* build_options();
    QWidget* build_projection();
    QWidget* build_output();
    QWidget* build_buttons();

    void refresh();
    // The first size: wide enough for the lists' columns where the screen allows.
    void open_wide_enough();
    static void fill_list(QTreeWidget* list, const std::vector<SheetRow>& rows);
    static void fill_tree(QTreeWidget* tree, const std::vector<Mesh50mTrees::Node>& nodes);
    // The node of the current item of a tree, or nullopt.
    static std::optional<Mesh50mTrees::Ref> current_node(QTreeWidget* tree);
    void on_add();
    void on_remove();
    static std::vector<int> selected_rows(QTreeWidget* list);
    void on_convert();
    void browse_output();
    // 1066 "市区町村検索" / "図名検索": CSaerchName, then the matching rows move.
    void search();
    // 1066 "市区町村選択": CAddSelDlg, then the sheets meeting the chosen municipalities move.
    void pick_municipalities();

    ConverterDialog& model_;
    DialogRunner& runner_;
    QtHost& host_;
    QPointer<QWidget> previous_parent_;
    bool updating_ = false;
    bool was_running_ = false;

    QTreeWidget* data_list_ = nullptr;
    QTreeWidget* target_list_ = nullptr;
    std::vector<SheetRow> shown_data_;
    std::vector<SheetRow> shown_target_;
    QLabel* count_ = nullptr;
    CdmDlgModel* dm_ = nullptr;
    Cs50mTreeDlg* trees_ = nullptr;  // the 50 m dialog: two trees instead of the lists
    std::string shown_left_, shown_right_;
    QTreeWidget* item_list_ = nullptr;
    std::vector<std::vector<std::string>> shown_items_;
    std::vector<QCheckBox*> layer_checks_;  // nullptr where the layer has none
    std::vector<QLineEdit*> layer_edits_;   // nullptr where the layer has no name
    std::vector<std::vector<QAbstractButton*>> option_buttons_;  // radio / check options
    std::vector<QComboBox*> option_combos_;                      // combo options (else nullptr)
    QRadioButton* projection_on_ = nullptr;   // 1104
    QRadioButton* projection_off_ = nullptr;  // 1105
    QLineEdit* output_ = nullptr;             // 1039
    QComboBox* format_ = nullptr;             // 出力形式, model_.output_formats() in order
    QPushButton* convert_ = nullptr;          // 1
    QPushButton* close_ = nullptr;            // 1084
};

}  // namespace grivlet::app

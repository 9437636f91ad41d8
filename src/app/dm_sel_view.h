// CDmSelDlg's window ("変換項目の指定"): one row of the item list of the digital
// mapping data dialog, with 前へ / 次へ to walk the rows. The model is
// dialogs/cdm_dlg.h; closing stores the row.
#pragma once

#include <QDialog>

#include "dialogs/cdm_dlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace grivlet::app {

class CDmSelView : public QDialog {
    Q_OBJECT
public:
    CDmSelView(CDmSelDlg& model, QWidget* parent = nullptr);

    CDmSelDlg& model() { return model_; }

public slots:
    // 閉じる, Escape and the close box store the row and close.
    void reject() override;

private:
    void take();     // widgets -> model
    void refresh();  // model -> widgets

    CDmSelDlg& model_;
    bool updating_ = false;
    QLabel* code_;          // 1093
    QLabel* caption_;       // 1094
    QCheckBox* convert_;    // 1011
    QLabel* name_label_;    // 1096
    QLineEdit* name_;       // 1060
    QCheckBox* attribute_;  // 1013
    QLabel* field_label_;   // 1095
    QLineEdit* field_;      // 1090
    QPushButton* prev_;     // 1091
    QPushButton* next_;     // 1092
};

}  // namespace grivlet::app

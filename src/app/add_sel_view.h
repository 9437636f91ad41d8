// CAddSelDlg's window ("市区町村選択"): the municipalities of the scanned area
// with their codes; several rows may be chosen. A row whose area is not known
// is greyed and cannot be chosen. The model is dialogs/municipality_pick.h.
#pragma once

#include <QDialog>

#include "dialogs/municipality_pick.h"

class QTreeWidget;

namespace grivlet::app {

class CAddSelView : public QDialog {
    Q_OBJECT
public:
    explicit CAddSelView(CAddSelDlg& model, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }
    // The tooltip of a row that cannot be chosen.
    static QString unknown_area_text();

public slots:
    // OK: the model takes the selected rows; without one its message is shown
    // and the window stays open.
    void accept() override;

private:
    CAddSelDlg& model_;
    QTreeWidget* list_;  // 1100
};

}  // namespace grivlet::app

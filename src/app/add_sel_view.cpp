/*
 * Shows a model's municipality rows in a two-column list and closes with Accepted only when the
 * model takes the chosen rows. The constructor builds the window and fills the list once from
 * model_.rows(), greying the rows that the model reports as not choosable. List row i stands for
 * model row i, so sorting stays off and accept can hand plain row numbers back to the model. The
 * model is held by reference and must outlive the window.
 */
#include "app/add_sel_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/list_columns.h"
#include "app/qt_text.h"

namespace grivlet::app {

CAddSelView::CAddSelView(CAddSelDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("CAddSelDlg"));
    setWindowTitle(QStringLiteral("市区町村選択"));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("list1100"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSortingEnabled(false);  // table order
    list_->setAllColumnsShowFocus(true);
    list_->header()->setSectionsMovable(false);
    list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("コード")});
    prepare_columns(list_, {240, 80});

    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < static_cast<int>(model_.rows().size()); ++i) {
        const Municipality& m = model_.rows()[static_cast<std::size_t>(i)];
        auto* item = new QTreeWidgetItem(QStringList{qs(m.name), qs(CAddSelDlg::code_text(m.code))});
        if (!model_.choosable(i)) {
            // Both flags go: the row is greyed, and neither a click nor a range selection can put
            // it into what accept collects.
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            item->setToolTip(0, unknown_area_text());
            item->setToolTip(1, unknown_area_text());
        }
        items << item;
    }
    list_->addTopLevelItems(items);
    size_columns(list_);
    list_->setMinimumSize(360, 160);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    // With auto-default on, Cancel would become the default button when focused and take Enter
    // from OK.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CAddSelView::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(520, 360);
}

QString CAddSelView::unknown_area_text() {
    return QStringLiteral("この市区町村の範囲は分かっていないため、選択できません。");
}

void CAddSelView::accept() {
    std::vector<int> selected;
    // These row numbers are valid indexes into model_.rows(), because the list was filled in that
    // order and is not sorted.
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) selected.push_back(index.row());
    if (model_.ok(selected)) QDialog::accept();
}

}  // namespace grivlet::app

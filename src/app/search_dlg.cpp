/*
 * Builds the search dialog by hand, a text field over two buttons that end it with accept or
 * reject. It keeps no copy of the text, so text() reads the field itself.
 */
#include "app/search_dlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace grivlet::app {

CSaerchName::CSaerchName(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CSaerchName"));
    setWindowTitle(QStringLiteral("検索"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edit1060"));
    edit_->setMinimumWidth(260);
    auto* ok = new QPushButton(QStringLiteral("検索＋追加"), this);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    // Without this, Enter on a focused cancel button would press it instead of the default button.
    cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives the text after a reject too; the dialog's result tells the two apart.
QString CSaerchName::text() const { return edit_->text(); }

}  // namespace grivlet::app

/*
 * Edits one conversion item at a time as a form over a model that holds the current item's values.
 * take() copies the widgets into the model and refresh() copies the model back. Each user action
 * runs them around a model call, so typed text reaches the model before it changes item, and the
 * widgets then show the result.
 */
#include "app/dm_sel_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/qt_text.h"

namespace grivlet::app {

CDmSelView::CDmSelView(CDmSelDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("CDmSelDlg"));
    setWindowTitle(QStringLiteral("変換項目の指定"));
    code_ = new QLabel(this);
    code_->setObjectName(QStringLiteral("text1093"));
    code_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("text1094"));
    caption_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    convert_ = new QCheckBox(QStringLiteral("シェープファイルに変換する"), this);
    convert_->setObjectName(QStringLiteral("check1011"));
    name_label_ = new QLabel(QStringLiteral("シェープファイル名"), this);
    name_label_->setObjectName(QStringLiteral("text1096"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("edit1060"));
    attribute_ = new QCheckBox(QStringLiteral("属性数値を取り出す"), this);
    attribute_->setObjectName(QStringLiteral("check1013"));
    field_label_ = new QLabel(QStringLiteral("属性フィールド名"), this);
    field_label_->setObjectName(QStringLiteral("text1095"));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("edit1090"));
    prev_ = new QPushButton(QStringLiteral("<< 前へ <<"), this);
    prev_->setObjectName(QStringLiteral("button1091"));
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter in a line edit would
    // press one of them and change the item or close the dialog.
    prev_->setAutoDefault(false);
    next_ = new QPushButton(QStringLiteral(">> 次へ >>"), this);
    next_->setObjectName(QStringLiteral("button1092"));
    next_->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("button2"));
    close->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(code_, 0, 0);
    grid->addWidget(caption_, 0, 1, 1, 2);
    grid->addWidget(convert_, 1, 0, 1, 3);
    grid->addWidget(name_label_, 2, 0);
    grid->addWidget(name_, 2, 1, 1, 2);
    grid->addWidget(attribute_, 3, 0, 1, 3);
    grid->addWidget(field_label_, 4, 0);
    grid->addWidget(field_, 4, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(prev_);
    buttons->addWidget(next_);
    buttons->addStretch();
    buttons->addWidget(close);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    setMinimumWidth(360);

    connect(convert_, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        // Saves the typed names first, since refresh() overwrites the line edits. It also stores
        // the new check state, so model_.convert already equals on when set_convert() runs.
        take();
        model_.set_convert(on);
        refresh();
    });
    connect(prev_, &QPushButton::clicked, this, [this] {
        take();
        model_.prev();
        refresh();
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        take();
        model_.next();
        refresh();
    });
    connect(close, &QPushButton::clicked, this, &CDmSelView::reject);
    // Needs all the widgets above to exist, and shows the item the model holds at construction.
    refresh();
}

// The line edits and the attribute box have no signal connections, so their contents reach the
// model only here.
void CDmSelView::take() {
    model_.convert = convert_->isChecked();
    model_.name = path_text(name_->text());
    model_.attribute = attribute_->isChecked();
    model_.field_name = cp(field_->text());
}

void CDmSelView::refresh() {
    // setChecked() emits toggled when the state changes. Going from a ticked item to an unticked
    // one would otherwise enter the handler while name_ still shows the old item, and take() would
    // write that old name into the new item.
    updating_ = true;
    code_->setText(qs(model_.code));
    caption_->setText(qs(model_.caption));
    convert_->setChecked(model_.convert);
    name_->setText(qs_path(model_.name));
    attribute_->setChecked(model_.attribute);
    field_->setText(qs(model_.field_name));
    name_label_->setEnabled(model_.name_enabled());
    name_->setEnabled(model_.name_enabled());
    attribute_->setEnabled(model_.attribute_enabled());
    field_label_->setEnabled(model_.attribute_enabled());
    field_->setEnabled(model_.attribute_enabled());
    prev_->setEnabled(model_.prev_enabled());
    next_->setEnabled(model_.next_enabled());
    updating_ = false;
}

// Escape, the caption's close box and the close button all end here, so closing keeps the edits
// rather than cancelling them. take() comes first so that model_.close() sees the last input.
void CDmSelView::reject() {
    take();
    model_.close();
    QDialog::reject();
}

}  // namespace grivlet::app

/*
 * Lets the user type, pick or browse for the input folder and hands it on in two forms.
 * init_dialog() fills the list and the field from the stored history, browse() only rewrites the
 * field, and accept() takes the field's text into folder_text_ and result_folder_.
 * record_history() stores folder_text_, so it belongs after accept().
 */
#include "app/sel_map_root.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <algorithm>

#include "app/drop_fields.h"
#include "app/qt_text.h"
#include "dialogs/folder_history.h"
#include "platform/settings_store.h"

namespace grivlet::app {

CSelMapRoot::CSelMapRoot(DialogRunner& runner, QWidget* parent)
    : QDialog(parent), runner_(runner) {
    setObjectName(QStringLiteral("CSelMapRoot"));
    setWindowTitle(QStringLiteral("数値地図フォルダーの指定"));
    prompt_ = QStringLiteral("数値地図の入っているフォルダーを指定してください");

    prompt_label_ = new QLabel(this);
    prompt_label_->setObjectName(QStringLiteral("text1044"));
    prompt_label_->setMinimumSize(380, 40);
    prompt_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    combo_ = new CDropCombo(this);
    combo_->setObjectName(QStringLiteral("combo1064"));
    combo_->setMinimumWidth(380);
    combo_->setMaxVisibleItems(5);
    // The field's width does not follow the longest remembered folder: the dialog keeps its size.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(40);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    auto* browse = new QPushButton(QStringLiteral("参照"), this);
    browse->setObjectName(QStringLiteral("button1009"));
    browse->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    cancel->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(prompt_label_, 0, 0);
    layout->addWidget(ok, 0, 1, Qt::AlignTop);
    layout->addWidget(combo_, 1, 0);
    layout->addWidget(browse, 1, 1);
    layout->addWidget(cancel, 2, 1);
    layout->setColumnStretch(0, 1);
    // A fixed dialog, as its layout sizes it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &CSelMapRoot::accept);
    connect(cancel, &QPushButton::clicked, this, &CSelMapRoot::reject);
    connect(browse, &QPushButton::clicked, this, &CSelMapRoot::browse);
}

void CSelMapRoot::set_prompt(const QString& prompt) { prompt_ = prompt; }

void CSelMapRoot::init_dialog() {
    prompt_label_->setText(prompt_);
    // The same dialog object can run again, so the old entries go first or they would be listed
    // twice.
    combo_->clear();
    const FolderHistory::Slots history = FolderHistory::load(SettingsStore::user());
    QStringList entries;
    for (const auto& slot : history)
        if (slot) entries << qs(*slot);
    // The list is sorted alphabetically; the field starts with Path1.
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        // Case decides only between names that are otherwise equal: b, a, A becomes A, a, b.
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    combo_->addItems(entries);
    // Path1 is taken from the slots, since sorting may have moved it within the entries. With no
    // Path1, folder_text_ keeps its earlier value.
    if (history[0]) folder_text_ = *history[0];
    combo_->setEditText(qs(folder_text_));
}

// Both forms start from the typed text. Deriving the path from folder_text_ would lose characters
// that CP932 lacks.
void CSelMapRoot::accept() {
    const QString typed = combo_->currentText();
    folder_text_ = cp(typed);
    // The folder for the scan keeps the typed name as the file system has it;
    // one trailing separator is dropped.
    result_folder_ = std::filesystem::path(grivlet::result_folder(QFile::encodeName(typed).toStdString()));
    QDialog::accept();
}

void CSelMapRoot::browse() {
    QString start = combo_->currentText();
    // The test for empty text is needed because QDir takes an empty path as the current directory,
    // which exists.
    if (start.isEmpty() || !QDir(start).exists()) start = QDir::homePath();
    const QString chosen =
        runner_.choose_folder(this, QStringLiteral("数値地図が入っているフォルダーを選択してください。"), start);
    // An empty result means the picker was cancelled, and the field stays as it was.
    if (!chosen.isEmpty()) combo_->setEditText(chosen);
}

void CSelMapRoot::record_history() {
    SettingsStore store = SettingsStore::user();
    FolderHistory::record(store, folder_text_);
}

}  // namespace grivlet::app

/*
 * Supplies the program icon and the small notice windows. show_message builds a box and runs it at
 * once, while the three dialog classes only build themselves and leave the running to their
 * caller. Settings notices take a detour: the registered function has no runner parameter, so it
 * finds one in a file-level pointer that show_settings_notices sets.
 */
#include "app/notice_dialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialog_runner.h"
#include "app/qt_text.h"
#include "platform/settings_store.h"

// The resources of a static library are registered by hand.
static void init_grivlet_resources() { Q_INIT_RESOURCE(grivlet); }

namespace grivlet::app {

QIcon program_icon() {
    static bool loaded = false;
    // The resource path below can be found only after registration, which the first call does. The
    // pixmap needs a running QApplication, so this must not be called before one exists.
    if (!loaded) {
        init_grivlet_resources();
        loaded = true;
    }
    return QIcon(QPixmap(QStringLiteral(":/grivlet/grivlet.xpm")));
}

void show_message(DialogRunner& runner, QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, app_title(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    runner.run(box);
}

namespace {

// Null until show_settings_notices has run. It is not owned, and settings_notice uses it without a
// test.
DialogRunner* settings_notice_runner = nullptr;

void settings_notice(const std::filesystem::path& file, const std::string& reason) {
    // Passing both values in one arg call replaces the markers in a single pass, so a file name
    // that happens to contain "%2" is not altered by the reason. The path is decoded as UTF-8, the
    // reason in the system's local encoding.
    show_message(*settings_notice_runner, nullptr,
                 QStringLiteral("設定ファイル %1 を読み込めません（%2）。\n設定は保存されません。")
                     .arg(QString::fromStdString(file.string()), QString::fromLocal8Bit(reason.c_str())));
}

}  // namespace

void show_settings_notices(DialogRunner& runner) {
    // Set before the function is registered, so that a notice always finds a runner.
    settings_notice_runner = &runner;
    set_settings_notice(settings_notice);
}

namespace {

// The dialog owns the button, and the caller still has to place it in a layout. As the default
// button it also answers Enter.
QPushButton* ok_button(QDialog* dialog) {
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return ok;
}

}  // namespace

CStartDlg::CStartDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CStartDlg"));
    setWindowTitle(QStringLiteral("グリヴレット Ver4"));
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("text1044"));
    text_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text_->setMinimumSize(300, 48);
    text_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(ok_button(this));
}

void CStartDlg::set_text(const QString& text) { text_->setText(text); }
QString CStartDlg::text() const { return text_->text(); }

COkDlg::COkDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("COkDlg"));
    setWindowTitle(QStringLiteral("変換終了"));
    text_ = new QLabel(QStringLiteral("シェープファイルへの変換が正常に終了しました"), this);
    text_->setObjectName(QStringLiteral("text1101"));
    text_->setMinimumWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    auto* row = new QHBoxLayout;
    // Stretches on both sides keep the button at its own width in the centre; CStartDlg adds it
    // straight to the column, where it fills the width.
    row->addStretch();
    row->addWidget(ok_button(this));
    row->addStretch();
    layout->addLayout(row);
}

void COkDlg::set_text(const QString& text) { text_->setText(text); }
QString COkDlg::text() const { return text_->text(); }

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    auto* icon = new QLabel(this);
    // Qt scales a larger icon down to this size but does not enlarge a smaller one.
    icon->setPixmap(program_icon().pixmap(32, 32));
    auto* version = new QLabel(QStringLiteral("グリヴレット Ver 10.4.0"), this);
    version->setObjectName(QStringLiteral("version"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon);
    layout->addWidget(version, 1);
    layout->addWidget(ok_button(this));
}

}  // namespace grivlet::app

/*
 * Reads a whole log file once, while the window is being built, and shows it as read-only text
 * below its path. If the file cannot be opened, the reason takes the place of the log, so the
 * window has something to show either way. One button opens the folder through the runner and the
 * other accepts the dialog. The two getters read back from the widgets, so they return what is
 * displayed.
 */
#include "app/log_window.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialog_runner.h"
#include "app/qt_text.h"

namespace grivlet::app {

CLogWindow::CLogWindow(const QString& log_file, DialogRunner& runner, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CLogWindow"));
    setWindowTitle(QFileInfo(log_file).fileName() + QStringLiteral(" - ") + app_title());
    path_ = new QLabel(log_file, this);
    path_->setObjectName(QStringLiteral("logPath"));
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("logText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);

    QFile file(log_file);
    if (file.open(QIODevice::ReadOnly)) {
        // The view passed to qs points into this array, which must therefore live until the text
        // has been converted. The length is given explicitly, so the end does not depend on a
        // terminating zero.
        const QByteArray bytes = file.readAll();
        // Program text with CR LF line ends.
        text_->setPlainText(qs(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
                                .remove(QLatin1Char('\r')));
    } else {
        text_->setPlainText(QStringLiteral("エラーログを読み込めません: ") + file.errorString());
    }

    auto* open_folder = new QPushButton(QStringLiteral("フォルダーを開く"), this);
    open_folder->setObjectName(QStringLiteral("openFolder"));
    open_folder->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("button1"));
    close->setDefault(true);
    const QString folder = QFileInfo(log_file).absolutePath();
    // The folder is copied into the handler, but the runner is held by reference and must outlive
    // the window.
    connect(open_folder, &QPushButton::clicked, this, [&runner, folder] { runner.open_file(folder); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path_);
    // The stretch factor gives the text box the extra height when the window grows.
    layout->addWidget(text_, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(open_folder);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    resize(640, 360);
}

QString CLogWindow::shown_text() const { return text_->toPlainText(); }
QString CLogWindow::shown_path() const { return path_->text(); }

}  // namespace grivlet::app

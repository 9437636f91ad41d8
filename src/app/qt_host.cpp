#include "app/qt_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include "app/dialog_runner.h"
#include "app/log_window.h"
#include "app/notice_dialogs.h"
#include "app/qt_text.h"

namespace grivlet::app {

namespace {

// A dialog shown under the wait cursor gets the normal cursor while it is open.
class NormalCursor {
public:
    NormalCursor() : active_(QApplication::overrideCursor() != nullptr) {
        if (active_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~NormalCursor() {
        if (active_) QApplication::restoreOverrideCursor();
    }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;

private:
    bool active_;
};

}  // namespace

QtHost::QtHost(DialogRunner& runner, QWidget* parent) : runner_(runner), parent_(parent) {}

QtHost::~QtHost() { progress_close(); }

void QtHost::message_box(const std::string& text) {
    NormalCursor cursor;
    show_message(runner_, parent_, qs(text));
}

void QtHost::notice(const std::string& text) {
    NormalCursor cursor;
    CStartDlg dlg(parent_);
    dlg.set_text(qs(text));
    runner_.run(dlg);
}

void QtHost::progress_open() {
    if (shown_) return;
    shown_ = true;
    progress_ = new CWorkJobView(parent_);
    progress_->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
}

void QtHost::progress_update(const ProgressState& state) {
    if (!progress_) return;
    progress_->show_state(state);
    runner_.progress_drawn(*progress_);
    // One thread: the run goes on inside the 変換 handler, so every pending
    // event is handled here to keep all windows painted.
    QCoreApplication::processEvents();
    // A window shown meanwhile may have taken the cursor; the wait cursor stays on top.
    QApplication::changeOverrideCursor(Qt::WaitCursor);
}

void QtHost::progress_close() {
    if (!shown_) return;
    shown_ = false;
    delete progress_.data();
    QApplication::restoreOverrideCursor();
}

void QtHost::open_log(const std::filesystem::path& log_file) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(log_file.native()));
    if (runner_.open_file(path)) return;
    // No opener, or it failed: the program shows the log itself, so that a run
    // never ends with nothing on screen.
    NormalCursor cursor;
    CLogWindow window(path, runner_, parent_);
    runner_.run(window);
}

void QtHost::completion(const std::string& text) {
    NormalCursor cursor;
    COkDlg dlg(parent_);
    dlg.set_text(qs(text));
    runner_.run(dlg);
}

}  // namespace grivlet::app

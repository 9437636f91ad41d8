#include "app/work_job_view.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "app/qt_text.h"

namespace grivlet::app {

// The frame: a caption bar with the title alone. A dialog window (it stays
// over the converter dialog) whose flags name the title and no button; the
// close, minimise, maximise, system-menu and help hints are left out.
//
// On X11, Qt sends these flags as Motif hints with the move and resize
// functions alone (_MOTIF_WM_HINTS = 0x1, 0x6, 0x0: no close, minimise or
// maximise function). Window managers that honour the Motif functions (KWin
// and Mutter read them) draw the title alone. openbox does not: it takes the
// Motif hints only for whether there is a title bar or border at all (with
// the title and border decorations alone it still draws every button), and
// draws its buttons by window type alone: a dialog, normal or utility window
// gets minimise, maximise and close; the toolbar and menu types the close box
// alone (the title drawn as an unfocused window's); a splash screen no frame.
// The window stays a dialog, what it is for every window manager; its fixed
// size (hold_size) makes openbox's maximise box inert (no MAXIMIZE or RESIZE in
// _NET_WM_ALLOWED_ACTIONS), and a close request does nothing (closeEvent,
// reject).
constexpr Qt::WindowFlags kFrameFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

CWorkJobView::CWorkJobView(QWidget* parent) : QDialog(parent, kFrameFlags) {
    setObjectName(QStringLiteral("CWorkJobDlg"));
    setWindowTitle(QStringLiteral("処理中です。しばらくお待ちください・・・・"));
    setModal(false);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("text1065"));
    item_ = new QLabel(this);
    item_->setObjectName(QStringLiteral("text1044"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progress1042"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    percent_ = new QLabel(this);
    percent_->setObjectName(QStringLiteral("text1061"));
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    percent_->setMinimumWidth(48);

    auto* layout = new QGridLayout(this);
    layout->addWidget(status_, 0, 0, 1, 2);
    layout->addWidget(item_, 1, 0, 1, 2);
    layout->addWidget(bar_, 2, 0);
    layout->addWidget(percent_, 2, 1);
    layout->setColumnStretch(0, 1);
    hold_size();
}

// A longer line widens the window to show it whole; nothing narrows it, so
// that the window does not jump from one item to the next.
void CWorkJobView::hold_size() {
    QSize wanted = sizeHint().expandedTo(QSize(kLeastWidth, 0));
    const bool fixed = minimumSize() == maximumSize();
    if (fixed) wanted = wanted.expandedTo(minimumSize());
    if (!fixed || wanted != minimumSize()) setFixedSize(wanted);
}

void CWorkJobView::show_state(const ProgressState& state) {
    status_->setText(qs(state.message));
    item_->setText(qs(state.item));
    // The text shows the true percentage (a driver that overruns its total shows
    // more than 100%); the bar can only stand inside its range.
    bar_->setValue(std::clamp(state.bar, 0, 100));
    percent_->setText(qs(state.percent_text));
    hold_size();
    if (isVisible()) repaint();
}

QString CWorkJobView::status_text() const { return status_->text(); }
QString CWorkJobView::item_text() const { return item_->text(); }
QString CWorkJobView::percent_text() const { return percent_->text(); }
int CWorkJobView::bar_value() const { return bar_->value(); }

void CWorkJobView::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace grivlet::app

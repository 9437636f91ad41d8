#include "app/work_job_view.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "app/qt_text.h"

namespace grivlet::app {

CWorkJobView::CWorkJobView(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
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
    setMinimumWidth(420);
    // A caption bar with the title alone: no close box (closing does nothing
    // during a run), no minimise or maximise box.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void CWorkJobView::show_state(const ProgressState& state) {
    status_->setText(qs(state.message));
    item_->setText(qs(state.item));
    // The text shows the true percentage (a driver that overruns its total shows
    // more than 100%); the bar can only stand inside its range.
    bar_->setValue(std::clamp(state.bar, 0, 100));
    percent_->setText(qs(state.percent_text));
    if (isVisible()) repaint();
}

QString CWorkJobView::status_text() const { return status_->text(); }
QString CWorkJobView::item_text() const { return item_->text(); }
QString CWorkJobView::percent_text() const { return percent_->text(); }
int CWorkJobView::bar_value() const { return bar_->value(); }

void CWorkJobView::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace grivlet::app

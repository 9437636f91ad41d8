// CWorkJobDlg's window: the modeless progress window over the converter dialog.
// It draws the state the run frame keeps (job/work_job.h).
#pragma once

#include <QDialog>

#include "platform/host.h"

class QLabel;
class QProgressBar;

namespace grivlet::app {

class CWorkJobView : public QDialog {
    Q_OBJECT
public:
    explicit CWorkJobView(QWidget* parent = nullptr);

    // Shows the state (program text) and repaints at once.
    void show_state(const ProgressState& state);

    QString status_text() const;
    QString item_text() const;
    QString percent_text() const;
    int bar_value() const;

protected:
    // No button and no close box: the window cannot be dismissed by the user.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* status_;   // 1065
    QLabel* item_;     // 1044
    QProgressBar* bar_;  // 1042
    QLabel* percent_;  // 1061
};

}  // namespace grivlet::app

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
    // No button, and a close request (a close box the window manager draws
    // anyway, Alt+F4, Escape) does nothing: the user cannot dismiss the window.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    static constexpr int kLeastWidth = 420;
    // Fixes the window's size to what its lines need, never less than before.
    void hold_size();

    QLabel* status_;   // 1065
    QLabel* item_;     // 1044
    QProgressBar* bar_;  // 1042
    QLabel* percent_;  // 1061
};

}  // namespace grivlet::app

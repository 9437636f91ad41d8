// The error log shown by the program itself, where the desktop could not open
// it: a read-only window with the log decoded from CP932, its path, and a
// button that opens the folder holding it.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

namespace grivlet::app {

class DialogRunner;

class CLogWindow : public QDialog {
    Q_OBJECT
public:
    CLogWindow(const QString& log_file, DialogRunner& runner, QWidget* parent = nullptr);

    QString shown_text() const;
    QString shown_path() const;

private:
    QLabel* path_;          // the log's path
    QPlainTextEdit* text_;  // the log, read-only
};

}  // namespace grivlet::app

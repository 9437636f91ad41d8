// The small windows of the program: message boxes, the one-line notice
// CStartDlg, the completion notice COkDlg and the version dialog CAboutDlg.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

class QLabel;

namespace grivlet::app {

class DialogRunner;

// The program icon (resources/grivlet.xpm).
QIcon program_icon();

// A message box captioned "グリヴレット" with an OK button, run through the runner.
void show_message(DialogRunner& runner, QWidget* parent, const QString& text);

// From now on a settings file that exists but cannot be read (it is then
// neither used nor replaced) is reported once in a message box run through
// runner, which must outlive the program's use of the settings.
void show_settings_notices(DialogRunner& runner);

// One-line notice with an OK button (caption "グリヴレット Ver4"): a sunken text
// over a full-width OK button.
class CStartDlg : public QDialog {
    Q_OBJECT
public:
    explicit CStartDlg(QWidget* parent = nullptr);
    void set_text(const QString& text);
    QString text() const;

private:
    QLabel* text_;
};

// Completion notice (caption "変換終了").
class COkDlg : public QDialog {
    Q_OBJECT
public:
    explicit COkDlg(QWidget* parent = nullptr);
    void set_text(const QString& text);
    QString text() const;

private:
    QLabel* text_;
};

// Version dialog (caption "ﾊﾞｰｼﾞｮﾝ情報").
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace grivlet::app

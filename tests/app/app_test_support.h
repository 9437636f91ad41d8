// What the GUI tests share: a DialogRunner that answers each modal dialog in
// place (no event loop waits for a user), a fixture with its own settings
// folder, screenshots, and a few widget look-ups.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "support/test_support.h"

class QAbstractButton;

namespace grivlet::app::test {

// Answers modal dialogs from a script: each expected dialog (by object name,
// e.g. "CSelMapRoot", "Cs10000Dlg", "MessageBox") has a handler that works the
// dialog's widgets (clicking OK ends it as a user would); the run's result is
// the dialog's result afterwards. An unexpected dialog fails the test and is
// cancelled.
class ScriptedRunner : public DialogRunner {
public:
    using Handler = std::function<void(QDialog&)>;

    void expect(const QString& object_name, Handler handler) {
        script_.push_back({object_name, std::move(handler)});
    }
    bool done() const { return script_.empty(); }

    // Object names of every dialog run, in order.
    QStringList seen;
    // Folders the folder browser returns, in order ("" = cancelled).
    QStringList folders;
    struct BrowseCall {
        QString title;
        QString start;
    };
    std::vector<BrowseCall> browse_calls;
    // Files handed to the desktop, and whether the desktop opens them.
    QStringList opened;
    bool open_succeeds = true;
    // Called after every redraw of the progress window.
    std::function<void(QWidget&)> on_progress;

    QString choose_folder(QWidget*, const QString& title, const QString& start) override {
        browse_calls.push_back({title, start});
        if (folders.isEmpty()) return {};
        return folders.takeFirst();
    }
    bool open_file(const QString& path) override {
        opened << path;
        return open_succeeds;
    }
    void progress_drawn(QWidget& window) override {
        if (on_progress) on_progress(window);
    }

protected:
    int exec_modal(QDialog& dialog) override {
        seen << dialog.objectName();
        if (script_.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            return QDialog::Rejected;
        }
        Step step = std::move(script_.front());
        script_.pop_front();
        EXPECT_EQ(step.name.toStdString(), dialog.objectName().toStdString());
        dialog.setResult(QDialog::Rejected);
        step.handler(dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    }

private:
    struct Step {
        QString name;
        Handler handler;
    };
    std::deque<Step> script_;
};

// Every GUI test gets its own settings folder (XDG_CONFIG_HOME) and work folder.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& work() const { return work_.path(); }
    // A folder under work() holding a copy of the 1:10,000 sample sheets.
    std::filesystem::path sample_folder(const std::string& name) const;

    ScriptedRunner runner;

private:
    grivlet::test::TempDir config_;
    grivlet::test::TempDir work_;
    std::string old_config_;
    bool had_config_ = false;
};

// Clicks the child button with that object name ("button1", "button1009", ...).
void click(QWidget& parent, const char* object_name);
// The child of that type and object name; fails the test when missing.
template <class T>
T* child(QWidget& parent, const char* object_name) {
    T* w = parent.findChild<T*>(QString::fromLatin1(object_name));
    EXPECT_NE(w, nullptr) << "no widget " << object_name;
    return w;
}

// Shows the window, lets it lay out and paint, and writes it to
// <build>/screenshots/<name>.png.
void screenshot(QWidget& window, const std::string& name);

// Text of a QLabel child.
QString label_text(QWidget& parent, const char* object_name);

// A QString path for a native path.
QString qpath(const std::filesystem::path& p);

}  // namespace grivlet::app::test

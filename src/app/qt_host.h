// The Qt program's Host: what the library asks of the user interface (message
// boxes, notices, the progress window, the error log, the completion notice).
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/work_job_view.h"
#include "platform/host.h"

namespace grivlet::app {

class DialogRunner;

class QtHost : public Host {
public:
    explicit QtHost(DialogRunner& runner, QWidget* parent = nullptr);
    ~QtHost() override;

    // The window the host's windows belong to (the converter dialog while it runs).
    void set_parent(QWidget* parent) { parent_ = parent; }
    QWidget* parent() const { return parent_; }

    void message_box(const std::string& text) override;
    void notice(const std::string& text) override;
    void progress_open() override;
    void progress_update(const ProgressState& state) override;
    void progress_close() override;
    void open_log(const std::filesystem::path& log_file) override;
    void completion(const std::string& text) override;

    // The progress window while it is shown, else nullptr.
    CWorkJobView* progress_window() const { return progress_.data(); }

private:
    DialogRunner& runner_;
    QPointer<QWidget> parent_;
    // Owned here; the pointer clears itself should its parent take it along.
    QPointer<CWorkJobView> progress_;
    bool shown_ = false;
};

}  // namespace grivlet::app

// The frame every conversion driver runs in:
//   begin():  progress window (total 100), status "変換するための情報を読み込んでいます。",
//             error log in the output folder (failure: window destroyed, false),
//             the run's GeoPackage placed there (made on first use);
//   ... the driver's work through progress() and log() ...
//   finish(): the GeoPackage renamed into place (a failure logged),
//             window destroyed, log finished (opened, or deleted + completion notice);
//             false when the log could not be written (the run's result is
//             then unknown: a driver returns it as its own).
#pragma once

#include <filesystem>
#include <string>

#include "job/error_log.h"
#include "job/work_job.h"
#include "platform/host.h"

namespace grivlet {

class RunFrame {
public:
    RunFrame(Host& host, std::filesystem::path output_folder);
    ~RunFrame();

    bool begin();
    bool finish(const std::string& completion_text);
    bool finish() { return finish(completion_text_shape()); }

    CWorkJobDlg& progress() { return progress_; }
    ErrorLog& log() { return log_; }
    Host& host() { return host_; }
    const std::filesystem::path& output_folder() const { return output_folder_; }

private:
    Host& host_;
    std::filesystem::path output_folder_;
    CWorkJobDlg progress_;
    ErrorLog log_;
};

}  // namespace grivlet

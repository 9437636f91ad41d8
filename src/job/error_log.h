// ErrorLog: "errorlog.txt" in the output folder of a run. Program text (CP932);
// every message carries its own "\n", which is written as CR LF. Written
// under a temporary name (see OutputFile) and renamed into place at finish
// when the run had problems; a failed write is remembered.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "job/log_sink.h"
#include "platform/host.h"
#include "writers/output_file.h"

namespace grivlet {

class ErrorLog : public LogSink {
public:
    static constexpr const char* kFileName = "errorlog.txt";

    ErrorLog() = default;
    ~ErrorLog() override;
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // Creates the temporary file for output_folder/errorlog.txt; problem
    // count 0. False when it cannot be created.
    bool open(const std::filesystem::path& output_folder);
    // Appends one message (its "\n" become CR LF) and counts one problem.
    void log(const std::string& message) override;
    // printf-style convenience: the format is program text.
    void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int count() const { return count_; }
    // True once a message could not be written (or the log was never opened).
    bool failed() const { return failed_; }
    const std::filesystem::path& file() const { return file_; }

    // End of a run: close the file; problems: rename it into place and ask
    // the host to open it; none: delete it (and an errorlog.txt of an earlier
    // run) and show the completion notice with completion_text. A log that
    // could not be written is removed and said through a message box: false.
    bool finish(Host& host, const std::string& completion_text);

private:
    void put(const char* data, std::size_t n);

    OutputFile out_;
    std::filesystem::path file_;
    bool failed_ = false;
    int count_ = 0;
};

// The two completion texts (program text).
std::string completion_text_shape();  // "シェープファイルへの変換が正常に終了しました"
std::string completion_text_grid();   // "ASCIIグリッドへの変換が正常に終了しました"

}  // namespace grivlet

// ErrorLog: "errorlog.txt" in the output folder of a run. Program text (CP932);
// every message carries its own "\n", which is written as CR LF.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host.h"

namespace grivlet {

class ErrorLog {
public:
    static constexpr const char* kFileName = "errorlog.txt";

    ErrorLog() = default;
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // Creates or truncates output_folder/errorlog.txt; problem count 0.
    bool open(const std::filesystem::path& output_folder);
    // Appends one message (its "\n" become CR LF) and counts one problem.
    void log(const std::string& message);
    // printf-style convenience: the format is program text.
    void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int count() const { return count_; }
    const std::filesystem::path& file() const { return file_; }

    // End of a run: close the file; problems: keep it and ask the host to open
    // it; none: delete it and show the completion notice with completion_text.
    void finish(Host& host, const std::string& completion_text);

private:
    std::FILE* fp_ = nullptr;
    std::filesystem::path file_;
    int count_ = 0;
};

// The two completion texts (program text).
std::string completion_text_shape();  // "シェープファイルへの変換が正常に終了しました"
std::string completion_text_grid();   // "ASCIIグリッドへの変換が正常に終了しました"

}  // namespace grivlet

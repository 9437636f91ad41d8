// What the library asks of its user interface. The Qt program, grivlet-cli and
// the tests each implement it. All texts are program text (CP932).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace grivlet {

// What the progress window shows at one moment.
struct ProgressState {
    std::string message;       // status line
    std::string item;          // item line, already upper-cased
    std::string percent_text;  // "42%"
    int bar = 0;               // bar position 0..100 (not clamped by the frame)
};

class Host {
public:
    virtual ~Host() = default;
    // Message box captioned "グリヴレット" with an OK button; returns when closed.
    virtual void message_box(const std::string& text) = 0;
    // One-line notice with an OK button (CStartDlg); returns when closed.
    virtual void notice(const std::string& text) = 0;
    // The progress window (CWorkJobDlg): created, updated (redraw and let the
    // user interface process pending events), destroyed.
    virtual void progress_open() = 0;
    virtual void progress_update(const ProgressState& state) = 0;
    virtual void progress_close() = 0;
    // Shows the error log of a run that had problems: the desktop's text
    // handler, or where that fails the program's own window; never nothing.
    virtual void open_log(const std::filesystem::path& log_file) = 0;
    // The completion notice (COkDlg, caption "変換終了"); returns when closed.
    virtual void completion(const std::string& text) = 0;
    // A file passed over where the dialog says nothing: a file a scan cannot
    // read or that holds no sheet, a listed sheet from which nothing could be
    // converted. The desktop program stays silent, as its dialogs are;
    // grivlet-cli names the file on stderr. reason: a short phrase.
    virtual void skipped(const std::filesystem::path& path, const std::string& reason) {
        (void)path;
        (void)reason;
    }
};

// Records every request; for tests.
class RecordingHost : public Host {
public:
    std::vector<std::string> message_boxes;
    std::vector<std::string> notices;
    std::vector<std::string> completions;
    std::vector<std::filesystem::path> opened_logs;
    std::vector<ProgressState> progress_updates;
    std::vector<std::filesystem::path> skipped_files;
    int progress_opens = 0;
    int progress_closes = 0;

    void message_box(const std::string& text) override { message_boxes.push_back(text); }
    void notice(const std::string& text) override { notices.push_back(text); }
    void progress_open() override { ++progress_opens; }
    void progress_update(const ProgressState& s) override { progress_updates.push_back(s); }
    void progress_close() override { ++progress_closes; }
    void open_log(const std::filesystem::path& p) override { opened_logs.push_back(p); }
    void completion(const std::string& text) override { completions.push_back(text); }
    void skipped(const std::filesystem::path& p, const std::string&) override { skipped_files.push_back(p); }
};

}  // namespace grivlet

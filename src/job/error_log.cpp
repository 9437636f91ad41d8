/*
 * Collects the problem messages of a run and settles at the end what the user gets to see.
 * Messages are counted and appended one by one; finish() then uses failed_ and count_ to choose
 * between keeping and opening the file, removing it with a completion notice, or giving up with a
 * message box. Once a write fails, failed_ stays set until the next open(), and put() skips later
 * messages.
 */
#include "job/error_log.h"

#include <cstdarg>
#include <system_error>
#include <vector>

#include "platform/cp932.h"

namespace grivlet {

ErrorLog::~ErrorLog() = default;  // a log never finished is removed

bool ErrorLog::open(const std::filesystem::path& output_folder) {
    count_ = 0;
    file_ = output_folder / kFileName;
    failed_ = !out_.create(file_);
    return !failed_;
}

void ErrorLog::put(const char* data, std::size_t n) {
    if (!failed_ && !out_.write_all(data, n)) failed_ = true;
}

// Messages are few and short: each goes to the file in one write, so that a
// failure is known at once and nothing waits in a buffer.
void ErrorLog::log(const std::string& message) {
    // Counted before the write, so a message that cannot be written still counts as a problem.
    ++count_;
    std::string text;
    text.reserve(message.size() + 8);
    for (const char c : message) {
        if (c == '\n') text += '\r';
        text += c;
    }
    put(text.data(), text.size());
}

void ErrorLog::logf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    // The first vsnprintf uses up ap; formatting again into the larger buffer needs this copy.
    va_copy(ap2, ap);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        log(format);
        return;
    }
    // n leaves out the terminating null: 511 characters still fit in small, 512 take the heap
    // buffer.
    if (static_cast<std::size_t>(n) < sizeof small) {
        va_end(ap2);
        log(std::string(small, static_cast<std::size_t>(n)));
        return;
    }
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, ap2);
    va_end(ap2);
    log(std::string(big.data(), static_cast<std::size_t>(n)));
}

bool ErrorLog::finish(Host& host, const std::string& completion_text) {
    // commit() runs only when there were problems; with a count of 0 the file is discarded below
    // instead.
    if (failed_ || (count_ > 0 && !out_.commit())) {
        out_.discard();
        host.message_box(J("エラーログ ") + path_to_text(file_) + J(" の書き込みに失敗しました。"));
        return false;
    }
    if (count_ > 0) {
        host.open_log(file_);
        return true;
    }
    out_.discard();
    if (!file_.empty()) {
        std::error_code ec;
        std::filesystem::remove(file_, ec);
    }
    host.completion(completion_text);
    return true;
}

std::string completion_text_shape() { return J("シェープファイルへの変換が正常に終了しました"); }
std::string completion_text_grid() { return J("ASCIIグリッドへの変換が正常に終了しました"); }

}  // namespace grivlet

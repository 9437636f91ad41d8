#include "job/error_log.h"

#include <cstdarg>
#include <system_error>
#include <vector>

#include "platform/cp932.h"

namespace grivlet {

ErrorLog::~ErrorLog() {
    if (fp_) std::fclose(fp_);
}

bool ErrorLog::open(const std::filesystem::path& output_folder) {
    if (fp_) {
        std::fclose(fp_);
        fp_ = nullptr;
    }
    count_ = 0;
    file_ = output_folder / kFileName;
    fp_ = std::fopen(file_.c_str(), "wb");
    return fp_ != nullptr;
}

void ErrorLog::log(const std::string& message) {
    ++count_;
    if (!fp_) return;
    std::size_t start = 0;
    while (start < message.size()) {
        const std::size_t nl = message.find('\n', start);
        const std::size_t end = nl == std::string::npos ? message.size() : nl;
        std::fwrite(message.data() + start, 1, end - start, fp_);
        if (nl == std::string::npos) break;
        std::fwrite("\r\n", 1, 2, fp_);
        start = nl + 1;
    }
}

void ErrorLog::logf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        log(format);
        return;
    }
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

void ErrorLog::finish(Host& host, const std::string& completion_text) {
    if (fp_) {
        std::fclose(fp_);
        fp_ = nullptr;
    }
    if (count_ > 0) {
        host.open_log(file_);
        return;
    }
    if (!file_.empty()) {
        std::error_code ec;
        std::filesystem::remove(file_, ec);
    }
    host.completion(completion_text);
}

std::string completion_text_shape() { return J("シェープファイルへの変換が正常に終了しました"); }
std::string completion_text_grid() { return J("ASCIIグリッドへの変換が正常に終了しました"); }

}  // namespace grivlet

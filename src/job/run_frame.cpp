#include "job/run_frame.h"

#include "platform/cp932.h"

namespace grivlet {

RunFrame::RunFrame(Host& host, std::filesystem::path output_folder)
    : host_(host), output_folder_(std::move(output_folder)), progress_(host) {}

RunFrame::~RunFrame() { progress_.destroy(); }

bool RunFrame::begin() {
    progress_.create(100);
    progress_.set_message(J("変換するための情報を読み込んでいます。"));
    if (!log_.open(output_folder_)) {
        progress_.destroy();
        return false;
    }
    return true;
}

bool RunFrame::finish(const std::string& completion_text) {
    progress_.destroy();
    return log_.finish(host_, completion_text);
}

}  // namespace grivlet

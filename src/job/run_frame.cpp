#include "job/run_frame.h"

#include "job/close_outputs.h"
#include "platform/cp932.h"
#include "writers/geopackage.h"

namespace grivlet {

RunFrame::RunFrame(Host& host, std::filesystem::path output_folder)
    : host_(host), output_folder_(std::move(output_folder)), progress_(host) {}

RunFrame::~RunFrame() {
    progress_.destroy();
    discard_run_geopackage();  // a run that ended without finish() leaves none
}

bool RunFrame::begin() {
    progress_.create(100);
    progress_.set_message(J("変換するための情報を読み込んでいます。"));
    if (!log_.open(output_folder_)) {
        progress_.destroy();
        return false;
    }
    begin_run_geopackage(output_folder_);
    return true;
}

bool RunFrame::finish(const std::string& completion_text) {
    // The run's GeoPackage (if it wrote one) is complete now.
    if (const GeoPackageOutcome g = finish_run_geopackage(); !g.ok)
        log_.log(write_failed_text(path_to_text(g.file_name)));
    progress_.destroy();
    return log_.finish(host_, completion_text);
}

}  // namespace grivlet

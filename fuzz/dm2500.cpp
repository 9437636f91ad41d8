// Fuzz target of the 1:2,500 record readers and feature assembly: the input
// is one sheet's record files, separated by NUL bytes, in the order of
// kFiles. The sheet is scanned as a folder and converted into every layer but
// the images in a temporary folder; bad input may log lines but must never
// crash, and the sets read back whole (invariants.h).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "convert/common/line_reader.h"
#include "convert/dm2500/dm2500_dataset.h"
#include "convert/dm2500/dm2500_job.h"
#include "invariants.h"
#include "platform/host.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFiles[] = {
    "GYOUSEI/GYOUSEI.ARC", "GYOUSEI/SI_TYO.PGN",  "GYOUSEI/SI_TYO.ATR", "GYOUSEI/TYOME.PGN",
    "GYOUSEI/TYOME.ATR",   "ROAD/ROADNTWK.ARC",   "ROAD/ROADNTWK.NOD",  "ROAD/ROADNTWK.TIE",
    "ROAD/ROAD.ATR",       "OTHERS/EKI.PNT",      "OTHERS/EKI.ATR",     "KASEN/KASEN.ARC",
    "KASEN/KASEN.PGN",     "KASEN/KASEN.ATR",     "TATEMONO/TATEMONO.ARC", "TATEMONO/TATEMONO.PGN",
    "TATEMONO/TATEMONO.ATR", "KOKUDOU/KOKUDOU.ARC", "KOKUDOU/KOKUDOU.ATR",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    set_line_buffer_size(7);  // every line read through a tiny buffer: a refill per line
    static const fuzz::WorkFolder work("dm2500");
    const fs::path in = work.in();
    const fs::path out = work.out();
    std::error_code ec;
    fs::remove_all(in, ec);
    const fs::path sheet = in / "09AB001";
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* name : kFiles) {
        const auto end = rest.find('\0');
        const std::string_view part = rest.substr(0, end);
        fuzz::write_file(sheet / name, part);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    RecordingHost host;
    // Through the scan, as the dialog would, when the sheet is listed.
    Dm2500DataSet ds;
    if (ds.scan_folder(in, host)) {
        fuzz::require(!ds.sheets().empty(), "a scan that succeeds lists a sheet");
    }
    // The run on its own, whatever the scan says.
    Dm2500Request r;
    r.sheet_names = {"09AB001"};
    r.layer_on.fill(1);
    r.layer_on[kDm2500ImageLayer - 1] = 0;
    const char* names[] = {"road", "roadnode", "roadntwk", "gyosei", "si_tyo", "si_tyon", "tyome", "tyomen",
                           "gaiku", "gaikun", "tatemono", "mizu", "tetudo", "zyouti", "eki", "sankaku",
                           "kokudoc", "kokunode", "kokuntwk", "kokudok", "kasenc", "kasenk", ""};
    for (std::size_t i = 0; i < r.layer_names.size(); ++i) r.layer_names[i] = names[i];
    r.input_folder = in;
    r.output_folder = out;
    r.zone = 9;
    fuzz::clear_folder(out);
    run_dm2500(r, host);
    fuzz::check_outputs(out);
    return 0;
}

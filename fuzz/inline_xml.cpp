// Fuzz target of the inline-geometry reader: the input is one XML file,
// converted into every set of the 500 table (UTF-8, points, lines, polygons
// with holes) and of both 25000a tables (read as CP932, features under the
// dataset and under the root, records per name), in a temporary folder. A
// garbled or cut file may log lines but must never crash; the sets read back
// whole (invariants.h).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "convert/xml/framework25000a_dataset.h"
#include "convert/xml/general500_dataset.h"
#include "convert/xml/inline_driver.h"
#include "invariants.h"
#include "platform/host.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace grivlet;
using namespace grivlet::xml;

const fs::path& work_folder() {
    static const fuzz::WorkFolder folder("inline_xml");
    return folder.path();
}

void convert(const InlineSettings& settings, JpgisRules& rules, const fs::path& file, const fs::path& out) {
    RecordingHost host;
    JpgisRun run;
    run.files.push_back({file, "sheet.xml", "", 0});
    for (std::size_t i = 0; i < settings.layers->size(); ++i) {
        run.layer_on.push_back(1);
        run.layer_names.push_back("set" + std::to_string(i));
    }
    run.output_folder = out;
    run.zone = 2000;
    fuzz::clear_folder(out);
    run_inline(settings, rules, run, host);
    fuzz::check_outputs(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = work_folder() / "sheet.xml";
    if (std::FILE* fp = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, fp);
        std::fclose(fp);
    }
    const fs::path out = work_folder() / "out";
    std::error_code ec;
    fs::create_directory(out, ec);
    JpgisRules plain;
    convert(general500_settings(), plain, file, out);
    Framework25000aRules by_name;
    convert(framework25000a_settings(true), by_name, file, out);
    convert(framework25000a_settings(false), by_name, file, out);
    // The scan's head reading of the same bytes.
    std::string title;
    general500_title(std::string_view(reinterpret_cast<const char*>(data), size), title);
    return 0;
}

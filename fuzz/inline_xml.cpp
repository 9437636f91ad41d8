// Fuzz target of the inline-geometry reader: the input is one XML file,
// converted into every set of the 500 table (UTF-8, points, lines, polygons
// with holes) and of both 25000a tables (read as CP932, features under the
// dataset and under the root, records per name), in a temporary folder. A
// garbled or cut file may log lines but must never crash; the sets read back
// whole (invariants.h).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "convert/xml/framework25000a_dataset.h"
#include "convert/xml/general500_dataset.h"
#include "convert/xml/inline_driver.h"
#include "jpgis_run.h"
#include "work_folder.h"

namespace fs = std::filesystem;
using namespace grivlet;
using namespace grivlet::xml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::WorkFolder work("inline_xml");
    const fs::path file = work.in() / "sheet.xml";
    fuzz::write_file(file, data, size);
    const fs::path out = work.out();
    fuzz::convert_every_layer(general500_settings(), &make_rules<JpgisRules>, run_inline, file, out);
    const MakeRules by_name = &make_rules<Framework25000aRules>;
    fuzz::convert_every_layer(framework25000a_settings(true), by_name, run_inline, file, out);
    fuzz::convert_every_layer(framework25000a_settings(false), by_name, run_inline, file, out);
    // The scan's head reading of the same bytes.
    std::string title;
    general500_title(std::string_view(reinterpret_cast<const char*>(data), size), title);
    return 0;
}

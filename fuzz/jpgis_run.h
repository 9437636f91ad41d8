// Shared by the XML feature fuzz targets: one file converted with every layer
// of a table into an emptied folder by one of the XML drivers (run_jpgis,
// run_inline); the outputs must read back whole (invariants.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "convert/xml/jpgis_driver.h"
#include "invariants.h"
#include "platform/host.h"

namespace grivlet::fuzz {

// settings.layers is the table; driver(settings, make_rules, run, host) converts.
template <class Settings, class Driver>
void convert_every_layer(const Settings& settings, xml::MakeRules make_rules, Driver driver,
                         const std::filesystem::path& file, const std::filesystem::path& out) {
    RecordingHost host;
    xml::JpgisRun run;
    run.files.push_back({file, "sheet.xml", "", 0});
    for (std::size_t i = 0; i < settings.layers->size(); ++i) {
        run.layer_on.push_back(1);
        run.layer_names.push_back("set" + std::to_string(i));
    }
    run.output_folder = out;
    run.zone = 2000;
    clear_folder(out);
    driver(settings, make_rules, run, host);
    check_outputs(out);
}

}  // namespace grivlet::fuzz

// The DM conversion driver: one shapefile set per selected item, collecting
// the elements of that item's layer and type from every selected sheet.
#pragma once

#include <filesystem>
#include <vector>

#include "convert/dm/dm_format.h"
#include "platform/host.h"

namespace grivlet::dm {

struct RunInput {
    std::vector<DmSheet> sheets;  // the selected sheets, in list order
    std::vector<DmItem> items;    // the selected items, in list order
    std::filesystem::path output_folder;
    int zone = -1;  // zone code for the .prj files; -1: none
};

// Runs the conversion under the progress window with the error log. False
// when the run did not take place (the error log could not be created).
bool run_conversion(const RunInput& input, Host& host);

}  // namespace grivlet::dm

// Shared by the GeoPackage and GeoTIFF tests: the bundled samples, grivlet-cli
// runs, and GDAL's readers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace grivlet::test::formats {

struct Sample {
    std::string name;               // folder under samples/ ("5000tx.1")
    std::string id;                 // data-set id ("5000tx")
    std::vector<std::string> args;  // its convert-args
};

// Every folder of samples/, as scripts/convert-samples converts them.
std::vector<Sample> samples();

// grivlet-cli convert of a sample into out with extra arguments.
CommandResult convert(const Sample& s, const std::filesystem::path& out, const std::vector<std::string>& extra);

// The EPSG code a projection file names (0: none known).
int epsg_of_prj(const std::string& prj_text);

bool contains(const std::string& s, const std::string& part);

}  // namespace grivlet::test::formats

// The output choices of one conversion run that are not part of a data set's
// dialog: the output format, the spatial index beside shapefile sets, and how
// many sheets are read at once. The front end (grivlet-cli, the desktop
// program) sets them for the length of a run with ScopedOutputOptions; the
// writers and the sheet loops read them with output_options(). Runs are one at
// a time per process, so one process-wide value serves; it is read and set on
// the thread that runs the conversion.
#pragma once

#include <string>
#include <string_view>

namespace grivlet {

enum class OutputFormat {
    shape,  // shapefile sets and ASCII grids (the defaults)
    gpkg,   // one GeoPackage per run for the feature sets
    gtiff,  // GeoTIFF in place of ASCII grids
};

struct OutputOptions {
    OutputFormat format = OutputFormat::shape;
    bool spatial_index = true;  // a .qix beside every shapefile set
    int jobs = 0;               // sheets read in parallel; 0: the number of cores
    // gpkg: the file name of the run's GeoPackage in the output folder (the
    // converter dialog sets "<data-set id>.gpkg"; empty: "grivlet.gpkg").
    std::string geopackage_name;
    // The zone code the run's sets are closed with, known when the run starts
    // (-1: none); a GeoPackage layer is made with its CRS.
    int crs_zone = -1;
};

// The word of a format on grivlet-cli's command line and in the settings
// ("shape", "gpkg", "gtiff"), and back; false for an unknown word.
const char* output_format_word(OutputFormat format);
bool parse_output_format(std::string_view word, OutputFormat& format);

// The options of the run in progress (the defaults outside a run).
const OutputOptions& output_options();

// The number of sheets to read at once: jobs, or the number of cores for 0.
int effective_jobs(const OutputOptions& options);

class ScopedOutputOptions {
public:
    explicit ScopedOutputOptions(const OutputOptions& options);
    ~ScopedOutputOptions();
    ScopedOutputOptions(const ScopedOutputOptions&) = delete;
    ScopedOutputOptions& operator=(const ScopedOutputOptions&) = delete;

private:
    OutputOptions saved_;
};

}  // namespace grivlet

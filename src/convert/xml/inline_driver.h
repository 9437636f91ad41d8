// The run of the XML editions whose features hold their geometry inline: each
// file parsed whole, then per context element (the dataset element, for some
// data sets the root as well) and per selected row in table order, the row's
// features are converted into its set. Outputs are created, written and closed
// as in the JPGIS conversion; field values come from a JpgisRules.
#pragma once

#include <string_view>
#include <vector>

#include "convert/xml/inline_geometry.h"
#include "convert/xml/jpgis_driver.h"
#include "convert/xml/xml_scan.h"

namespace grivlet::xml {

struct InlineSettings {
    // Absolute paths of the elements whose children are the features, in pass
    // order ("/GI/dataset", then "/GI"). A file without one logs it and the
    // pass is passed over.
    std::vector<std::string_view> contexts;
    const std::vector<LayerDef>* layers = nullptr;
    InlinePaths paths;
    // Overrides the encoding the documents declare (nullptr: as declared).
    const char* encoding = nullptr;
};

// Log line of a file without an element the conversion starts from.
std::string missing_context_text(const std::string& file, std::string_view path);

// What a request hands the run: the files of the chosen sheets, and per row of a
// table of `rows` the flag and output name (default_names where the request
// gives none).
JpgisRun inline_run_of(const std::vector<XmlSheet>& sheets, const ConvertRequest& request,
                       const char* const* default_names, std::size_t rows);

// The whole run in the run frame, the files read on the run's --jobs threads
// and written in their order. False when the run did not take place (the
// error log could not be created).
bool run_inline(const InlineSettings& settings, MakeRules make_rules, const JpgisRun& run, Host& host);

}  // namespace grivlet::xml

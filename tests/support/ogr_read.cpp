/*
 * Runs ogrinfo as a child process and turns its text dump into features that can be checked one at
 * a time. Both features and sql build an argument list, send it through ogrinfo for the exit code
 * and error checks, and hand the text to parse_features; sql_value narrows a query to one string.
 * Failures are recorded as non-fatal gtest expectations, so callers still get whatever could be
 * parsed.
 */
#include "support/ogr_read.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace grivlet::test::ogr {

std::string ogrinfo(const std::vector<std::string>& args, bool quiet) {
    std::vector<std::string> argv = {"ogrinfo", "-ro"};
    if (quiet) argv.push_back("-q");
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = run_command(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Checked apart from the exit code, since GDAL can report an error on stderr without ending
    // the run.
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    return r.out;
}

std::vector<Feature> parse_features(const std::string& text) {
    std::vector<Feature> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            out.emplace_back();
            continue;
        }
        // Skips the layer summary before the first feature and any line without the two-space
        // indent.
        if (out.empty() || line.size() < 3 || line.compare(0, 2, "  ") != 0) continue;
        const std::string body = line.substr(2);
        const auto eq = body.find(" = ");
        const auto paren = body.find(" (");
        // "NAME (String) = a (b)" has " (" at 4 and " = " at 13, giving NAME and "a (b)"; a
        // geometry line has no " = ".
        if (eq != std::string::npos && paren != std::string::npos && paren < eq) {
            out.back().fields[body.substr(0, paren)] = body.substr(eq + 3);
        } else if (body.rfind("POINT", 0) == 0 || body.rfind("LINESTRING", 0) == 0 ||
                   body.rfind("POLYGON", 0) == 0 || body.rfind("MULTI", 0) == 0) {
            out.back().geometry = body;
        }
    }
    return out;
}

std::vector<Feature> features(const std::filesystem::path& shp) {
    return parse_features(ogrinfo({"-al", shp.string()}));
}

std::vector<Feature> sql(const std::filesystem::path& shp, const std::string& query) {
    return parse_features(ogrinfo({"-dialect", "sqlite", "-sql", query, shp.string()}));
}

std::string sql_value(const std::filesystem::path& shp, const std::string& query) {
    const auto rows = sql(shp, query);
    EXPECT_EQ(rows.size(), 1u) << query;
    // EXPECT_EQ does not return, so this guard keeps rows[0] from being read when there is no row.
    if (rows.size() != 1 || rows[0].fields.size() != 1) return "";
    return rows[0].fields.begin()->second;
}

}  // namespace grivlet::test::ogr

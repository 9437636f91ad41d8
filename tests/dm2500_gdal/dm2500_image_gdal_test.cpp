// Building images end to end: grivlet-cli converts sheets with designed
// images (rows of 8000 runs, all white, all black, noise; an image cut
// short); libtiff's tiffinfo / tiffcp and GDAL's gdalinfo read the TIFFs back,
// and the pixels are compared bit for bit with the input rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "support/ogr_read.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::run_command;

constexpr std::size_t kRowBytes = 1000, kRows = 6000;

// The image rows of a test: designed rows at the top, noise in the second
// strip, a black last row, white elsewhere. (A row of 8001 runs, alternating
// from a black first pixel, is written but not decoded by libtiff 4.5 and
// GDAL 3.6, whose decoders keep room for as many runs as the row has pixels;
// see TIFF8001Runs below.)
std::vector<std::uint8_t> designed_rows() {
    std::vector<std::uint8_t> px(kRowBytes * kRows, 0);
    auto row = [&](std::size_t r) { return px.begin() + static_cast<std::ptrdiff_t>(r * kRowBytes); };
    std::fill(row(0), row(1), 0x55);  // alternating, white first: 8000 runs
    std::fill(row(2), row(3), 0xFF);  // all black
    std::fill(row(3), row(4), 0xAA);  // black first: a white run of 0, then 7999 runs ...
    px[4 * kRowBytes - 1] = 0xA8;     // ... and a last white run of three pixels
    std::mt19937 rng(2500);
    for (std::size_t i = 16 * kRowBytes; i < 32 * kRowBytes; ++i) px[i] = static_cast<std::uint8_t>(rng());
    std::fill(row(kRows - 1), row(kRows), 0xFF);
    return px;
}

void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    test::write_file(p, bytes);
}

// A sheet with its GYOUSEI.ARC, si_tyo.atr and image (size bytes of rows).
void add_sheet(const fs::path& folder, int datum, const std::vector<std::uint8_t>& rows, std::size_t size) {
    const std::string h = "DM2500,S,T,0,1," + std::to_string(datum) + ",9,-36000,-8000,-34500,-6000\r\n";
    write(folder / "GYOUSEI" / "GYOUSEI.ARC", h + "L1101,0,1,2\r\n0,0\r\n0,10\r\n");
    write(folder / "GYOUSEI" / "SI_TYO.ATR", h + utf8_to_cp932("A1101,1,2,13101,千代田区\r\n"));
    std::string img(1000, '\0');
    img.append(reinterpret_cast<const char*>(rows.data()), size);
    write(folder / "tatemono" / "tatemono.img", img);
}

// The pixel bytes of a one-bit TIFF, decoded by tiffcp into one uncompressed strip.
std::string decoded_pixels(const fs::path& tif, const fs::path& scratch) {
    const auto c = run_command({"tiffcp", "-c", "none", "-r", "6000", tif.string(), scratch.string()});
    EXPECT_EQ(c.exit_code, 0) << c.err;
    const auto info = run_command({"tiffinfo", "-s", scratch.string()});
    std::smatch m;
    const std::regex strip("0: \\[\\s*(\\d+),\\s*(\\d+)\\]");
    if (!std::regex_search(info.out, m, strip)) {
        ADD_FAILURE() << info.out;
        return {};
    }
    const std::string bytes = test::read_file(scratch);
    return bytes.substr(std::stoul(m[1]), std::stoul(m[2]));
}

class Dm2500ImageGdal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        rows_ = new std::vector<std::uint8_t>(designed_rows());
        add_sheet(dir_->path() / "in" / "09ab001", 2, *rows_, rows_->size());
        add_sheet(dir_->path() / "in" / "09zz002", 2, *rows_, 100 * kRowBytes + 17);  // cut short
        result_ = new test::CommandResult(run_command({test::cli_path().string(), "convert", "2500",
                                                       (dir_->path() / "in").string(), out().string(), "--layer",
                                                       "23", "--quiet"}));
    }
    static void TearDownTestSuite() {
        delete result_;
        delete rows_;
        delete dir_;
    }
    void SetUp() override {
        for (const char* p : {"tiffinfo", "tiffcp", "gdalinfo", "ogrinfo"})
            ASSERT_TRUE(test::have_program(p)) << p << " is not installed: scripts/install-deps";
    }
    static fs::path out() { return dir_->path() / "out_Folder"; }

    static test::TempDir* dir_;
    static std::vector<std::uint8_t>* rows_;
    static test::CommandResult* result_;
};

test::TempDir* Dm2500ImageGdal::dir_ = nullptr;
std::vector<std::uint8_t>* Dm2500ImageGdal::rows_ = nullptr;
test::CommandResult* Dm2500ImageGdal::result_ = nullptr;

TEST_F(Dm2500ImageGdal, FileNamesCatalogueAndTheShortImageLogged) {
    // Only the file name is upper-cased; the output folder keeps its case.
    EXPECT_TRUE(fs::exists(out() / "IMG09AB001.TIF"));
    EXPECT_TRUE(fs::exists(out() / "IMG09AB001.TIFw"));
    EXPECT_TRUE(fs::exists(out() / "IMG09ZZ002.TIF"));
    // The image cut short is converted (its missing rows white) and logged.
    EXPECT_EQ(result_->exit_code, 1);
    const std::string img = (dir_->path() / "in" / "09zz002" / "tatemono" / "tatemono.img").string();
    EXPECT_EQ(result_->err, img + " のイメージデータが足りません。\n");
    const auto rows = test::ogr::features(out() / "tatemonoimg.dbf");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].fields.at("IMAGE"), "IMG09AB001.TIF");
    EXPECT_EQ(rows[0].fields.at("XMIN"), "-8000.000");
    EXPECT_EQ(rows[0].fields.at("YMIN"), "-36000.000");
    EXPECT_EQ(rows[0].fields.at("XMAX"), "-6000.000");
    EXPECT_EQ(rows[0].fields.at("YMAX"), "-34500.000");
    EXPECT_FALSE(fs::exists(out() / "tatemonoimg.prj"));
    // The world file: pixel size, no rotation, the centre of the upper-left pixel.
    EXPECT_EQ(test::read_file(out() / "IMG09AB001.TIFw"),
              "          0.2500\r\n          0.0000\r\n          0.0000\r\n         -0.2500\r\n"
              "      -7999.8750\r\n     -34500.1250\r\n");
}

TEST_F(Dm2500ImageGdal, TiffTagsAsLibtiffReadsThem) {
    const auto r = run_command({"tiffinfo", (out() / "IMG09AB001.TIF").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* s : {"Image Width: 8000 Image Length: 6000", "Bits/Sample: 1", "Compression Scheme: CCITT RLE",
                          "Photometric Interpretation: min-is-white", "Rows/Strip: 16", "Resolution: 254, 254"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
}

TEST_F(Dm2500ImageGdal, PixelsEqualTheInputBits) {
    const std::string whole = decoded_pixels(out() / "IMG09AB001.TIF", dir_->path() / "a.tif");
    ASSERT_EQ(whole.size(), rows_->size());
    for (std::size_t r = 0; r < kRows; ++r)
        ASSERT_EQ(0, std::memcmp(whole.data() + r * kRowBytes, rows_->data() + r * kRowBytes, kRowBytes))
            << "row " << r;
    const std::string cut = decoded_pixels(out() / "IMG09ZZ002.TIF", dir_->path() / "b.tif");
    ASSERT_EQ(cut.size(), rows_->size());
    const std::size_t kept = 100 * kRowBytes + 17;
    EXPECT_EQ(0, std::memcmp(cut.data(), rows_->data(), kept));
    EXPECT_EQ(cut.find_first_not_of('\0', kept), std::string::npos);  // the rest white
}

TEST_F(Dm2500ImageGdal, GeoreferencingAndCrsAsGdalReadsThem) {
    const auto r = run_command({"gdalinfo", (out() / "IMG09AB001.TIF").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* s : {"Size is 8000, 6000", "Origin = (-8000.000000000000000,-34500.000000000000000)",
                          "Pixel Size = (0.250000000000000,-0.250000000000000)",
                          "ID[\"EPSG\",4612]",  // datum code 2: JGD2000
                          "\"Latitude of natural origin\",36,", "\"Longitude of natural origin\",139.833333333333,",
                          "\"Scale factor at natural origin\",0.9999,", "Lower Right (   -6000.000,  -36000.000)"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
}

TEST(Dm2500ImageDatum, TokyoSheetsNameTheTokyoDatum) {
    for (const char* p : {"gdalinfo"}) ASSERT_TRUE(test::have_program(p));
    test::TempDir dir;
    std::vector<std::uint8_t> white(kRowBytes * kRows, 0);
    add_sheet(dir.path() / "in" / "09AB001", 1, white, white.size());
    const auto c = run_command({test::cli_path().string(), "convert", "2500", (dir.path() / "in").string(),
                                (dir.path() / "out").string(), "--layer", "23", "--quiet"});
    ASSERT_EQ(c.exit_code, 0) << c.err;
    const auto r = run_command({"gdalinfo", (dir.path() / "out" / "IMG09AB001.TIF").string()});
    EXPECT_NE(r.out.find("ID[\"EPSG\",4301]"), std::string::npos) << r.out;
    // An all-white image codes each row in 7 bytes: 375 strips of 112 bytes.
    const auto info = run_command({"tiffinfo", "-s", (dir.path() / "out" / "IMG09AB001.TIF").string()});
    EXPECT_NE(info.out.find("375 Strips:"), std::string::npos);
    const std::regex strip("\\d+: \\[\\s*\\d+,\\s*(\\d+)\\]");
    int strips = 0;
    for (auto it = std::sregex_iterator(info.out.begin(), info.out.end(), strip); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1], "112");
        ++strips;
    }
    EXPECT_EQ(strips, 375);
}

TEST(Dm2500ImageRuns, TIFF8001RunsPerRowAreCoded) {
    // Every row alternating from a black first pixel: the most runs a row can
    // have. The image is coded whole (375 strips, each more than 16 rows of
    // 8000 one-pixel codes); its tags read back.
    test::TempDir dir;
    std::vector<std::uint8_t> rows(kRowBytes * kRows, 0xAA);
    add_sheet(dir.path() / "in" / "09AB001", 1, rows, rows.size());
    const auto c = run_command({test::cli_path().string(), "convert", "2500", (dir.path() / "in").string(),
                                (dir.path() / "out").string(), "--layer", "23", "--quiet"});
    ASSERT_EQ(c.exit_code, 0) << c.err;
    const auto info = run_command({"tiffinfo", "-s", (dir.path() / "out" / "IMG09AB001.TIF").string()});
    ASSERT_EQ(info.exit_code, 0);
    EXPECT_NE(info.out.find("375 Strips:"), std::string::npos);
    const std::regex strip("\\d+: \\[\\s*\\d+,\\s*(\\d+)\\]");
    int strips = 0;
    for (auto it = std::sregex_iterator(info.out.begin(), info.out.end(), strip); it != std::sregex_iterator(); ++it) {
        // 8001 codes of 2 to 6 bits per row, at least 2,000 bytes.
        EXPECT_GT(std::stoi((*it)[1]), 16 * 2000);
        ++strips;
    }
    EXPECT_EQ(strips, 375);
}

}  // namespace
}  // namespace grivlet

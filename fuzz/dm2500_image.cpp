// Fuzz target of the 1:2,500 building images: the input's first line is the
// sheet's GYOUSEI.ARC header (zone, datum, box), the rest its TATEMONO.IMG
// (header and rows, usually far fewer than the 6000 rows of an image). The
// conversion may log a short image but must never crash; a TIFF it writes is
// decoded again by libtiff and must hold the input's rows, white beyond them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tiffio.h>

#include "convert/dm2500/building_image.h"
#include "convert/dm2500/dm2500_job.h"
#include "invariants.h"
#include "platform/host.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;

// Every strip of tif decoded and compared with the image rows (white beyond them).
void check_tiff(const fs::path& tif_path, std::string_view image) {
    using L = grivlet::BuildingImageLayout;
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(tif_path.c_str(), "r");
    grivlet::fuzz::require(tif != nullptr, "the TIFF opens");
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    grivlet::fuzz::require(width == L::kWidth && height == L::kHeight, "8000 x 6000");
    const std::string_view rows = image.size() > L::kHeaderBytes ? image.substr(L::kHeaderBytes) : std::string_view();
    std::vector<unsigned char> strip(L::kRowsPerStrip * L::kRowBytes);
    const std::size_t strip_bytes = strip.size();
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        const tmsize_t got = TIFFReadEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip_bytes));
        grivlet::fuzz::require(got == static_cast<tmsize_t>(strip_bytes), "every strip decodes whole");
        for (std::size_t i = 0; i < strip_bytes; ++i) {
            const std::size_t at = s * strip_bytes + i;
            const unsigned char want = at < rows.size() ? static_cast<unsigned char>(rows[at]) : 0;
            grivlet::fuzz::require(strip[i] == want, "the pixels are the input's");
        }
    }
    TIFFClose(tif);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    static const fuzz::WorkFolder work("dm2500-image");
    const fs::path in = work.in();
    const fs::path out = work.out();
    std::error_code ec;
    fs::remove_all(in, ec);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto eol = input.find('\n');
    const std::string_view header = input.substr(0, eol);
    const std::string_view image = eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1);
    fuzz::write_file(in / "09AB001" / "GYOUSEI" / "GYOUSEI.ARC", std::string(header) + "\n");
    fuzz::write_file(in / "09AB001" / "TATEMONO" / "TATEMONO.IMG", image);
    RecordingHost host;
    Dm2500Request r;
    r.sheet_names = {"09AB001"};
    r.layer_on[kDm2500ImageLayer - 1] = 1;
    r.input_folder = in;
    r.output_folder = out;
    r.zone = 9;
    fuzz::clear_folder(out);
    run_dm2500(r, host);
    fuzz::check_outputs(out);
    const fs::path tif = out / "IMG09AB001.TIF";
    if (fs::exists(tif, ec)) {
        check_tiff(tif, image);
        fuzz::require(fs::exists(out / "IMG09AB001.TIFw", ec), "a world file beside the TIFF");
    }
    return 0;
}

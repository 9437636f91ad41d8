/*
 * Wraps a raw one-bit raster in a GeoTIFF and writes the matching world file.
 * convert_building_image checks the zone, opens the input, and has the tags and GeoKeys set before
 * the strips, because libtiff needs the size and compression to code them. The directory is
 * written last. The world file is then prepared, and the two outputs are committed together or
 * both discarded. An image that ends early is not a failure: its missing rows become white and
 * only the result code tells.
 */
#include "convert/dm2500/building_image.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include <geotiff/geotiff.h>
#include <geotiff/xtiffio.h>
#include <tiffio.h>

#include "writers/output_file.h"

namespace grivlet {

namespace {

using L = BuildingImageLayout;

// Origins of the plane rectangular zones 1..19: latitude, central meridian.
constexpr double kZoneOrigin[19][2] = {
    {33, 129.5},          {33, 131},           {36, 132 + 10 / 60.0}, {33, 133.5},
    {36, 134 + 20 / 60.0}, {36, 136},          {36, 137 + 10 / 60.0}, {36, 138.5},
    {36, 139 + 50 / 60.0}, {40, 140 + 50 / 60.0}, {44, 140.25},       {44, 142.25},
    {44, 144.25},          {26, 142},           {26, 127.5},          {26, 124},
    {26, 131},             {20, 136},           {26, 154},
};

constexpr const char* kPcsCitation = "Varnook GeoTIFF Support\nProjection = Transverse Mercator";
constexpr const char* kGtCitation =
    "Varnook GeoTIFF Support\nProjection Name = Transverse Mercator\nUnits = meters\nGeoTIFF Units = meters";

// GeoKeys and their values (GeoTIFF 1.0).
enum : int {
    kGTModelType = 1024, kGTRasterType = 1025, kGTCitation = 1026, kGeographicType = 2048,
    kProjectedCSType = 3072, kPCSCitation = 3073, kProjection = 3074, kProjCoordTrans = 3075,
    kProjLinearUnits = 3076, kProjNatOriginLong = 3080, kProjNatOriginLat = 3081,
    kProjFalseEasting = 3082, kProjFalseNorthing = 3083, kProjScaleAtNatOrigin = 3092,
};
// The GeoTIFF code for "user-defined": the zone is described by its projection parameters instead
// of a registered system number.
constexpr int kUserDefined = 32767;
constexpr int kGcsTokyo = 4301;
constexpr int kGcsJgd2000 = 4612;

// The zone must be 1..19, which convert_building_image checks beforehand, since it indexes the
// table directly. Zone 9 takes row 8: latitude 36, meridian 139 + 50/60.
bool write_geokeys(TIFF* tif, const Dm2500Sheet& sheet) {
    GTIF* gt = GTIFNew(tif);
    if (!gt) return false;
    const double lat = kZoneOrigin[sheet.zone - 1][0];
    const double lon = kZoneOrigin[sheet.zone - 1][1];
    const auto key = [](int k) { return static_cast<geokey_t>(k); };
    GTIFKeySet(gt, key(kGTModelType), TYPE_SHORT, 1, 1);   // projected
    GTIFKeySet(gt, key(kGTRasterType), TYPE_SHORT, 1, 1);  // pixel is area
    // The count is 0 because libgeotiff measures ASCII values itself.
    GTIFKeySet(gt, key(kGTCitation), TYPE_ASCII, 0, kGtCitation);
    // Every datum code other than 2 is written as Tokyo.
    GTIFKeySet(gt, key(kGeographicType), TYPE_SHORT, 1, sheet.datum == 2 ? kGcsJgd2000 : kGcsTokyo);
    GTIFKeySet(gt, key(kProjectedCSType), TYPE_SHORT, 1, kUserDefined);
    GTIFKeySet(gt, key(kPCSCitation), TYPE_ASCII, 0, kPcsCitation);
    GTIFKeySet(gt, key(kProjection), TYPE_SHORT, 1, kUserDefined);
    GTIFKeySet(gt, key(kProjCoordTrans), TYPE_SHORT, 1, 1);     // transverse Mercator
    GTIFKeySet(gt, key(kProjLinearUnits), TYPE_SHORT, 1, 9001);  // metre
    GTIFKeySet(gt, key(kProjNatOriginLong), TYPE_DOUBLE, 1, lon);
    GTIFKeySet(gt, key(kProjNatOriginLat), TYPE_DOUBLE, 1, lat);
    // GTIFKeySet is variadic and reads a double here, so the literal must be 0.0; an int 0 would
    // be read wrongly.
    GTIFKeySet(gt, key(kProjFalseEasting), TYPE_DOUBLE, 1, 0.0);
    GTIFKeySet(gt, key(kProjFalseNorthing), TYPE_DOUBLE, 1, 0.0);
    GTIFKeySet(gt, key(kProjScaleAtNatOrigin), TYPE_DOUBLE, 1, 0.9999);
    // Up to here the keys exist only in memory. This call moves them into the TIFF's tags, so it
    // must come before the directory is written.
    const bool ok = GTIFWriteKeys(gt) != 0;
    GTIFFree(gt);
    return ok;
}

bool set_tags(TIFF* tif, const Dm2500Sheet& sheet) {
    const double scale[3] = {L::kPixel, L::kPixel, 0};
    // Raster (0, 0) is the upper-left corner of the upper-left pixel: the
    // sheet box's west and north edges.
    const double tie[6] = {0, 0, 0, sheet.box[0], sheet.box[3], 0};
    // The chain stops at the first tag that fails. No resolution unit is set, so TIFF's default,
    // the inch, applies: 0.25 m at 1:2,500 is 0.1 mm on paper, and 25.4 / 0.1 gives 254 pixels per
    // inch.
    return TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0) && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, L::kWidth) &&
           TIFFSetField(tif, TIFFTAG_IMAGELENGTH, L::kHeight) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1) &&
           TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
           TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE) &&
           TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
           TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, L::kRowsPerStrip) &&
           TIFFSetField(tif, TIFFTAG_XRESOLUTION, 254.0) && TIFFSetField(tif, TIFFTAG_YRESOLUTION, 254.0) &&
           TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale) && TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie) &&
           write_geokeys(tif, sheet);
}

// Reads up to n bytes; the count read (short only at the end of the file).
std::size_t read_up_to(std::FILE* fp, unsigned char* buf, std::size_t n) {
    std::size_t got = 0;
    // fread may deliver less than asked, so it is repeated until the buffer is full or nothing
    // more comes. A read error ends the loop just as the end of the file does.
    while (got < n) {
        const std::size_t r = std::fread(buf + got, 1, n - got, fp);
        if (r == 0) break;
        got += r;
    }
    return got;
}

// The strips of the image into tif. False when a strip could not be written;
// short set when the image ended early (the missing rows are white).
bool write_strips(TIFF* tif, std::FILE* image, Progress* progress, const std::string& item, bool& short_input) {
    std::vector<unsigned char> strip(static_cast<std::size_t>(L::kRowsPerStrip) * L::kRowBytes);
    unsigned char header[L::kHeaderBytes];
    // A file that ends inside the header has no rows at all, and the whole image comes out white.
    short_input = read_up_to(image, header, sizeof header) < sizeof header;
    // 6000 / 16 is exactly 375, so no strip is partial. Progress falls on strips 0, 40 and so on
    // to 360, ten steps.
    const int strips = L::kHeight / L::kRowsPerStrip;
    for (int i = 0; i < strips; ++i) {
        if (progress && i % 40 == 0) progress->advance(item, 1);
        // Once the input has run out it is not read again; the remaining strips are filled
        // entirely.
        std::size_t got = short_input ? 0 : read_up_to(image, strip.data(), strip.size());
        if (got < strip.size()) {
            short_input = true;
            // The buffer still holds the previous strip, whose rows would otherwise be repeated.
            // With 2500 bytes read, two rows and half of the third are kept and the rest is
            // zeroed, which is white under MINISWHITE.
            std::fill(strip.begin() + static_cast<std::ptrdiff_t>(got), strip.end(), 0);
        }
        if (TIFFWriteEncodedStrip(tif, static_cast<uint32_t>(i), strip.data(),
                                  static_cast<tmsize_t>(strip.size())) < 0)
            return false;
    }
    return true;
}

}  // namespace

std::string world_file_text(const double box[4]) {
    // A world file names the centre of the upper-left pixel, whereas the GeoTIFF tie point names
    // its corner, hence the half pixel. A box with west 1000 and north 2000 gives 1000.1250 and
    // 1999.8750. The row step is negative because rows run southwards.
    const double values[6] = {L::kPixel, 0, 0, -L::kPixel, box[0] + L::kPixel / 2, box[3] - L::kPixel / 2};
    std::string text;
    char line[64];
    for (double v : values) {
        std::snprintf(line, sizeof line, "%16.4lf\r\n", v);
        text += line;
    }
    return text;
}

ImageResult convert_building_image(const Dm2500Sheet& sheet, const std::filesystem::path& image,
                                   const std::filesystem::path& tiff, Progress* progress,
                                   const std::string& progress_item) {
    if (sheet.zone < 1 || sheet.zone > 19) return ImageResult::kNoZone;
    std::FILE* in = std::fopen(image.c_str(), "rb");
    if (!in) return ImageResult::kCannotOpen;

    OutputFile out;
    bool ok = out.create(tiff);
    bool short_input = false;
    if (ok) {
        // libtiff closes the descriptor it is given: a duplicate, so that the
        // temporary file is still ours to rename or remove.
        const int fd = ::dup(out.fd());
        TIFF* tif = fd >= 0 ? XTIFFFdOpen(fd, tiff.c_str(), "w") : nullptr;
        if (!tif) {
            // When the open fails libtiff has not taken over the duplicate, so it is closed here.
            if (fd >= 0) ::close(fd);
            ok = false;
        } else {
            // The directory is written explicitly because XTIFFClose returns nothing, and a
            // failure there would go unnoticed.
            ok = set_tags(tif, sheet) && write_strips(tif, in, progress, progress_item, short_input) &&
                 TIFFWriteDirectory(tif) != 0;
            // Closed before the commit below, so that the file is complete when it gets its final
            // name.
            XTIFFClose(tif);
        }
    }
    std::fclose(in);
    OutputFile world;
    // The "w" is appended to the full name: a.tif gets a.tifw.
    const std::filesystem::path world_path = tiff.string() + "w";
    ok = ok && write_pending(world, world_path, world_file_text(sheet.box));
    OutputFile* files[] = {&out, &world};
    // Committing waits until both files are written, so a failed world file also holds back the
    // TIFF.
    ok = ok && commit_all(files, 2);
    if (!ok) {
        out.discard();
        world.discard();
        return ImageResult::kWriteFailed;
    }
    return short_input ? ImageResult::kShortInput : ImageResult::kWritten;
}

}  // namespace grivlet

/*
 * Collects the sets of a run as layers of one GeoPackage, which is built under a staged name and
 * moved into place when the run finishes. The first layer created opens the dataset; from then on
 * the layers share it, its open transaction and its failure flag through one static object. For a
 * record the caller sets a geometry, then calls write, and closes the layer after its last record.
 * A layer that stays empty or is dropped unclosed is deleted again. One failed layer fails the
 * run, and the staged file is then discarded.
 */
#include "writers/geopackage.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "writers/gdal_support.h"
#include "writers/number_text.h"
#include "writers/output_options.h"
#include "writers/projection.h"
#include "writers/staged_output.h"

namespace grivlet {
namespace {

// Features written between two commits: few, large transactions keep SQLite fast.
constexpr long long kFeaturesPerTransaction = 200000;

// The run's GeoPackage.
struct Run {
    std::filesystem::path folder;
    StagedOutput stage;
    GDALDatasetH ds = nullptr;
    // Sticky until reset(): once set, no new transaction starts, open() refuses further layers and
    // finish discards the file.
    bool failed = false;
    bool in_transaction = false;
    long long uncommitted = 0;
    int live_layers = 0;  // layers with features closed so far

    bool open(const std::filesystem::path& fallback_folder);
    void begin() {
        // Does nothing after a failure, so callers can pair commit() and begin() around layer
        // changes without checking the state themselves.
        if (ds && !in_transaction && !failed)
            in_transaction = gdal().GDALDatasetStartTransaction(ds, FALSE) == OGRERR_NONE;
    }
    void commit() {
        if (!ds || !in_transaction) return;
        // Cleared before the call, so that a failed commit is not tried again when the run
        // finishes.
        in_transaction = false;
        if (gdal().GDALDatasetCommitTransaction(ds) != OGRERR_NONE) failed = true;
    }
    void counted_feature() {
        // Other commits leave the counter alone, so a transaction holds at most the limit: the
        // 200000th feature since the last reset sets it to 0, commits and opens the next
        // transaction.
        if (++uncommitted < kFeaturesPerTransaction) return;
        uncommitted = 0;
        commit();
        begin();
    }
    bool execute(const std::string& sql) {
        // A statement without rows gives a null result even when it succeeds, so success is read
        // from GDAL's last error, which has to be cleared first or an older failure would count
        // against this statement.
        gdal().CPLErrorReset();
        if (OGRLayerH result = gdal().GDALDatasetExecuteSQL(ds, sql.c_str(), nullptr, nullptr))
            gdal().GDALDatasetReleaseResultSet(ds, result);
        return gdal().CPLGetLastErrorType() != CE_Failure && gdal().CPLGetLastErrorType() != CE_Fatal;
    }
    // Forgets the state without releasing anything: the dataset must be closed and the stage
    // committed or discarded beforehand.
    void reset() {
        ds = nullptr;
        failed = false;
        in_transaction = false;
        uncommitted = 0;
        live_layers = 0;
        folder.clear();
    }
};

// The one instance behind all layers and the run functions. It has no lock, so calls must not
// overlap between threads.
Run& run() {
    static Run r;
    return r;
}

std::filesystem::path geopackage_file_name() {
    const std::string& name = output_options().geopackage_name;
    return name.empty() ? std::filesystem::path("grivlet.gpkg") : std::filesystem::path(name);
}

// Opens the dataset on the first call and reports its state on later ones. The fallback folder,
// that of the first layer, serves when no run folder was set. A failed opening is remembered, so
// later layers fail at once instead of trying again.
bool Run::open(const std::filesystem::path& fallback_folder) {
    if (ds) return !failed;
    if (failed) return false;
    const std::filesystem::path dir = folder.empty() ? fallback_folder : folder;
    folder = dir;
    GDALDriverH driver = gdal_api() ? gdal().GDALGetDriverByName("GPKG") : nullptr;
    if (!driver || !stage.create(dir / geopackage_file_name())) {
        failed = true;
        return false;
    }
    // GDAL writes to the staged path; the final name is not touched before the run finishes. The
    // zeros and GDT_Unknown ask for a dataset without raster.
    ds = gdal().GDALCreate(driver, stage.path().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds) {
        failed = true;
        stage.discard();
        return false;
    }
    begin();
    return true;
}

// SQL text literal and identifier: the name of a layer is the user's, so it
// is quoted, never pasted.
std::string sql_text(std::string_view s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}
// Doubles the quotes inside the name, so a layer named a"b becomes "a""b" and stays one
// identifier.
std::string sql_name(std::string_view s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The 4 bytes of v as an SQL blob literal, little- or big-endian.
std::string blob_int(int v, bool little) {
    // The unsigned value makes the shifts well defined for negative input: -1 gives FFFFFFFF in
    // both orders. 4326 (hex 10E6) gives E6100000 little-endian and 000010E6 big-endian.
    const auto u = static_cast<unsigned>(v);
    char hex[16];
    if (little)
        std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", u & 0xff, (u >> 8) & 0xff, (u >> 16) & 0xff, u >> 24);
    else
        std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", u >> 24, (u >> 16) & 0xff, (u >> 8) & 0xff, u & 0xff);
    return "X'" + std::string(hex) + "'";
}

// Indexes shift when a layer is deleted, so the position is looked up by name right before it is
// used; -1 means no such layer.
int layer_index(GDALDatasetH ds, const std::string& name) {
    const int n = gdal().GDALDatasetGetLayerCount(ds);
    for (int i = 0; i < n; ++i)
        if (name == gdal().OGR_L_GetName(gdal().GDALDatasetGetLayer(ds, i))) return i;
    return -1;
}

// A polygon record can hold several outer rings, hence the multipolygon. Any other shape type
// makes a plain table without a geometry column.
OGRwkbGeometryType layer_type(int shape_type) {
    switch (shape_type) {
    case kShapePoint: return wkbPoint;
    case kShapePolyline: return wkbLineString;
    case kShapePolygon: return wkbMultiPolygon;
    default: return wkbNone;
    }
}

OGRGeometryH linear_ring(const ShapePoint* p, int n) {
    OGRGeometryH ring = gdal().OGR_G_CreateGeometry(wkbLinearRing);
    // GDAL steps through the points in place: x and y are read from two start addresses, one whole
    // ShapePoint apart. With no points the array is not touched and the ring stays empty.
    if (n > 0) gdal().OGR_G_SetPoints(ring, n, &p[0].x, sizeof(ShapePoint), &p[0].y, sizeof(ShapePoint), nullptr, 0);
    return ring;
}

}  // namespace

// Drops whatever an unfinished earlier run left before the folder is set; the other way round the
// reset would clear the new folder.
void begin_run_geopackage(const std::filesystem::path& output_folder) {
    discard_run_geopackage();
    run().folder = output_folder;
}

GeoPackageOutcome finish_run_geopackage() {
    Run& r = run();
    GeoPackageOutcome out;
    out.file_name = geopackage_file_name().string();
    // No dataset means either that no layer was asked for, which is fine, or that opening failed.
    if (!r.ds) {
        out.ok = !r.failed;
        r.stage.discard();
        r.reset();
        return out;
    }
    r.commit();
    // Closing writes out what is still pending, and a failure there shows up as GDAL's last error.
    // The error state is cleared first so that only this close is judged.
    gdal().CPLErrorReset();
    gdal().GDALClose(r.ds);
    r.ds = nullptr;
    const bool closed = gdal().CPLGetLastErrorType() != CE_Failure && gdal().CPLGetLastErrorType() != CE_Fatal;
    if (r.failed || !closed) {
        out.ok = false;
        r.stage.discard();
    } else if (r.live_layers == 0) {
        // Nothing converted: as with an empty shapefile set, the file of an
        // earlier run under the name goes.
        std::error_code ec;
        std::filesystem::remove(r.stage.final_path(), ec);
        r.stage.discard();
    } else {
        // The rename comes after GDALClose, when SQLite has finished with the file.
        out.ok = r.stage.commit();
        out.written = out.ok;
    }
    r.reset();
    return out;
}

void discard_run_geopackage() {
    Run& r = run();
    if (r.ds) gdal().GDALClose(r.ds);
    r.stage.discard();
    r.reset();
}

// ------------------------------------------------------------------ GeoPackageLayer

struct GeoPackageLayer::State {
    std::string name;
    OGRLayerH layer = nullptr;
    OGRFeatureH feature = nullptr;
    OGRGeometryH geometry = nullptr;  // of the next feature, owned until written
    int shape_type = 0;
    int epsg = 0;  // the CRS the layer was made with
    long long count = 0;
    bool failed = false;
    bool closed = false;
    std::vector<int> parents;  // per ring of a polygon, see ShapeWriter::ring_parents
    std::string text;          // a value in UTF-8

    ~State() {
        // Both are null once handed over or freed, so a layer that was closed normally frees
        // nothing twice.
        if (geometry) gdal().OGR_G_DestroyGeometry(geometry);
        if (feature) gdal().OGR_F_Destroy(feature);
    }
    // Removes the layer (no feature, or never closed).
    void remove() {
        Run& r = run();
        layer = nullptr;
        if (!r.ds) return;
        // The deletion runs outside the transaction, and a new one is opened afterwards for the
        // layers that follow.
        r.commit();
        const int i = layer_index(r.ds, name);
        if (i >= 0 && gdal().GDALDatasetDeleteLayer(r.ds, i) != OGRERR_NONE) r.failed = true;
        r.begin();
    }
    bool set_crs(int zone);
};

GeoPackageLayer::GeoPackageLayer(std::unique_ptr<State> state) : s_(std::move(state)) {}

// A layer dropped without close(), for instance after an aborted set, leaves no partial table
// behind.
GeoPackageLayer::~GeoPackageLayer() {
    if (!s_->closed) s_->remove();
}

std::unique_ptr<GeoPackageLayer> GeoPackageLayer::create(const std::filesystem::path& base_path, int shape_type,
                                                         const ShapeField* fields, int field_count) {
    Run& r = run();
    if (!r.open(base_path.parent_path())) return nullptr;
    auto s = std::make_unique<State>();
    s->name = base_path.filename().string();
    s->shape_type = shape_type;
    // Deleting and creating layers happens between transactions; begin() below opens the next one
    // for the features.
    r.commit();
    // A set of the same name made earlier in the run is replaced, as the
    // shapefile set would be.
    if (const int i = layer_index(r.ds, s->name); i >= 0) gdal().GDALDatasetDeleteLayer(r.ds, i);

    const OGRwkbGeometryType type = layer_type(shape_type);
    OGRSpatialReferenceH srs = nullptr;
    // The zone from the options is a first choice. close() gets the actual zone and rewrites the
    // layer's CRS if its code differs.
    s->epsg = type == wkbNone ? 0 : epsg_code(output_options().crs_zone);
    if (s->epsg > 0) {
        srs = gdal().OSRNewSpatialReference(nullptr);
        if (gdal().OSRImportFromEPSG(srs, s->epsg) != OGRERR_NONE) {
            gdal().OSRDestroySpatialReference(srs);
            srs = nullptr;
            s->epsg = 0;
        }
        // Keeps x first and y second, whatever axis order the EPSG definition states.
        if (srs) gdal().OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
    }
    const char* options[] = {"FID=fid", "GEOMETRY_NAME=geom", nullptr};
    s->layer = gdal().GDALDatasetCreateLayer(r.ds, s->name.c_str(), srs, type, const_cast<char**>(options));
    if (srs) gdal().OSRDestroySpatialReference(srs);
    bool ok = s->layer != nullptr;
    for (int i = 0; ok && i < field_count; ++i) {
        const ShapeField& f = fields[i];
        // Nine digits reach 999999999 and fit 32 bits, while ten digits can pass 2147483647, so
        // wider whole numbers get a 64-bit column. Fields are created in array order, and write()
        // addresses them by the same index.
        const OGRFieldType t = f.type != 'N' ? OFTString : f.decimals > 0 ? OFTReal : f.width > 9 ? OFTInteger64 : OFTInteger;
        OGRFieldDefnH d = gdal().OGR_Fld_Create(cp932_to_utf8(f.name).c_str(), t);
        gdal().OGR_Fld_SetWidth(d, f.width);
        if (t == OFTReal) gdal().OGR_Fld_SetPrecision(d, f.decimals);
        ok = gdal().OGR_L_CreateField(s->layer, d, TRUE) == OGRERR_NONE;
        gdal().OGR_Fld_Destroy(d);
    }
    r.begin();
    if (!ok) {
        r.failed = true;
        s->closed = true;
        if (s->layer) s->remove();
        return nullptr;
    }
    // One feature is reused for all records of the layer; write() sets each field again, so no
    // value carries over.
    s->feature = gdal().OGR_F_Create(gdal().OGR_L_GetLayerDefn(s->layer));
    return std::unique_ptr<GeoPackageLayer>(new GeoPackageLayer(std::move(s)));
}

void GeoPackageLayer::set_point(double x, double y) {
    // Replaces a geometry that was set but not written, which this layer still owns.
    if (s_->geometry) gdal().OGR_G_DestroyGeometry(s_->geometry);
    s_->geometry = gdal().OGR_G_CreateGeometry(wkbPoint);
    gdal().OGR_G_SetPoint_2D(s_->geometry, 0, x, y);
}

void GeoPackageLayer::set_line(const ShapeHeader& header, const ShapePoint* points) {
    if (s_->geometry) gdal().OGR_G_DestroyGeometry(s_->geometry);
    s_->geometry = gdal().OGR_G_CreateGeometry(wkbLineString);
    const int n = points ? header.point_count : 0;
    if (n > 0)
        gdal().OGR_G_SetPoints(s_->geometry, n, &points[0].x, sizeof(ShapePoint), &points[0].y, sizeof(ShapePoint),
                        nullptr, 0);
}

void GeoPackageLayer::set_polygon(const ShapeHeader& header, int part_count, const int* part_starts,
                                  const ShapePoint* points) {
    if (s_->geometry) gdal().OGR_G_DestroyGeometry(s_->geometry);
    OGRGeometryH multi = gdal().OGR_G_CreateGeometry(wkbMultiPolygon);
    s_->geometry = multi;
    const int k = points && part_starts ? part_count : 0;
    // Without usable parts the record keeps an empty multipolygon.
    if (k <= 0 || header.point_count <= 0) return;
    // One entry per ring: -1 marks an outer ring, another value is the index of the ring that
    // contains this hole. Parents {-1, 0, -1} give two polygons, the first with ring 1 as its
    // hole.
    s_->parents.assign(static_cast<std::size_t>(k), -1);
    ShapeWriter::ring_parents(header, k, part_starts, points, s_->parents.data());
    const auto ring_of = [&](int i) {
        const int start = part_starts[i];
        // The last part runs to the end of the points: with starts 0 and 5 and 10 points, the
        // rings are 0 to 4 and 5 to 9.
        const int end = i + 1 < k ? part_starts[i + 1] : header.point_count;
        return linear_ring(points + start, end - start);
    };
    // Every outer ring makes a polygon with the holes inside it, in the order
    // of the parts.
    for (int i = 0; i < k; ++i) {
        if (s_->parents[static_cast<std::size_t>(i)] != -1) continue;
        OGRGeometryH polygon = gdal().OGR_G_CreateGeometry(wkbPolygon);
        // OGR takes the first ring added as the exterior, so the outer ring goes in before its
        // holes. The Directly calls pass ownership on, up to the multipolygon held in the state.
        gdal().OGR_G_AddGeometryDirectly(polygon, ring_of(i));
        for (int j = 0; j < k; ++j)
            if (s_->parents[static_cast<std::size_t>(j)] == i) gdal().OGR_G_AddGeometryDirectly(polygon, ring_of(j));
        gdal().OGR_G_AddGeometryDirectly(multi, polygon);
    }
}

// Expects the fields in the order given to create(). Returns the number of numeric values that did
// not fit and adds them to the per-field counts; those columns become null, but the record is
// still written.
int GeoPackageLayer::write(const ShapeField* fields, int field_count, int* overflows) {
    State& s = *s_;
    if (!s.layer || !s.feature) return 0;
    int overflow = 0;
    char buf[kNumberTextCapacity];
    for (int i = 0; i < field_count; ++i) {
        const ShapeField& f = fields[i];
        if (f.type == 'N') {
            const char* text = buf;
            std::size_t len = 0;
            // A six-character text in a field of width 5, for example, is stored as null rather
            // than cut to a different number.
            if (!number_field_text(f.value, f.decimals, buf, text, len) || len > static_cast<std::size_t>(f.width)) {
                gdal().OGR_F_SetFieldNull(s.feature, i);
                ++overflow;
                ++overflows[i];
            } else if (f.decimals > 0) {
                // The value is parsed back from the field's text, so the column holds the number
                // with the declared decimals, not the unformatted input.
                gdal().OGR_F_SetFieldDouble(s.feature, i, text_to_double(std::string_view(text, len)));
            } else {
                gdal().OGR_F_SetFieldInteger64(s.feature, i, text_to_integer(std::string_view(text, len)));
            }
        } else {
            // As the table holds it and a reader sees it: up to a NUL, cut to
            // whole characters of the field's width, without the blanks that
            // pad it (none left: null, as a blank field reads); then UTF-8.
            std::string_view v(f.value);
            if (const auto nul = v.find('\0'); nul != std::string_view::npos) v = v.substr(0, nul);
            s.text = v.size() > static_cast<std::size_t>(f.width) ? cut_to_width(v, f.width) : std::string(v);
            while (!s.text.empty() && s.text.back() == ' ') s.text.pop_back();
            if (s.text.empty()) {
                gdal().OGR_F_SetFieldNull(s.feature, i);
            } else {
                // Converted after the cut because the width counts CP932 bytes, and a two-byte
                // character there usually takes three in UTF-8.
                s.text = cp932_to_utf8(s.text);
                gdal().OGR_F_SetFieldString(s.feature, i, s.text.c_str());
            }
        }
    }
    if (s.shape_type != 0) {
        gdal().OGR_F_SetGeometryDirectly(s.feature, s.geometry);  // the feature owns it now
        // Cleared so that the next setter and the destructor leave it alone. A record written
        // without a new setter call gets no geometry.
        s.geometry = nullptr;
    }
    // CreateFeature stores the new id in the feature. Without this reset the next record would ask
    // for the same id again.
    gdal().OGR_F_SetFID(s.feature, OGRNullFID);
    if (gdal().OGR_L_CreateFeature(s.layer, s.feature) != OGRERR_NONE) {
        s.failed = true;
        run().failed = true;
    }
    ++s.count;
    run().counted_feature();
    return overflow;
}

// Moves a finished layer to the CRS of the given zone by SQL on the GeoPackage's own tables. The
// steps stop at the first failure, and close() then fails the whole run.
bool GeoPackageLayer::State::set_crs(int zone) {
    const int code = shape_type == 0 ? 0 : epsg_code(zone);
    if (code == epsg) return true;
    // The layer was made with another CRS than the one it is closed with: its
    // entries and the identifier in every geometry's header are changed.
    Run& r = run();
    const int srs_id = code > 0 ? code : -1;  // -1: undefined Cartesian
    bool ok = true;
    if (code > 0) {
        const std::string wkt = epsg_wkt(code);
        // The CRS row is inserted only when its srs_id is absent, since another layer may have
        // added it already, and before the tables that refer to it are updated.
        ok = !wkt.empty() &&
             r.execute("INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, organization_coordsys_id, "
                       "definition) SELECT " + sql_text("EPSG:" + std::to_string(code)) + ", " +
                       std::to_string(code) + ", 'EPSG', " + std::to_string(code) + ", " + sql_text(wkt) +
                       " WHERE NOT EXISTS (SELECT 1 FROM gpkg_spatial_ref_sys WHERE srs_id = " +
                       std::to_string(code) + ")");
    }
    const std::string id = std::to_string(srs_id);
    const std::string where = " WHERE lower(table_name) = lower(" + sql_text(name) + ")";
    ok = ok && r.execute("UPDATE gpkg_contents SET srs_id = " + id + where);
    ok = ok && r.execute("UPDATE gpkg_geometry_columns SET srs_id = " + id + where);
    // Header: magic, version, flags (bit 0: little-endian), srs_id.
    ok = ok && r.execute("UPDATE " + sql_name(name) +
                         " SET geom = CAST(substr(geom, 1, 4) || (CASE WHEN substr(hex(substr(geom, 4, 1)), 2, 1) "
                         "IN ('1','3','5','7','9','B','D','F') THEN " + blob_int(srs_id, true) + " ELSE " +
                         blob_int(srs_id, false) + " END) || substr(geom, 9) AS BLOB) WHERE geom IS NOT NULL");
    // In the geometry update, substr counts from 1: bytes 1 to 4 are kept, 5 to 8 replaced, and
    // the rest follows from 9. An odd second hex digit of byte 4 means bit 0 is set, so flags 03
    // select the little-endian literal.
    return ok;
}

bool GeoPackageLayer::close(int zone) {
    State& s = *s_;
    if (s.closed) return !s.failed;
    // Set before the checks, so that the destructor does not remove the layer and a second close
    // just repeats the result.
    s.closed = true;
    Run& r = run();
    if (s.failed || !s.layer || !r.ds) {
        r.failed = true;
        return false;
    }
    if (s.count == 0) {
        s.remove();
        return !r.failed;
    }
    gdal().OGR_F_Destroy(s.feature);
    // With the feature gone, a later write() returns 0 without touching the layer.
    s.feature = nullptr;
    if (!s.set_crs(zone)) {
        s.failed = true;
        r.failed = true;
        return false;
    }
    // Counted after the CRS is settled; a run that ends with this at 0 leaves no file.
    ++r.live_layers;
    return true;
}

}  // namespace grivlet

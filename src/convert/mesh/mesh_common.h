// Pieces the mesh drivers share: option lookup, log messages, formatting.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "job/error_log.h"
#include "job/work_job.h"

namespace grivlet::mesh {

// The chosen index of option group i (0 when the request has none).
int option(const ConvertRequest& request, std::size_t i);

// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// path + " がオープン出来ません。\n"
void log_cannot_open(LogSink& log, const std::filesystem::path& p);
// path + " のレコード数が足りません。\n"
void log_too_few_records(LogSink& log, const std::filesystem::path& p);
// path + " の %d 番目のレコードが途中で切れています。\n": a record that ends
// before its last value (a value cut short is not read, nor what would follow).
void log_short_record(LogSink& log, const std::filesystem::path& p, long long record);
// "シェープファイルが作成できません。\n"
void log_cannot_create_shape(LogSink& log);

// What the host is told of a file that a scan cannot open (Host::skipped).
inline constexpr const char* kCannotBeRead = "cannot be read";

// The output base path: output folder + the output name (layer 1, path text).
std::filesystem::path output_base(const ConvertRequest& request);
// The output name of the request (layer 1) as program text, for the log.
std::string output_name(const ConvertRequest& request);

// Writes P stored values in 50 progress steps: every P / 50 values (counted
// from the first) advance(name, 4 * B / 50); afterwards the remainder so that
// the sheet accounts for 4 * B steps. A sheet of fewer than 50 values has no
// intermediate step (P / 50 is 0) and advances 4 * B at the end.
template <class WriteOne>
void write_in_steps(Progress& progress, const std::string& name, std::uint64_t bytes,
                    std::size_t count, WriteOne&& write_one) {
    const std::size_t step = count / 50;
    const auto share = static_cast<std::int64_t>(4 * bytes / 50);
    std::size_t until_step = 0;  // counts down to the next 1/50 (no division per value)
    for (std::size_t i = 0; i < count; ++i) {
        if (step > 0 && until_step-- == 0) {
            progress.advance(name, share);
            until_step = step - 1;
        }
        write_one(i);
    }
    const auto whole = static_cast<std::int64_t>(4 * bytes);
    progress.advance(name, step > 0 ? whole - 50 * share : whole);
}

// Value texts of elevations in tenths of a metre, the same bytes printf
// gives: "%lf" of v / 10.0 and "%6.1f" of v / 10 in single precision. Return
// the length written to out (at most 40 bytes).
int format_tenths_lf(int v, char* out);
int format_tenths_6_1(int v, char* out);
// "%d".
int format_int(int v, char* out);

// A data line that holds nothing but a line end.
bool is_blank_line(std::string_view line);

}  // namespace grivlet::mesh

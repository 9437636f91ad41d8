// Output files written beside their final name under a private temporary name
// and renamed into place when complete; the output folder locked for a run.
//
// An OutputFile is created exclusively (O_EXCL, no link followed) as
// ".<final name>.XXXXXX" in the folder of its final name. commit() renames it
// over the final name: a file or a planted link there is replaced, never
// written through. A file that is not committed is removed (discard(), the
// destructor, or on SIGINT/SIGTERM once install_output_cleanup() has run).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace grivlet {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file for final_path (any earlier one is discarded).
    bool create(const std::filesystem::path& final_path);
    int fd() const { return fd_; }
    bool pending() const { return !temp_.empty(); }
    // Where the file is while pending (empty otherwise).
    const std::filesystem::path& temp_path() const { return temp_; }
    const std::filesystem::path& final_path() const { return final_; }

    // Writes all n bytes at the current position / at offset; false on failure.
    bool write_all(const void* data, std::size_t n);
    bool write_all_at(std::uint64_t offset, const void* data, std::size_t n);
    // Closes the descriptor; the file stays under its temporary name.
    bool close_fd();
    // Closes and renames the file into place; false (file removed) on failure.
    bool commit();
    // Closes and removes the temporary file.
    void discard();

private:
    int fd_ = -1;
    std::filesystem::path final_;
    std::filesystem::path temp_;
    int slot_ = -1;  // in the registry of live temporaries
};

// Commits every pending file of a set; when one cannot be renamed, the files
// already renamed are removed again and the rest discarded. False then.
bool commit_all(OutputFile* const* files, std::size_t n);

// Writes a small whole file (a projection or code page file) as a pending
// OutputFile: created, written, closed, not yet committed.
bool write_pending(OutputFile& file, const std::filesystem::path& final_path, std::string_view bytes);

// The exclusive lock of an output folder for one run (flock on the folder).
class OutputFolderLock {
public:
    OutputFolderLock() = default;
    ~OutputFolderLock() { release(); }
    OutputFolderLock(const OutputFolderLock&) = delete;
    OutputFolderLock& operator=(const OutputFolderLock&) = delete;

    // False when the folder cannot be opened or another run holds it.
    bool acquire(const std::filesystem::path& folder);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Registers a temporary that something else creates (a file a library
// writes by name) for removal on SIGINT/SIGTERM; returns its slot (-1: not
// watched). unwatch_temporary(slot) when it is renamed or removed.
// in_own_folder: the file is alone in a private folder (StagedOutput), which
// goes too, with the file's SQLite companions (-journal, -wal, -shm).
int watch_temporary(const std::filesystem::path& path, bool in_own_folder = false);
void unwatch_temporary(int slot);

// SIGINT and SIGTERM remove every temporary output file, whichever threads
// make them, then end the program as the signal would.
void install_output_cleanup();

}  // namespace grivlet

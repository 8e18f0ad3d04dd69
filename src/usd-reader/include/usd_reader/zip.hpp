#pragma once

// The bounded reader of USDZ packages: a zip archive whose entries are all
// stored uncompressed. It reads the end-of-central-directory record, the
// central directory and each entry's local header, checking every offset
// against the archive's size; zip64 and compressed entries are refused.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace usd_reader {

struct ZipEntry {
    std::string name;
    std::size_t offset = 0;  // of the entry's bytes in the archive
    std::size_t size = 0;
};

/// The entries of a package in central-directory order, never empty; the
/// one stored first in the archive is the package's root layer. `name`
/// labels errors.
std::vector<ZipEntry> read_zip_entries(std::string_view archive, std::string_view name);

}  // namespace usd_reader

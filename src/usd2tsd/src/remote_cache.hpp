#pragma once

// The private cache's entries: each is trusted only while it is a regular
// file of this user whose size and SHA-256 match the record written beside
// it after its rename.

#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace usd2tsd::remote {

/// A running SHA-256.
class Sha256 {
public:
    Sha256();
    void update(const void* data, std::size_t size);
    /// Lowercase hexadecimal.
    std::string hex();

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

std::filesystem::path record_path(const std::filesystem::path& entry);
bool verified_entry(const std::filesystem::path& entry);
/// Writes the record atomically: a private temporary file renamed into place.
void write_record(const std::filesystem::path& entry, const std::string& digest, std::uint64_t size);
/// Removes the entry and its record; a missing one is fine.
void remove_entry(const std::filesystem::path& entry);

}  // namespace usd2tsd::remote

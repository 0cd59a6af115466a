#pragma once
// EXIF, IPTC and XMP handling over Exiv2. Errors of the metadata library are caught here
// and never fail a compression by themselves.

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace pixelmill_windows {

// The three metadata containers read from a source picture.
struct MetadataSet {
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;

  [[nodiscard]] bool empty() const { return exif.empty() && iptc.empty() && xmp.empty(); }
};

bool ReadMetadataFromFile(const std::string& path, MetadataSet& metadata, std::string& message);
bool ReadMetadataFromMemory(const std::vector<uint8_t>& bytes, MetadataSet& metadata,
                            std::string& message);
bool WriteMetadataToFile(const std::string& path, const MetadataSet& metadata,
                         std::string& message);
// 1 when the tag is missing, not a number, out of range or unreadable.
int ReadExifOrientation(const Exiv2::ExifData& exif);
void ResetExifOrientation(Exiv2::ExifData& exif);
// A new, exclusively created empty file in the temporary folder; empty when none could be made.
std::string MakeTempPath(const std::string& extension);

}  // namespace pixelmill_windows

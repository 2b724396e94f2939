#pragma once
// What the two dust and scratch stages share for their diagnosis: the
// DNSDebug folder in the private temporary folder, their text logs and
// the whole-image dumps.

#include <cstdarg>
#include <cstdint>
#include <string>

namespace orv::enhance {

// The DNSDebug folder in the private temporary folder, made 0700; empty
// when it cannot be had or what stands there is a link or not our own.
std::string DustDebugFolder();

// Appends to the log at `path`, opened without following a link in its
// place and created 0600; nothing when it cannot be opened.
void AppendDustLog(const std::string& path, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

// The first "<folder>/<prefix>NNN.tif" (NNN from 000 to 499) at which
// nothing stands; once all 500 are taken, number 000 with its old file
// deleted.
std::string NextDustDumpPath(const std::string& folder, const char* prefix);

// A whole image of 16-bit samples as an uncompressed little-endian TIFF,
// created exclusively (never over a file or a link that appeared at the
// path) and 0600: 0, or 2 when it could not be written.
std::int16_t WriteDustDump(const std::string& path, const std::uint8_t* rows,
                           std::int64_t bytesPerRow, std::int32_t width, std::int32_t height,
                           std::int32_t samples, std::int32_t dpi);

}  // namespace orv::enhance

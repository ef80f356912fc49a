// The integrity stamp of the quentor executable.
//
// The build writes, after linking, a checksum of the program file into a
// 32-byte record that the program carries in its initialised data. The record
// begins with a 16-byte marker found exactly once in the file; the checksum
// covers every byte of the file with the record's checksum and length fields
// taken as zero, so stamping does not change what it covers. At start-up the
// monitor reads its own file again and refuses to run when the sum differs: a
// damaged or altered program must not show readings.
//
// This guards against corruption and careless modification, not against an
// attacker, who can stamp an altered file the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IntegrityStamp {
  unsigned char marker[16];
  std::uint32_t format;  // 1
  std::uint32_t crc;     // CRC-32 (IEEE 802.3) of the file, fields zeroed
  std::uint64_t length;  // file length in bytes; 0 while unstamped
};
static_assert(sizeof(IntegrityStamp) == 32);

// The marker of this program's own record, read from the record in memory
// (so that the marker's bytes occur in the file only inside the record).
void CopyOwnMarker(unsigned char marker[16]);

// CRC-32 over a buffer, continuing from crc (start with 0).
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// Writes the stamp into the file at path (the post-build step). False, with
// why, when the file cannot be read or written or holds the marker not
// exactly once.
bool StampFile(const std::string& path, const unsigned char marker[16], std::string& why);

// Recomputes the checksum of the file at path and compares it with the stamp
// in it. False, with why, when it differs, the file is unstamped or holds the
// marker not exactly once, or it cannot be read.
bool VerifyFile(const std::string& path, const unsigned char marker[16], std::string& why);

// VerifyFile of the running program (/proc/self/exe) with its own marker.
bool VerifyRunningProgram(std::string& why);

// Data kit: resource archives and packed files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"

namespace datakit {

struct ArchiveMember {
  std::string name;           // at most 31 characters
  std::vector<uint8_t> data;  // the member's bytes as loaded
  bool implode = false;       // stored imploded (binary mode, dictionary by size)
};

// The bytes of an archive: header, directory in the members' order, then their data. The
// flags of each entry carry the content type sniffed from its data. Throws when a name is too
// long or an imploded member does not shrink.
std::vector<uint8_t> ArchiveBytes(const std::vector<ArchiveMember>& members);
void WriteArchive(const fs::path& path, const std::vector<ArchiveMember>& members);

// True when this build can implode (the codec is present).
bool CodecAvailable();
std::vector<uint8_t> Implode(const std::vector<uint8_t>& data, bool binary);  // throws when it does not shrink

// A packed file: the imploded image of a file (ASCII mode, as missions are packed). The
// size of the original travels beside it; the data kit's packed files (".pkd") hold the
// image alone.
std::vector<uint8_t> PackedImage(const std::vector<uint8_t>& data);

// Writers of other formats add members to the sample world's archives here (paths relative
// to the installation root, e.g. "base.sqi" or "DATA/demo.tzk"); the archives are written
// after every other writer has run.
void AddWorldArchiveMember(const std::string& archive, ArchiveMember member);

std::vector<uint8_t> Bytes(const std::string& text);

}  // namespace datakit

/*
 * Checks a module library's file before it is mapped. IsWholeLibraryFile opens the file, confirms
 * it is a regular file and hands its size to Check. Check reads the ELF header and program headers
 * with pread and tests that every header table and loaded segment fits inside the file. Each
 * failure sets why and returns false.
 */
#include "library_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace varn {

namespace {

// Reads exactly size bytes at offset.
bool ReadAt(int descriptor, void* into, size_t size, off_t offset) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t n = pread(descriptor, bytes, size, offset);
    // A pread interrupted by a signal is retried. A return of 0 means the file ended before size
    // bytes were read, so that fails.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n, size -= static_cast<size_t>(n), offset += n;
  }
  return true;
}

// Whether count entries of entrySize bytes from offset lie inside a file of fileSize bytes.
bool Inside(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize, std::uint64_t fileSize) {
  // Dividing first keeps count * entrySize from overflowing. For example, count 3 and entrySize 56
  // in a 100-byte file fail, since 56 > 33.
  if (count != 0 && entrySize > fileSize / count) return false;
  // offset <= fileSize is tested before the subtraction, so the subtraction cannot wrap.
  return offset <= fileSize && count * entrySize <= fileSize - offset;
}

bool Check(int descriptor, std::uint64_t fileSize, std::string& why) {
  Elf64_Ehdr header;
  if (fileSize < sizeof header || !ReadAt(descriptor, &header, sizeof header, 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return why = "not a shared library (no ELF header)", false;
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN)
    return why = "not a 64-bit shared library of this machine", false;
  // The entry size must match Elf64_Phdr because the entries are read straight into that struct.
  if (header.e_phentsize != sizeof(Elf64_Phdr) || !Inside(header.e_phoff, header.e_phnum, header.e_phentsize, fileSize))
    return why = "cut short: its program headers lie past the end of the file", false;
  if (header.e_shnum != 0 && !Inside(header.e_shoff, header.e_shnum, header.e_shentsize, fileSize))
    return why = "cut short: its section headers lie past the end of the file", false;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!segments.empty() && !ReadAt(descriptor, segments.data(), segments.size() * sizeof(Elf64_Phdr),
                                   static_cast<off_t>(header.e_phoff)))
    return why = "its program headers cannot be read", false;
  for (const Elf64_Phdr& segment : segments)
    if (segment.p_type == PT_LOAD && !Inside(segment.p_offset, 1, segment.p_filesz, fileSize))
      return why = "cut short: a loaded segment lies past the end of the file", false;
  return true;
}

}  // namespace

bool IsWholeLibraryFile(const std::string& path, std::string& why) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return why = std::strerror(errno), false;
  struct stat info;
  bool ok = fstat(descriptor, &info) == 0;
  if (!ok) why = std::strerror(errno);
  else if (!S_ISREG(info.st_mode)) ok = false, why = "not a file";
  else ok = Check(descriptor, static_cast<std::uint64_t>(info.st_size), why);
  // The descriptor is closed on every path after a successful open.
  close(descriptor);
  return ok;
}

}  // namespace varn

// Files and scenario blocks behind FILEHANDLEs: oapiOpenFile, the scenario readers and writers.
// Closed slots keep their buffers, so that a file written and read every step allocates nothing
// once the buffers have grown.
#include "finite_check.h"
#include "world.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace varn {

namespace {
// Returns the first closed slot, so its grown buffers are reused, or appends a new one; index
// receives the slot's position. Appending can reallocate openFiles, so a reference to any slot is
// good only until the next append.
OpenFile& FreeSlot(World& world, size_t& index) {
  for (index = 0; index < world.openFiles.size(); ++index)
    if (!world.openFiles[index].open) return world.openFiles[index];
  world.openFiles.emplace_back();
  index = world.openFiles.size() - 1;
  return world.openFiles.back();
}

// The handle packs the slot index and the slot's current generation, so a handle from the slot's
// earlier use no longer matches in File.
FILEHANDLE HandleOfFile(const OpenFile& file, size_t index) {
  return MakeHandle<FILEHANDLE>(static_cast<std::uint32_t>(index), file.generation, 0, 0);
}

// The generation is bumped on every open, even one that fails afterwards, so stale handles to this
// slot are refused from here on.
void Prepare(OpenFile& file, bool reading, const char* path) {
  ++file.generation;
  file.open = true;
  file.reading = reading;
  file.scenarioBlock = false;
  file.path.assign(path);
  file.source.assign(path);
  file.firstLine = 1;
  file.text.clear();
  file.cursor = 0;
  file.lineNumber = 0;
  file.line.clear();
  file.append = false;
}
}  // namespace

// Opens text already in memory, such as a scenario block; source and firstLine let messages point
// back to where the text came from.
FILEHANDLE World::OpenForReading(const std::string& path, const std::string& source, int firstLine, std::string text,
                                 bool scenarioBlock) {
  size_t index;
  OpenFile& file = FreeSlot(*this, index);
  Prepare(file, true, path.c_str());
  file.source = source;
  file.firstLine = firstLine;
  file.lineNumber = firstLine - 1;
  file.text = std::move(text);
  file.scenarioBlock = scenarioBlock;
  return HandleOfFile(file, index);
}

// A failed read or create closes the slot again and returns null; the slot's bumped generation
// still invalidates older handles.
FILEHANDLE World::OpenFileHandle(const char* fname, FileAccessMode mode) {
  size_t index;
  OpenFile& file = FreeSlot(*this, index);
  Prepare(file, mode == FILE_IN, fname);
  if (mode == FILE_IN) {
    if (!files->Read(fname, file.text)) {
      // The slot is closed again here, so FreeSlot can reuse it.
      file.open = false;
      return nullptr;
    }
  } else {
    // Creating the file now tells the caller at once whether it can be written.
    file.append = mode == FILE_APP;
    if (!files->Touch(fname)) {
      file.open = false;
      return nullptr;
    }
  }
  return HandleOfFile(file, index);
}

// The scenario writer only gathers text in memory; CloseFile never writes a scenario block to
// disk.
FILEHANDLE World::OpenScenarioWriter() {
  size_t index;
  OpenFile& file = FreeSlot(*this, index);
  Prepare(file, false, "");
  file.scenarioBlock = true;
  return HandleOfFile(file, index);
}

// The handle is refused unless it is non-null, unpacks, names an existing open slot, and its
// generation equals the slot's generation masked to the bits a handle holds. Each refusal is
// reported under op and returns null.
OpenFile* World::File(FILEHANDLE h, const char* op) {
  HandleParts parts;
  if (!h || !UnpackHandle(h, parts) || parts.slot >= openFiles.size() || !openFiles[parts.slot].open ||
      (openFiles[parts.slot].generation & kHandleGenerationMask) != parts.generation) {
    Report("%s: the file handle is not open", op);
    return nullptr;
  }
  return &openFiles[parts.slot];
}

void World::CloseFile(FILEHANDLE h, bool writeBack) {
  OpenFile* file = File(h, "oapiCloseFile");
  if (!file) return;
  // Only files opened for writing through oapiOpenFile are written on close, and the append flag
  // chooses between appending and replacing.
  if (writeBack && !file->reading && !file->scenarioBlock) files->Write(file->path.c_str(), file->text, file->append);
  file->open = false;
  // Cleared so LineOrigin cannot match a line from a closed slot.
  if (lastReadFile == h) lastReadFile = nullptr;
}

// Matches by pointer identity: the line must be the very buffer that oapiReadScenario_nextline
// last returned for lastReadFile. It then gives that file's source and the line's number for
// messages.
bool World::LineOrigin(const char* line, std::string& source, int& lineNumber) const {
  HandleParts parts;
  if (!lastReadFile || !UnpackHandle(lastReadFile, parts) || parts.slot >= openFiles.size()) return false;
  const OpenFile& file = openFiles[parts.slot];
  if (!file.open || line != file.line.c_str()) return false;
  source = file.source;
  lineNumber = file.lineNumber;
  return true;
}

}  // namespace varn

using varn::OpenFile;
using varn::World;

namespace {
// Shortest text that reads back as the same double.
void FormatExact(double value, char* text, size_t size) {
  // Tries 15, 16 and then 17 significant digits and keeps the first that reads back equal. For
  // example, 0.1 stops at 15 digits as "0.1".
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, size, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) return;
  }
}

// Errors are reported under the public function's name. A line written to a file open for reading
// is refused.
void WriteLine(FILEHANDLE scn, const char* op, const char* item, const char* value) {
  OpenFile* file = World::Current().File(scn, op);
  if (!file) return;
  if (file->reading) {
    World::Current().Report("%s: the file '%s' is open for reading", op, file->source.c_str());
    return;
  }
  // Each entry is indented by two spaces, and the value follows only if it is non-empty. For
  // example, item "FUEL" with value "0.5" gives "  FUEL 0.5\n".
  file->text += "  ";
  file->text += item ? item : "";
  if (value && *value) {
    file->text += ' ';
    file->text += value;
  }
  file->text += '\n';
}
}  // namespace

// Returns the next non-blank line, trimmed of leading spaces and tabs and of trailing CR, spaces
// and tabs. The returned pointer addresses the slot's line buffer, which the next read overwrites.
bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line) {
  World& world = World::Current();
  OpenFile* file = world.File(scn, "oapiReadScenario_nextline");
  if (!file) return false;
  if (!file->reading) {
    world.Report("oapiReadScenario_nextline: the file '%s' is open for writing", file->source.c_str());
    return false;
  }
  // A final line without a newline is handled: end becomes the text's size, and the cursor lands
  // one past it, which ends the loop.
  while (file->cursor < file->text.size()) {
    size_t end = file->text.find('\n', file->cursor);
    if (end == std::string::npos) end = file->text.size();
    size_t begin = file->cursor;
    file->cursor = end + 1;
    // Every raw line is counted, blank ones too, so the reported number matches the source text.
    ++file->lineNumber;
    while (begin < end && (file->text[begin] == ' ' || file->text[begin] == '\t')) ++begin;
    size_t last = end;
    while (last > begin && (file->text[last - 1] == '\r' || file->text[last - 1] == ' ' || file->text[last - 1] == '\t'))
      --last;
    // Lines that are blank after trimming are skipped.
    if (last == begin) continue;
    file->line.assign(file->text, begin, last - begin);
    // END ends the block: the cursor jumps to the end, so later calls also return false.
    if (file->line == "END") {
      file->cursor = file->text.size();
      return false;
    }
    world.lastReadFile = scn;
    // Recorded so LineOrigin can later tie this pointer back to its file and line.
    line = &file->line[0];
    return true;
  }
  return false;
}

void oapiWriteScenario_string(FILEHANDLE scn, const char* item, const char* string) {
  WriteLine(scn, "oapiWriteScenario_string", item, string);
}

void oapiWriteScenario_int(FILEHANDLE scn, const char* item, int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", i);
  WriteLine(scn, "oapiWriteScenario_int", item, text);
}

void oapiWriteScenario_float(FILEHANDLE scn, const char* item, double d) {
  // A non-finite value is refused before anything is written, so the scenario gains no line for
  // it.
  if (!varn::CheckFinite(nullptr, "oapiWriteScenario_float", {{item ? item : "value", d}})) return;
  char text[40];
  FormatExact(d, text, sizeof text);
  WriteLine(scn, "oapiWriteScenario_float", item, text);
}

// The path root argument is ignored; the name goes to the host's file store as given.
FILEHANDLE oapiOpenFile(const char* fname, FileAccessMode mode, PathRoot) {
  World& world = World::Current();
  if (!fname || !*fname) {
    world.Report("oapiOpenFile: no file name");
    return nullptr;
  }
  if (mode != FILE_IN && mode != FILE_OUT && mode != FILE_APP) {
    world.Report("oapiOpenFile: unknown access mode %d for '%s'", static_cast<int>(mode), fname);
    return nullptr;
  }
  return world.OpenFileHandle(fname, mode);
}

// The access mode argument is ignored. The slot's own mode decides, and files opened for writing
// are written back.
void oapiCloseFile(FILEHANDLE f, FileAccessMode) { World::Current().CloseFile(f, true); }

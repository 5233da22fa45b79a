/*
 * Reads a library file into memory and goes from the ELF header through the section headers to the
 * dynamic symbol table, collecting the defined names with global or weak binding. Records are
 * copied out by ReadAt, which checks bounds, so a file cut short in them gives an empty set.
 */
#include "tests/platform/posix_system/elf_exports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace dmx::test {
namespace {

// Copies a record out of the file, which need not be aligned in memory.
template <typename Record>
bool ReadAt(const std::string& data, std::size_t offset, Record& record) {
  // The offset is checked first, so the subtraction cannot wrap, as offset + sizeof(Record) could.
  if (offset > data.size() || data.size() - offset < sizeof(Record)) return false;
  std::memcpy(&record, data.data() + offset, sizeof(Record));
  return true;
}

}  // namespace

std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  // Read in one piece: a character at a time is slow for a sanitized library's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  std::string data(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  in.seekg(0);
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  // A file that could not be opened or read counts as empty and then fails the header check.
  if (!in) data.clear();
  std::set<std::string> names;
  Elf64_Ehdr header{};
  if (!ReadAt(data, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    return names;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!ReadAt(data, header.e_shoff + i * header.e_shentsize, sections[i])) return {};
  }
  for (const auto& section : sections) {
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
    // For a symbol table, sh_link is the index of the section holding its names.
    const Elf64_Shdr& strings = sections[section.sh_link];
    // Entry 0 is the reserved null symbol.
    for (std::size_t i = 1; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
      Elf64_Sym symbol{};
      if (!ReadAt(data, section.sh_offset + i * sizeof(Elf64_Sym), symbol)) return {};
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      std::size_t at = strings.sh_offset + symbol.st_name;
      if (at >= data.size()) return {};
      names.insert(std::string(data.c_str() + at));
    }
  }
  return names;
}

}  // namespace dmx::test

/*
 * Reads a whole shared library into one string and answers queries from its section header table.
 * The constructor copies that table out first, since later lookups go through it. A section is
 * found by name, its bytes are copied out as an array of records, and a record's name is resolved
 * in the string table whose index is the section's `sh_link`.
 */
#include "tests/registry/elf_file.h"

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Snmp::Testing {
namespace {

// A name that is not mangled, such as a C function's, makes `__cxa_demangle` return null and is
// kept as it is.
std::string demangled(char const* symbol) {
  char* const text = abi::__cxa_demangle(symbol, nullptr, nullptr, nullptr);
  std::string result = text ? text : symbol;
  std::free(text);
  return result;
}

}  // namespace

ElfFile::ElfFile(std::string const& path)
    : bytes_(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0') {
  std::ifstream(path, std::ios::binary).read(bytes_.data(), std::ssize(bytes_));
  auto const header = read<ElfW(Ehdr)>(0, sizeof(ElfW(Ehdr))).front();
  sections_ = read<Section>(header.e_shoff, header.e_shnum * sizeof(Section));
  sectionNames_ = header.e_shstrndx;
}

template <class T>
std::vector<T> ElfFile::read(std::size_t offset, std::size_t bytes) const {
  std::vector<T> records(bytes / sizeof(T));
  // Copying aligns the records for `T`, which an offset into the string need not be. A range that
  // runs past the end of the file leaves the remaining records zero.
  bytes_.copy(reinterpret_cast<char*>(records.data()), records.size() * sizeof(T), offset);
  return records;
}

char const* ElfFile::stringAt(std::size_t table, std::size_t offset) const {
  return &bytes_.at(sections_.at(table).sh_offset + offset);
}

ElfFile::Section ElfFile::section(std::string_view name) const {
  for (Section const& section : sections_) {
    if (name == stringAt(sectionNames_, section.sh_name)) {
      return section;
    }
  }
  throw std::runtime_error("no section " + std::string(name));
}

std::string ElfFile::contents(Section const& section) const {
  return bytes_.substr(section.sh_offset, section.sh_size);
}

std::string ElfFile::soname() const {
  Section const dynamic = section(".dynamic");
  for (auto const& entry : read<ElfW(Dyn)>(dynamic.sh_offset, dynamic.sh_size)) {
    if (entry.d_tag == DT_SONAME) {
      return stringAt(dynamic.sh_link, entry.d_un.d_val);
    }
  }
  return {};
}

std::vector<std::string> ElfFile::exports() const {
  Section const symbols = section(".dynsym");
  std::vector<std::string> names;
  for (auto const& symbol : read<ElfW(Sym)>(symbols.sh_offset, symbols.sh_size)) {
    // An undefined symbol is one that the library imports.
    if (symbol.st_shndx != SHN_UNDEF) {
      names.push_back(demangled(stringAt(symbols.sh_link, symbol.st_name)));
    }
  }
  return names;
}

}  // namespace Snmp::Testing

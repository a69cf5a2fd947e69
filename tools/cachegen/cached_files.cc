/*
 * Makes the contents of small cached files in memory and writes them to disk. The page and image
 * functions return plain byte strings, which WriteCachedFile stores unchanged in binary mode, so
 * the CR LF line ends stay as built. EnsureDirectory has to come first when the directory may be
 * missing, as WriteCachedFile does not create it.
 */
#include "tools/cachegen/cached_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zevro::cachegen {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBodyFiller = "Deze pagina is een voorbeeld uit een kleine cache. ";
// A title reader looks for the start tag only up to 50 bytes before the end
// of what it reads; a page keeps at least this much after its title.
constexpr size_t kRoomAfterTitle = 60;

}  // namespace

std::string HtmlPage(std::string_view title, std::string_view body, size_t min_size) {
  std::string page = "<HTML>";
  page += kLineEnd;
  page += "<HEAD>";
  page += kLineEnd;
  page += "<TITLE>";
  page += title;
  page += "</TITLE>";
  page += kLineEnd;
  page += "</HEAD>";
  page += kLineEnd;
  page += "<BODY>";
  page += kLineEnd;
  page += body;
  page += kLineEnd;
  // The room is counted from the end of the body, so it holds even for a min_size of 0. Filler is
  // added in whole sentences, so a page may run past the wanted size.
  const size_t wanted = std::max(min_size, page.size() + kRoomAfterTitle);
  while (page.size() + kLineEnd.size() + std::string_view("</BODY></HTML>").size() < wanted) {
    page += kBodyFiller;
  }
  page += kLineEnd;
  page += "</BODY></HTML>";
  page += kLineEnd;
  return page;
}

std::string TinyGif() {
  static constexpr unsigned char kGif[] = {
      'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
      0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  return std::string(reinterpret_cast<const char*>(kGif), sizeof kGif);
}

std::string FakeJpeg(size_t size) {
  std::string jpeg = "\xFF\xD8\xFF\xE0";
  // For a size of 4 or less the loop does not run and the four marker bytes remain.
  for (size_t i = jpeg.size(); i < size; ++i) jpeg += static_cast<char>('A' + i % 26);
  return jpeg;
}

bool EnsureDirectory(const std::string& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  // The return value of create_directories is no use here, as it is false for a directory that
  // already exists.
  return !error && std::filesystem::is_directory(directory, error);
}

bool WriteCachedFile(const std::string& directory, std::string_view name,
                     std::string_view contents) {
  const std::string path = directory + "/" + std::string(name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  ok = std::ferror(file) == 0 && ok;
  // fclose stands first so that the file is closed even when writing failed.
  return std::fclose(file) == 0 && ok;
}

}  // namespace zevro::cachegen

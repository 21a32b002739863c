#pragma once
// The site's files, answered by the server itself: only files of a known type are sent (include
// files and page sources stay private), each with its Last-Modified date. Small files are kept in
// memory and read again when their size, time or inode changes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tavrelle::http {

// The media type of a file by its extension (case-blind): "text/css" for "a.CSS"; nullptr when the
// site does not serve that kind of file.
const char* media_type_of(const std::filesystem::path& file);

struct StaticFile {
  std::string bytes;
  std::string content_type;   // with the charset for text types
  std::string last_modified;  // an HTTP date
  std::int64_t modified_seconds = 0;  // the same, in seconds since 1970
  // What the cache compares to see the file changed.
  std::int64_t modified_ns = 0;
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
};

class StaticFiles {
 public:
  // The file as it is on disk now; nullptr when it cannot be read or has no type the site serves.
  std::shared_ptr<const StaticFile> get(const std::filesystem::path& file);

 private:
  static constexpr std::size_t kCachedFileBytes = 1 << 20;
  static constexpr std::size_t kCachedFiles = 4096;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const StaticFile>> files_;
};

}  // namespace tavrelle::http

#include "host/http/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "host/http/http_date.h"
#include "host/pages/page_runner.h"

namespace tavrelle::http {

namespace fs = std::filesystem;

namespace {

struct MediaType {
  const char* extension;
  const char* type;
};
constexpr MediaType kMediaTypes[] = {
    {".html", "text/html"},       {".htm", "text/html"},          {".css", "text/css"},
    {".js", "text/javascript"},   {".mjs", "text/javascript"},    {".json", "application/json"},
    {".txt", "text/plain"},       {".xml", "application/xml"},    {".svg", "image/svg+xml"},
    {".png", "image/png"},        {".jpg", "image/jpeg"},         {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},        {".ico", "image/x-icon"},       {".webp", "image/webp"},
    {".woff", "font/woff"},       {".woff2", "font/woff2"},       {".pdf", "application/pdf"},
    {".map", "application/json"},
};

// Reads the whole of an open file; false on a read error.
bool read_all(int fd, std::uint64_t size, std::string& out) {
  out.resize(size);
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // shorter than it was: send what is there
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return true;
}

}  // namespace

const char* media_type_of(const fs::path& file) {
  std::string ext = file.extension().string();
  for (char& ch : ext)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  for (const MediaType& m : kMediaTypes)
    if (ext == m.extension) return m.type;
  return nullptr;
}

std::shared_ptr<const StaticFile> StaticFiles::get(const fs::path& file) {
  const char* type = media_type_of(file);
  if (!type) return nullptr;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const std::int64_t modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  const std::string key = file.native();
  {
    std::lock_guard lock(mutex_);
    auto it = files_.find(key);
    if (it != files_.end() && it->second->modified_ns == modified_ns &&
        it->second->size == static_cast<std::uint64_t>(st.st_size) && it->second->inode == st.st_ino)
      return it->second;
  }
  auto f = std::make_shared<StaticFile>();
  if (!read_all(fd, static_cast<std::uint64_t>(st.st_size), f->bytes)) return nullptr;
  f->content_type = pages::content_type_with_charset(type);
  f->last_modified = http_date(st.st_mtim.tv_sec);
  f->modified_seconds = st.st_mtim.tv_sec;
  f->modified_ns = modified_ns;
  f->size = static_cast<std::uint64_t>(st.st_size);
  f->inode = st.st_ino;
  if (f->bytes.size() <= kCachedFileBytes) {
    std::lock_guard lock(mutex_);
    if (files_.size() >= kCachedFiles) files_.clear();
    files_[key] = f;
  }
  return f;
}

}  // namespace tavrelle::http

#include "host/pages/global_asa.h"

#include <algorithm>
#include <fstream>
#include <shared_mutex>
#include <string>
#include <sstream>

#include "platform/automation/error.h"

namespace tavrelle::pages {
namespace {

constexpr char kVirtualPath[] = "/global.asa";
constexpr std::string_view kEvents[] = {kApplicationOnStart, kSessionOnStart, kSessionOnEnd};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::size_t find_blind(std::string_view text, std::string_view what, std::size_t from) {
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                        what.begin(), what.end(), [](char a, char b) { return lower(a) == lower(b); });
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

bool same_blind(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return lower(x) == lower(y); });
}

int line_at(std::string_view text, std::size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The value of attribute `name` in a tag's text (`LANGUAGE="JScript"`, `runat=server`).
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  std::size_t at = 0;
  while ((at = find_blind(tag, name, at)) != std::string_view::npos) {
    const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\r' || tag[at - 1] == '\n');
    std::size_t p = at + name.size();
    while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) ++p;
    if (!starts || p >= tag.size() || tag[p] != '=') {
      at += name.size();
      continue;
    }
    ++p;
    while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) ++p;
    if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
      const char quote = tag[p];
      const std::size_t end = tag.find(quote, p + 1);
      if (end == std::string_view::npos) return std::nullopt;
      return std::string(tag.substr(p + 1, end - p - 1));
    }
    std::size_t end = p;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '>' && tag[end] != '\r' &&
           tag[end] != '\n')
      ++end;
    return std::string(tag.substr(p, end - p));
  }
  return std::nullopt;
}

std::shared_ptr<const CompiledPage> event_program(const ServerScriptBlock& block, std::string_view event) {
  auto page = std::make_shared<CompiledPage>();
  page->language = block.language;
  page->script = block.code;
  page->script += '\n';
  block.language->call_procedure(page->script, event);
  page->files = {kVirtualPath};
  const auto lines = static_cast<std::uint32_t>(std::count(page->script.begin(), page->script.end(), '\n') + 1);
  for (std::uint32_t i = 0; i < lines; ++i)
    page->lines.push_back({0, static_cast<std::uint32_t>(block.first_line) + std::min(i, lines - 2)});
  return page;
}

}  // namespace

std::vector<ServerScriptBlock> parse_global_asa(std::string_view text, const std::string& virtual_path,
                                                const ScriptLanguages& languages) {
  std::vector<ServerScriptBlock> blocks;
  std::size_t at = 0;
  while ((at = find_blind(text, "<script", at)) != std::string_view::npos) {
    const std::size_t tag_end = text.find('>', at);
    if (tag_end == std::string_view::npos)
      throw PageSyntaxError("the <SCRIPT> tag is not closed", {virtual_path, line_at(text, at)});
    const std::string_view tag = text.substr(at + 1, tag_end - at - 1);
    const std::size_t close = find_blind(text, "</script>", tag_end);
    if (close == std::string_view::npos)
      throw PageSyntaxError("the <SCRIPT> block has no </SCRIPT>", {virtual_path, line_at(text, at)});
    const auto runat = attribute(tag, "runat");
    if (runat && same_blind(*runat, "server")) {
      ServerScriptBlock block;
      const auto language = attribute(tag, "language");
      block.language = language ? languages.find(*language) : &languages.default_language();
      if (!block.language)
        throw PageSyntaxError("no page language answers to \"" + *language + "\"", {virtual_path, line_at(text, at)});
      std::string probe;
      if (!block.language->call_procedure(probe, kSessionOnStart))
        throw PageSyntaxError(std::string(block.language->name()) + " cannot run the event procedures of global.asa yet",
                              {virtual_path, line_at(text, at)});
      block.code = std::string(text.substr(tag_end + 1, close - tag_end - 1));
      block.first_line = line_at(text, tag_end + 1);
      blocks.push_back(std::move(block));
    }
    at = close + 9;
  }
  return blocks;
}

std::vector<std::string> server_objects_of_global_asa(std::string_view text) {
  std::vector<std::string> objects;
  std::size_t at = 0;
  while ((at = find_blind(text, "<object", at)) != std::string_view::npos) {
    const std::size_t tag_end = text.find('>', at);
    const std::string_view tag = text.substr(at + 1, tag_end == std::string_view::npos ? std::string_view::npos
                                                                                       : tag_end - at - 1);
    const auto runat = attribute(tag, "runat");
    if (runat && same_blind(*runat, "server"))
      objects.push_back("line " + std::to_string(line_at(text, at)) + ": ID " + attribute(tag, "id").value_or("(none)"));
    at += 7;
  }
  return objects;
}

GlobalAsa::GlobalAsa(std::filesystem::path site_root, std::shared_ptr<const ScriptLanguages> languages,
                     std::function<void(const std::string&)> log)
    : file_(std::move(site_root) / "global.asa"), languages_(std::move(languages)), log_(std::move(log)) {}

std::shared_ptr<const GlobalAsa::Programs> GlobalAsa::programs(std::optional<ScriptFailure>& failure) {
  const FileStamp now = version_of(file_);
  {
    // Every new session asks: the pages share the lock while the file stays as it was.
    std::shared_lock lock(mutex_);
    if (programs_ && now == stamp_) {
      failure = failure_;
      return programs_;
    }
  }
  std::lock_guard lock(mutex_);
  if (programs_ && now == stamp_) {
    failure = failure_;
    return programs_;
  }
  auto made = std::make_shared<Programs>();
  failure_.reset();
  if (now.size >= 0) {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (log_)
      for (const std::string& object : server_objects_of_global_asa(text.str()))
        log_("tavrelle: /global.asa " + object + ": a server <OBJECT> makes no object here; pages that use it fail");
    try {
      for (const ServerScriptBlock& block : parse_global_asa(text.str(), kVirtualPath, *languages_))
        for (std::string_view event : kEvents) (*made)[std::string(event)].push_back(event_program(block, event));
    } catch (const PageSyntaxError& e) {
      failure_ = ScriptFailure{E_FAIL, u"Page compiler", utf16(e.what()), e.where()};
    }
  }
  stamp_ = now;
  programs_ = made;
  failure = failure_;
  return programs_;
}

std::optional<ScriptFailure> GlobalAsa::run_event(std::string_view event, const PageScope& scope,
                                                  const PageLimits& limits) {
  std::optional<ScriptFailure> failure;
  const auto all = programs(failure);
  if (failure) return failure;
  auto it = all->find(event);
  if (it == all->end()) return std::nullopt;
  for (const auto& program : it->second)
    if (auto f = program->language->run(program, scope, limits)) return f;
  return std::nullopt;
}

}  // namespace tavrelle::pages

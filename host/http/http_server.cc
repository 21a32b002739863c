#include "host/http/http_server.h"

#include <poll.h>
#include <linux/futex.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_set>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>

#include "host/http/form_data.h"
#include "host/http/http_answer.h"
#include "host/http/http_date.h"
#include "host/http/http_request.h"
#include "host/http/page_request_mapping.h"
#include "host/http/request_reader.h"
#include "host/http/static_files.h"
#include "host/pages/page_stop.h"
#include "host/pages/site_paths.h"
#include "platform/automation/error.h"

namespace tavrelle::http {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

namespace {

// What a read asks for: a head fits, and an idle connection holds no more than this.
constexpr std::size_t kReadChunk = 4 * 1024;
constexpr int kListenBacklog = 1024;
// Requests on one connection before the server closes it.
constexpr std::size_t kRequestsPerConnection = 1000;
// After an answer that closes the connection, what the client still sends is read and dropped for
// this long, so that its unread bytes do not turn the close into a reset that loses the answer.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::chrono::milliseconds kAcceptRetry{50};
// Once the stop timeout has passed and running pages are told to stop: the time for their answers.
constexpr std::chrono::milliseconds kStopGrace{2000};

constexpr const char* kDefaultDocuments[] = {"default.asp", "index.asp", "index.html", "index.htm"};
constexpr std::string_view kHtml = "text/html; charset=utf-8";

// A file whose name ends in ".asp", in any case (a name that is only ".asp" has no extension).
bool is_page(const fs::path& file) {
  const std::string_view name = file.native();
  const std::size_t slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return base.size() > 4 && boost::beast::iequals(base.substr(base.size() - 4), ".asp");
}

// Fields a page may not set: the server frames the answer itself.
bool is_framing_field(std::string_view name) {
  return boost::beast::iequals(name, "Content-Length") || boost::beast::iequals(name, "Transfer-Encoding") ||
         boost::beast::iequals(name, "Connection");
}

// Half the processors (rounded up, 1 to 8): the loops answer static files and carry every page's
// bytes; with a quarter, a static file was answered half as fast under load.
unsigned default_io_thread_count() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp((cores + 1) / 2, 1u, 8u);
}

}  // namespace

class Connection;

// One event loop and the connections it runs; the set is touched only on the loop's thread.
struct Loop {
  explicit Loop(unsigned i) : index(i) {}
  const unsigned index;
  asio::io_context context{1};
  asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(context);
  std::unordered_set<Connection*> connections;
};

// Wake-ups handed to sleeping threads, one each: a count that a sleeper takes one from, waiting on
// the count itself (a futex) while it is zero. Unlike a condition variable it needs no mutex taken
// again on waking, which would cost the woken thread a system call of its own when it lets go.
class Wakeups {
 public:
  void give(int n = 1) {
    if (n <= 0) return;
    count_.fetch_add(n);
    ::syscall(SYS_futex, count_address(), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0);
  }
  void take() {
    while (true) {
      int n = count_.load();
      while (n > 0)
        if (count_.compare_exchange_weak(n, n - 1)) return;
      ::syscall(SYS_futex, count_address(), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    }
  }

 private:
  int* count_address() { return reinterpret_cast<int*>(&count_); }
  static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
  std::atomic<int> count_{0};
};

// The page workers: each takes a connection whose request is complete and runs its page.
//
// They come in groups, one per event loop (fewer when there are fewer workers than loops), each with
// a queue and a lock of its own: a loop hands its connections to its group, so that one loop and a
// few workers meet on a lock, not every thread of the server. No request waits while a worker idles:
// a worker whose queue is empty takes from another group's before it sleeps, and a loop whose group
// has no sleeping worker wakes one of another group. The two sides publish first (a sleeper its
// count, a loop its queue's length) and look at the other side after, so that one of them always
// sees the other. A sleeper counted in `sleeping` is woken by whoever takes it off the count.
class WorkerPool {
 public:
  void start(unsigned count, unsigned loops, std::function<void(Connection&)> work) {
    work_ = std::move(work);
    const unsigned groups = std::max(1u, std::min(count, loops));
    for (unsigned g = 0; g < groups; ++g) groups_.push_back(std::make_unique<Group>());
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this, &own = *groups_[i % groups]] { serve(own); });
  }
  void submit(const Loop& from, std::shared_ptr<Connection> c) {
    Group& own = *groups_[from.index % groups_.size()];
    bool woken;
    {
      std::lock_guard lock(own.mutex);
      own.queue.push_back(std::move(c));
      own.queued.fetch_add(1);
      woken = own.wake_one();
    }
    if (woken) return own.wakeups.give();
    for (const auto& other : groups_) {
      if (other.get() == &own || other->sleeping.load() == 0) continue;
      std::unique_lock lock(other->mutex);
      if (!other->wake_one()) continue;
      lock.unlock();
      return other->wakeups.give();
    }
  }
  // Lets the workers end once the queues are empty, and waits for them.
  void finish() {
    for (const auto& g : groups_) {
      int sleepers;
      {
        std::lock_guard lock(g->mutex);
        g->quitting = true;
        sleepers = static_cast<int>(g->sleeping.exchange(0));
      }
      g->wakeups.give(sleepers);
    }
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
  std::size_t busy() const { return busy_.load(); }

 private:
  struct alignas(64) Group {
    std::mutex mutex;
    std::deque<std::shared_ptr<Connection>> queue;
    std::atomic<std::size_t> queued{0};  // the queue's length, for other groups' workers
    std::atomic<unsigned> sleeping{0};   // workers asleep or going to sleep, changed under `mutex`
    Wakeups wakeups;
    bool quitting = false;

    // With `mutex` held: takes a sleeper off the count, to be given a wake-up.
    bool wake_one() {
      if (sleeping.load() == 0) return false;
      sleeping.fetch_sub(1);
      return true;
    }
  };

  void serve(Group& own) {
    while (std::shared_ptr<Connection> c = next(own)) {
      work_(*c);
      c.reset();
      --busy_;
    }
  }
  // The next connection for a worker of `own`; null once quitting with the queue empty.
  std::shared_ptr<Connection> next(Group& own) {
    while (true) {
      Group* other;
      bool fetching;
      {
        std::lock_guard lock(own.mutex);
        if (!own.queue.empty()) return pop(own);
        if (own.quitting) return nullptr;
        own.sleeping.fetch_add(1);
        other = group_with_work(own);
        // Off to another group's work: off the count again, unless a loop took this worker off it
        // already and so gives it a wake-up, to be taken first.
        fetching = other && own.wake_one();
      }
      if (!fetching) {
        own.wakeups.take();
        continue;
      }
      std::lock_guard lock(other->mutex);
      if (!other->queue.empty()) return pop(*other);
    }
  }
  Group* group_with_work(const Group& own) {
    for (const auto& g : groups_)
      if (g.get() != &own && g->queued.load() > 0) return g.get();
    return nullptr;
  }
  // With the group's lock held.
  std::shared_ptr<Connection> pop(Group& g) {
    std::shared_ptr<Connection> c = std::move(g.queue.front());
    g.queue.pop_front();
    g.queued.fetch_sub(1);
    ++busy_;
    return c;
  }

  std::function<void(Connection&)> work_;
  std::vector<std::unique_ptr<Group>> groups_;
  std::vector<std::thread> threads_;
  std::atomic<std::size_t> busy_{0};
};

struct WebServer::Impl {
  ServerSettings settings;
  pages::PageCache pages;
  host::PageSettings page_settings;  // what every page is given: the root (once bound) and the objects
  StaticFiles files;
  std::vector<std::unique_ptr<Loop>> loops;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> accept_retry;
  std::size_t next_loop = 0;
  WorkerPool workers;
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> connections{0};
  std::mutex stop_mutex;
  std::condition_variable stop_wanted;
  bool stop_requested = false;
  int bound_port = -1;

  explicit Impl(ServerSettings s);
  ~Impl();

  void log(const std::string& line) { settings.log(escape_log_line(line)); }
  void accept();
  bool run();
  void stop();
};

// One client connection, run by its loop's thread, except while a worker runs its page: then the
// loop leaves it alone until the worker posts the answer back.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(WebServer::Impl& server, Loop& loop, tcp::socket socket)
      : server_(server), loop_(loop), socket_(std::move(socket)), timer_(loop.context) {
    ++server_.connections;
  }

  void start();
  void stop_if_idle() {
    if (state_ == State::Working && claim_answer()) take_answer();
    if (state_ == State::Idle) close();
  }
  // On a worker thread.
  void run_page();

 private:
  class Stream;
  enum class State { Idle, Reading, Working, Writing, Lingering, Closed };

  const ServerSettings& settings() const { return server_.settings; }
  void begin_request();
  void read_more();
  void on_read(const error_code& ec, std::size_t n);
  void parse();
  // Decides where the request goes once its head is read; true when its body is to be read next.
  bool on_head();
  // `seen`: the file's stamp as the lookup found it, when it knows it.
  bool resolve_target(fs::path& file, std::string& virtual_path, std::optional<pages::FileStamp>& seen);
  void serve_file(const fs::path& file);
  void plain(int status, std::string_view text);
  void dispatch();
  // On the loop, once the worker has answered: writes what it left and goes on with the connection.
  void take_answer();
  // True, once, when the worker has written its answer whole and posts nothing.
  bool claim_answer() {
    int answered = Answered;
    return handover_.compare_exchange_strong(answered, Taken);
  }

  // An answer is its head in out_ (start_head, fields, end_head), then send(body).
  bool closes_after(int status) const;
  void start_head(int status, std::string_view reason);
  void end_head(std::string_view content_type, std::size_t content_length);
  // The server's own page for `status`, with one more field when given.
  void own_page(int status, std::string_view message, std::string_view field = {}, std::string_view value = {});
  void answer(int status, std::string_view message, std::string_view field = {}, std::string_view value = {});
  void refuse(const Refusal& r);
  void time_out();
  // Writes what is left of the head in out_ and `body` (none for HEAD) after `already_sent` bytes.
  void send(std::string_view body, std::size_t already_sent = 0);
  // On the worker: writes what the socket takes without waiting; the bytes written.
  std::size_t send_now();
  // A page's answer while the page runs (Response.Flush, Buffer False), from the worker: the head,
  // then the body in chunks for an HTTP/1.1 client, as it stands for an HTTP/1.0 one (the connection
  // then closes after it). end_stream readies the rest for send().
  void stream_head(const pages::PageOutcome& head);
  bool stream_body(std::string_view bytes);
  void end_stream(std::string rest);
  bool client_connected();
  // On the worker: writes all of `parts`, waiting for the socket up to the write timeout. False when
  // the client is gone or does not read: the answer is given up and the connection closed.
  bool write_all(std::span<iovec> parts);
  void on_written(const error_code& ec);
  void linger();
  void close();

  void set_deadline(Clock::time_point t);
  void arm(Clock::time_point t);
  void on_timer(const error_code& ec);
  void log_access(int status, std::size_t body_bytes);

  WebServer::Impl& server_;
  Loop& loop_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  State state_ = State::Idle;
  bool reading_ = false;  // a read is under way
  // While a page runs, the loop reads what the client sends next (or sees it close). Whichever of
  // the two ends last goes on with the connection: the worker by posting take_answer() to the loop,
  // the loop by calling it when that read, the timer or the server's stop finds the answer written
  // (claim_answer). So an answer the worker wrote whole costs the loop no wake of its own.
  enum Handover : int { PageRunning, LoopWaiting, Answered, Taken };
  std::atomic<int> handover_{PageRunning};
  std::size_t sent_by_worker_ = 0;  // written by the worker before the handover
  Clock::time_point answered_at_;
  Clock::time_point deadline_ = Clock::time_point::max();
  Clock::time_point armed_for_ = Clock::time_point::max();

  boost::beast::flat_buffer in_;
  RequestReader reader_;
  HttpRequest request_;
  std::chrono::system_clock::time_point request_time_;
  std::string path_;  // the decoded request path
  PageTarget page_;
  std::optional<pages::FileStamp> page_seen_;  // the page file's stamp as the path lookup found it
  bool head_only_ = false;
  bool keep_alive_ = false;
  bool body_unread_ = false;
  bool refused_ = false;
  std::size_t served_ = 0;

  // The answer: its head, and the body it sends (a page's, the server's own, or a file's bytes).
  std::string out_;
  std::string page_body_;
  std::string page_note_;  // Response.AppendToLog's text, for the access log
  std::shared_ptr<const StaticFile> file_;
  std::string_view body_;
  int status_ = 0;
  bool close_after_ = false;
  // A page's answer that went out while it ran.
  bool streaming_ = false;
  bool stream_chunked_ = false;
  bool stream_broken_ = false;
  std::size_t streamed_bytes_ = 0;  // of the body, without the chunks' framing
};

class Connection::Stream final : public pages::PageStream {
 public:
  explicit Stream(Connection& c) : c_(c) {}
  void send_head(const pages::PageOutcome& head) override { c_.stream_head(head); }
  bool send_body(std::string_view bytes) override { return c_.stream_body(bytes); }
  bool connected() override { return c_.client_connected(); }

 private:
  Connection& c_;
};

// ---- reading --------------------------------------------------------------------------------------

void Connection::start() {
  loop_.connections.insert(this);
  if (server_.stopping) {
    close();  // accepted as the listener closed
    return;
  }
  error_code ec;
  const tcp::endpoint peer = socket_.remote_endpoint(ec);
  const tcp::endpoint local = socket_.local_endpoint(ec);
  request_.peer = {peer.address().to_string(), peer.port()};
  request_.local = {local.address().to_string(), local.port()};
  begin_request();
  // A new connection has the request time for its first byte; a kept one the idle time.
  set_deadline(Clock::now() + settings().request_timeout);
  read_more();
}

void Connection::begin_request() {
  reader_.begin(request_, settings().max_header_bytes);
  state_ = State::Idle;
  head_only_ = keep_alive_ = body_unread_ = refused_ = false;
  streaming_ = stream_chunked_ = stream_broken_ = false;
  streamed_bytes_ = 0;
  file_.reset();
  body_ = {};
  page_note_.clear();
}

void Connection::read_more() {
  if (reading_) return;
  reading_ = true;
  socket_.async_read_some(in_.prepare(kReadChunk), [self = shared_from_this()](const error_code& ec, std::size_t n) {
    self->on_read(ec, n);
  });
}

void Connection::on_read(const error_code& ec, std::size_t n) {
  reading_ = false;
  if (state_ == State::Closed) return;
  if (!ec) in_.commit(n);
  if (state_ == State::Lingering) {
    in_.consume(in_.size());
    if (ec) {
      close();
      return;
    }
    read_more();
    return;
  }
  if (state_ == State::Working) {
    // The client's next bytes, or its close, came while its page runs: kept for after the answer.
    int running = PageRunning;
    if (handover_.compare_exchange_strong(running, LoopWaiting)) return;  // the worker posts
    if (claim_answer()) take_answer();
    return;  // else the worker's post goes on
  }
  if (state_ != State::Idle && state_ != State::Reading) return;  // answered meanwhile (a timeout)
  if (ec) {
    close();  // the client closed, or the connection failed: nobody to answer
    return;
  }
  if (state_ == State::Idle) {
    state_ = State::Reading;
    request_time_ = std::chrono::system_clock::now();
    set_deadline(Clock::now() + settings().request_timeout);
  }
  parse();
}

void Connection::parse() {
  while (true) {
    std::size_t used = 0;
    const auto bytes = in_.cdata();
    const RequestReader::Step step =
        reader_.feed(std::string_view(static_cast<const char*>(bytes.data()), bytes.size()), used);
    in_.consume(used);
    switch (step) {
      case RequestReader::Step::NeedMore:
        read_more();
        return;
      case RequestReader::Step::Refused:
        refuse(reader_.refusal());
        return;
      case RequestReader::Step::HeadDone:
        body_unread_ = reader_.has_body();
        if (!on_head()) return;
        if (!body_unread_) {
          dispatch();
          return;
        }
        continue;
      case RequestReader::Step::Done:
        body_unread_ = false;
        dispatch();
        return;
    }
  }
}

bool Connection::on_head() {
  const std::string_view method = request_.method();
  head_only_ = method == "HEAD";
  keep_alive_ = reader_.keep_alive();
  if (method != "GET" && method != "HEAD" && method != "POST") {
    answer(405, "The site answers GET, HEAD and POST.", "Allow", "GET, HEAD, POST");
    return false;
  }
  path_.clear();
  percent_decode(request_.path(), path_, Plus::Kept);
  if (path_ == kHealthPath) {
    if (method == "POST")
      answer(405, "The health answer is read with GET or HEAD.", "Allow", "GET, HEAD");
    else if (server_.stopping)
      answer(503, "The server is stopping.");
    else
      plain(200, "ok\n");
    return false;
  }
  fs::path file;
  std::string virtual_path;
  std::optional<pages::FileStamp> seen;
  if (!resolve_target(file, virtual_path, seen)) return false;
  if (!is_page(file)) {
    if (method == "POST")
      answer(405, "A file answers GET and HEAD only.", "Allow", "GET, HEAD");
    else
      serve_file(file);
    return false;
  }
  // A page: its body is read here, within the request's deadline, before a worker sees it.
  const std::size_t limit = is_form_post(request_) ? std::min(settings().max_body_bytes, kMaxFormBytes)
                                                   : settings().max_body_bytes;
  if (!reader_.limit_body(limit)) {
    refuse(reader_.refusal());
    return false;
  }
  // The root stays from the connection's first page: a path's copy costs more than its bytes.
  if (page_.site_root.empty()) page_.site_root = server_.settings.root;
  page_.file = std::move(file);
  page_.virtual_path = std::move(virtual_path);
  page_seen_ = std::move(seen);
  if (body_unread_ && reader_.expects_continue() && in_.size() == 0) {
    // While it goes out, a timeout closes the connection rather than write a second answer over it.
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    state_ = State::Writing;
    asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                      [self = shared_from_this()](const error_code& ec, std::size_t) {
                        if (self->state_ == State::Closed) return;
                        if (ec) return self->close();
                        self->state_ = State::Reading;
                        self->parse();
                      });
    return false;
  }
  return true;
}

// The file or folder the path names; false when that was answered already (400, 404, 301).
bool Connection::resolve_target(fs::path& file, std::string& virtual_path, std::optional<pages::FileStamp>& seen) {
  pages::ResolvedPath found = pages::resolve_site_path(settings().root, path_);
  if (found.verdict == pages::PathVerdict::Malformed) {
    answer(400, "The path is not one the site can serve.");
    return false;
  }
  if (found.verdict == pages::PathVerdict::NotFound) {
    answer(404, "Nothing is here.");
    return false;
  }
  file = std::move(found.file);
  virtual_path = std::move(found.virtual_path);
  if (found.version_known) seen = pages::FileStamp{{}, found.modified_ns, found.size, found.inode};
  if (!found.is_directory) return true;
  if (!path_.ends_with('/')) {
    // Relative links of the folder's page resolve against the folder only with the slash.
    // The path as sent, not decoded: it holds no byte a field may not.
    std::string location(request_.path());
    location += '/';
    if (request_.target().find('?') != std::string_view::npos) {
      location += '?';
      location += request_.query();
    }
    answer(301, "The page is in the folder of that name.", "Location", location);
    return false;
  }
  std::error_code ec;
  for (const char* name : kDefaultDocuments) {
    const fs::path candidate = file / name;
    if (!fs::is_regular_file(candidate, ec)) continue;
    file = fs::canonical(candidate, ec);
    if (ec || !pages::is_within(settings().root, file)) break;
    virtual_path = (virtual_path == "/" ? "" : virtual_path) + "/" + name;
    return true;
  }
  answer(404, "Nothing is here.");
  return false;
}

void Connection::serve_file(const fs::path& file) {
  file_ = server_.files.get(file);
  if (!file_) {
    answer(404, "Nothing is here.");
    return;
  }
  // A file no newer than the If-Modified-Since date is answered 304; a date that does not read as one
  // is ignored, as HTTP asks.
  const std::optional<std::string_view> field = request_.field("If-Modified-Since");
  const std::optional<std::int64_t> since = field ? read_http_date(*field, std::time(nullptr)) : std::nullopt;
  const bool unchanged = since && file_->modified_seconds <= *since;
  const int status = unchanged ? 304 : 200;
  start_head(status, reason_phrase(status));
  add_field(out_, "Last-Modified", file_->last_modified);
  end_head(file_->content_type, file_->bytes.size());
  send(unchanged ? std::string_view() : std::string_view(file_->bytes));
}

void Connection::plain(int status, std::string_view text) {
  start_head(status, reason_phrase(status));
  end_head("text/plain; charset=utf-8", text.size());
  send(text);
}

// ---- pages ----------------------------------------------------------------------------------------

void Connection::dispatch() {
  state_ = State::Working;
  handover_.store(PageRunning, std::memory_order_relaxed);
  // The timer looks for a written answer no later than an idle connection would be closed.
  set_deadline(Clock::now() + settings().keep_alive_timeout);
  read_more();
  server_.workers.submit(loop_, shared_from_this());
}

void Connection::take_answer() {
  const Clock::time_point answered = answered_at_;
  send(body_, sent_by_worker_);
  // An idle connection's time runs from its answer, not from when the loop learnt of it.
  if (state_ == State::Idle) set_deadline(answered + settings().keep_alive_timeout);
}

void Connection::run_page() {
  const ServerSettings& s = settings();
  const auto answer = [&](pages::PageOutcome& outcome) {
    start_head(outcome.status, outcome.reason);
    // Every field the page set goes out as a line of its own, in order: Set-Cookie may come
    // several times.
    for (const auto& [name, value] : outcome.headers)
      if (!is_framing_field(name)) add_field(out_, name, value);
    page_body_ = std::move(outcome.body);
    page_note_ = std::move(outcome.log_text);
    end_head(outcome.content_type, page_body_.size());
  };
  const auto failed = [&](const pages::ScriptFailure& f) {
    server_.log("tavrelle serve: " + pages::failure_report_line(f));
    if (!server_.page_settings.error_page.empty()) {
      std::optional<pages::PageOutcome> error_page =
          pages::run_error_page(f, map_page_request(request_, page_, client_origin(request_, s.trusted_proxies)),
                                server_.page_settings, s.page, s.site.get(), server_.pages);
      if (error_page) return answer(*error_page);
    }
    start_head(500, reason_phrase(500));
    page_body_ = pages::failure_report_html(f);
    end_head(kHtml, page_body_.size());
  };
  try {
    std::shared_ptr<const pages::CompiledPage> page;
    try {
      page = server_.pages.get(page_, page_seen_ ? &*page_seen_ : nullptr);
    } catch (const pages::PageSyntaxError& e) {
      failed(pages::ScriptFailure{E_FAIL, u"Page compiler", utf16(e.what()), e.where()});
    } catch (const std::system_error&) {
      own_page(404, "Nothing is here.");
    }
    if (page) {
      Stream stream(*this);
      pages::PageOutcome outcome =
          pages::run_page(page, map_page_request(request_, page_, client_origin(request_, s.trusted_proxies)),
                          server_.page_settings, s.page, s.site.get(), &server_.pages, &stream);
      if (outcome.head_sent) {
        if (outcome.failure) server_.log("tavrelle serve: " + pages::failure_report_line(*outcome.failure));
        page_note_ = std::move(outcome.log_text);
        end_stream(std::move(outcome.body));
      } else if (outcome.failure) {
        failed(*outcome.failure);
      } else {
        answer(outcome);
      }
    }
  } catch (const std::exception& e) {
    server_.log("tavrelle serve: " + page_.virtual_path + ": " + e.what());
    if (streaming_)
      stream_broken_ = true;  // the head is out: no other answer can follow it
    else
      own_page(500, "The server failed to answer this request.");
  }
  if (stream_broken_) {
    asio::post(loop_.context, [self = shared_from_this()] { self->close(); });
    return;
  }
  // The answer starts out from here, as much as the socket takes at once: the client need not wait
  // for the loop to wake. The loop writes the rest, if any, and goes on with the connection.
  body_ = head_only_ ? std::string_view() : std::string_view(page_body_);
  sent_by_worker_ = send_now();
  answered_at_ = Clock::now();
  // Written whole, the answer is left for the loop to find when the client's next bytes come, unless
  // the loop waits already, or the server stops (and the loop may have looked before the answer
  // was written). A connection that closes after its answer is closed by the loop at once.
  int running = PageRunning;
  const bool left = sent_by_worker_ == out_.size() + body_.size() && !close_after_ &&
                    handover_.compare_exchange_strong(running, Answered);
  if (left && !(server_.stopping && claim_answer())) return;  // nothing of the connection is touched now
  if (!left) handover_.store(Taken);
  asio::post(loop_.context, [self = shared_from_this()] { self->take_answer(); });
}

std::size_t Connection::send_now() {
  iovec parts[2] = {{out_.data(), out_.size()}, {const_cast<char*>(body_.data()), body_.size()}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = body_.empty() ? 1 : 2;
  const ssize_t n = ::sendmsg(socket_.native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void Connection::stream_head(const pages::PageOutcome& head) {
  streaming_ = true;
  stream_chunked_ = request_.version() != 10;
  start_head(head.status, head.reason);
  if (!stream_chunked_) close_after_ = true;  // the end of the body is the end of the connection
  for (const auto& [name, value] : head.headers)
    if (!is_framing_field(name)) add_field(out_, name, value);
  end_streamed_head(out_, head.content_type, stream_chunked_, close_after_);
  iovec part{out_.data(), out_.size()};
  write_all(std::span(&part, 1));
  out_.clear();
}

bool Connection::stream_body(std::string_view bytes) {
  if (stream_broken_) return false;
  if (head_only_ || bytes.empty()) return true;
  streamed_bytes_ += bytes.size();
  auto data = const_cast<char*>(bytes.data());
  if (!stream_chunked_) {
    iovec part{data, bytes.size()};
    return write_all(std::span(&part, 1));
  }
  std::string size = chunk_size_line(bytes.size());
  iovec parts[3] = {{size.data(), size.size()}, {data, bytes.size()},
                    {const_cast<char*>(kChunkEnd.data()), kChunkEnd.size()}};
  return write_all(parts);
}

void Connection::end_stream(std::string rest) {
  streamed_bytes_ += rest.size();
  page_body_.clear();
  if (head_only_) return;
  if (!stream_chunked_) {
    page_body_ = std::move(rest);
    return;
  }
  if (!rest.empty()) {
    page_body_ = chunk_size_line(rest.size());
    page_body_ += rest;
    page_body_ += kChunkEnd;
  }
  page_body_ += kLastChunk;
}

bool Connection::client_connected() {
  if (stream_broken_) return false;
  pollfd p{socket_.native_handle(), POLLRDHUP, 0};
  return ::poll(&p, 1, 0) <= 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0;
}

bool Connection::write_all(std::span<iovec> parts) {
  if (stream_broken_) return false;
  const Clock::time_point deadline = Clock::now() + settings().write_timeout;
  std::size_t first = 0;
  while (first < parts.size()) {
    msghdr message{};
    message.msg_iov = parts.data() + first;
    message.msg_iovlen = parts.size() - first;
    const ssize_t n = ::sendmsg(socket_.native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || left <= 0) {
        stream_broken_ = true;
        return false;
      }
      pollfd p{socket_.native_handle(), POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left));
      continue;
    }
    auto done = static_cast<std::size_t>(n);
    while (first < parts.size() && done >= parts[first].iov_len) done -= parts[first++].iov_len;
    if (first < parts.size()) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
      parts[first].iov_len -= done;
    }
  }
  return true;
}

// ---- answering ------------------------------------------------------------------------------------

bool Connection::closes_after(int status) const {
  return status == 400 || refused_ || body_unread_ || !keep_alive_ || server_.stopping ||
         served_ + 1 >= kRequestsPerConnection;
}

void Connection::start_head(int status, std::string_view reason) {
  status_ = status;
  close_after_ = closes_after(status);
  out_.clear();
  begin_head(out_, status, reason);
}

void Connection::end_head(std::string_view content_type, std::size_t content_length) {
  http::end_head(out_, content_type, content_length, close_after_, request_.version() == 10);
}

void Connection::own_page(int status, std::string_view message, std::string_view field, std::string_view value) {
  start_head(status, reason_phrase(status));
  if (!field.empty()) add_field(out_, field, value);
  page_body_ = error_page(status, message);
  end_head(kHtml, page_body_.size());
}

void Connection::answer(int status, std::string_view message, std::string_view field, std::string_view value) {
  own_page(status, message, field, value);
  send(page_body_);
}

void Connection::refuse(const Refusal& r) {
  refused_ = true;
  answer(r.status, r.message);
}

void Connection::time_out() {
  refused_ = true;
  answer(408, "The request did not arrive in time.");
}

// Writes the head in out_, then `body` (none for HEAD), less what the worker wrote already.
void Connection::send(std::string_view body, std::size_t already_sent) {
  if (state_ == State::Closed) return;
  body_ = head_only_ ? std::string_view() : body;
  state_ = State::Writing;
  log_access(status_, streaming_ ? streamed_bytes_ : body_.size());
  const std::size_t head_left = already_sent < out_.size() ? out_.size() - already_sent : 0;
  const std::size_t body_sent = already_sent > out_.size() ? already_sent - out_.size() : 0;
  if (head_left == 0 && body_sent == body_.size()) {
    on_written({});
    return;
  }
  set_deadline(Clock::now() + settings().write_timeout);
  const std::array<asio::const_buffer, 2> buffers{asio::buffer(out_.data() + out_.size() - head_left, head_left),
                                                  asio::buffer(body_.data() + body_sent, body_.size() - body_sent)};
  asio::async_write(socket_, buffers,
                    [self = shared_from_this()](const error_code& ec, std::size_t) { self->on_written(ec); });
}

void Connection::on_written(const error_code& ec) {
  if (state_ == State::Closed) return;
  if (ec) {
    close();
    return;
  }
  ++served_;
  // The next page's body is a string of its own: an idle connection keeps none.
  page_body_ = std::string();
  if (close_after_ || server_.stopping) {
    linger();
    return;
  }
  begin_request();
  if (in_.size() > 0) {
    // The next request came with this one (pipelined).
    state_ = State::Reading;
    request_time_ = std::chrono::system_clock::now();
    set_deadline(Clock::now() + settings().request_timeout);
    parse();
  } else {
    set_deadline(Clock::now() + settings().keep_alive_timeout);
    read_more();
  }
}

void Connection::linger() {
  error_code ec;
  socket_.shutdown(tcp::socket::shutdown_send, ec);
  if (ec) {
    close();
    return;
  }
  state_ = State::Lingering;
  set_deadline(Clock::now() + kLingerTime);
  read_more();
}

void Connection::close() {
  if (state_ == State::Closed) return;
  state_ = State::Closed;
  error_code ec;
  socket_.close(ec);
  timer_.cancel();
  loop_.connections.erase(this);
  --server_.connections;
}

void Connection::log_access(int status, std::size_t body_bytes) {
  const auto& log = settings().access_log;
  if (!log) return;
  const ClientOrigin origin = client_origin(request_, settings().trusted_proxies);
  AccessRecord r;
  r.client = origin.address;
  r.time = state_ == State::Idle ? std::chrono::system_clock::now() : request_time_;
  r.method = request_.method();
  r.target = request_.target();
  r.protocol = request_.method().empty() ? std::string_view() : request_.protocol();
  r.status = status;
  r.body_bytes = body_bytes;
  r.referer = request_.field("Referer").value_or("");
  r.user_agent = request_.field("User-Agent").value_or("");
  r.page_note = page_note_;
  log->write(r);
}

// ---- deadlines ------------------------------------------------------------------------------------
// One timer per connection, armed for the nearest deadline. A deadline that moves later needs no new
// wait: the timer fires early and waits again for what is left.

void Connection::set_deadline(Clock::time_point t) {
  deadline_ = t;
  if (t < armed_for_) arm(t);
}

void Connection::arm(Clock::time_point t) {
  armed_for_ = t;
  timer_.expires_at(t);
  timer_.async_wait([self = shared_from_this()](const error_code& ec) { self->on_timer(ec); });
}

void Connection::on_timer(const error_code& ec) {
  if (ec == asio::error::operation_aborted || state_ == State::Closed) return;
  armed_for_ = Clock::time_point::max();
  if (state_ == State::Working) {
    // A page has its own time limit; the answer sets the next deadline. Until it is written, the
    // timer looks again now and then.
    if (claim_answer()) {
      take_answer();
    } else if (handover_.load() == PageRunning) {
      arm(Clock::now() + settings().keep_alive_timeout);
    }
    return;
  }
  if (Clock::now() < deadline_) {
    arm(deadline_);
    return;
  }
  switch (state_) {
    case State::Idle:
      close();  // nothing was asked: closed without an answer
      break;
    case State::Reading:
      time_out();
      break;
    default:
      close();  // the client does not read its answer, or lingers
      break;
  }
}

// ---- the server -----------------------------------------------------------------------------------

WebServer::Impl::Impl(ServerSettings s) : settings(std::move(s)), pages(settings.languages) {
  if (!settings.log) settings.log = [](const std::string& line) { std::cerr << line << std::endl; };
  if (settings.threads == 0) settings.threads = default_thread_count();
  if (settings.io_threads == 0) settings.io_threads = default_io_thread_count();
  if (settings.stop_timeout.count() == 0)
    settings.stop_timeout = settings.page.script_timeout + std::chrono::seconds(5);
  for (unsigned i = 0; i < settings.io_threads; ++i) loops.push_back(std::make_unique<Loop>(i));
  workers.start(settings.threads, settings.io_threads, [](Connection& c) { c.run_page(); });
}

WebServer::Impl::~Impl() {
  stopping = true;
  workers.finish();
  accept_retry.reset();
  acceptor.reset();
  loops.clear();
}

void WebServer::Impl::accept() {
  Loop& target = *loops[next_loop++ % loops.size()];
  acceptor->async_accept(target.context, [this, &target](const error_code& ec, tcp::socket socket) {
    if (stopping || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors, most likely: try again shortly rather than spin.
      accept_retry->expires_after(kAcceptRetry);
      accept_retry->async_wait([this](const error_code& e) {
        if (!e && !stopping) accept();
      });
      return;
    }
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto c = std::make_shared<Connection>(*this, target, std::move(socket));
    asio::post(target.context, [c] { c->start(); });
    accept();
  });
}

bool WebServer::Impl::run() {
  if (!acceptor) return false;
  pages::allow_pages_to_run();  // a server that was stopped before in this process serves again
  asio::post(loops[0]->context, [this] {
    if (!stopping) accept();
  });
  std::vector<std::thread> threads;
  for (auto& loop : loops) threads.emplace_back([l = loop.get()] { l->context.run(); });
  {
    std::unique_lock lock(stop_mutex);
    stop_wanted.wait(lock, [this] { return stop_requested; });
  }
  const auto drain = [this](std::chrono::milliseconds within) {
    const Clock::time_point until = Clock::now() + within;
    while (connections > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  drain(settings.stop_timeout);
  if (connections > 0) {
    // Pages still running end as pages out of time do, and their 500 answers go out.
    pages::stop_running_pages();
    drain(kStopGrace);
  }
  for (auto& loop : loops) {
    loop->guard.reset();
    loop->context.stop();
  }
  for (std::thread& t : threads) t.join();
  return true;
}

void WebServer::Impl::stop() {
  if (stopping.exchange(true)) return;
  asio::post(loops[0]->context, [this] {
    error_code ec;
    if (acceptor) acceptor->close(ec);
  });
  for (auto& loop : loops)
    asio::post(loop->context, [l = loop.get()] {
      const std::vector<Connection*> open(l->connections.begin(), l->connections.end());
      for (Connection* c : open) c->stop_if_idle();
    });
  {
    std::lock_guard lock(stop_mutex);
    stop_requested = true;
  }
  stop_wanted.notify_all();
}

// One worker per processor (at least 4): pages that compute keep every processor busy, and fewer
// workers leave processors idle under a page load (the calendar pop-ups answered a third less with
// half as many), while more only wait and switch. Pages that spend their time waiting (on a store,
// a lock, another server) want more (--threads).
unsigned default_thread_count() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max(4u, cores);
}

WebServer::WebServer(ServerSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

WebServer::~WebServer() { stop(); }

bool WebServer::bind(std::string& error) {
  Impl& s = *impl_;
  std::error_code fs_error;
  const fs::path root = fs::canonical(s.settings.root, fs_error);
  if (fs_error || !fs::is_directory(root, fs_error)) {
    error = "the site root " + s.settings.root.string() + " is not a folder";
    return false;
  }
  s.settings.root = root;
  s.page_settings = {root.string(), s.settings.objects, s.settings.error_page, std::nullopt};
  const std::string where =
      s.settings.port == 0 ? s.settings.address : s.settings.address + ":" + std::to_string(s.settings.port);
  asio::io_context& context = s.loops[0]->context;
  error_code ec;
  tcp::resolver resolver(context);
  const auto found = resolver.resolve(s.settings.address, std::to_string(s.settings.port),
                                      tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) {
    error = "cannot listen on " + where + ": " + (ec ? ec.message() : "no such address");
    return false;
  }
  const tcp::endpoint endpoint = found.begin()->endpoint();
  tcp::acceptor acceptor(context);
  // SO_REUSEADDR alone: a restarted server binds while old connections linger, and a port another
  // server holds is refused (SO_REUSEPORT would share it without a word).
  if (acceptor.open(endpoint.protocol(), ec) || acceptor.set_option(tcp::acceptor::reuse_address(true), ec) ||
      acceptor.bind(endpoint, ec) || acceptor.listen(kListenBacklog, ec)) {
    error = "cannot listen on " + where + ": " + ec.message();
    return false;
  }
  s.bound_port = acceptor.local_endpoint(ec).port();
  s.acceptor.emplace(std::move(acceptor));
  s.accept_retry.emplace(context);
  return true;
}

int WebServer::port() const { return impl_->bound_port; }

bool WebServer::run() { return impl_->run(); }

void WebServer::stop() { impl_->stop(); }

std::size_t WebServer::pages_running() const { return impl_->workers.busy(); }

}  // namespace tavrelle::http

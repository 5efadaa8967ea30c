#include "http/server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "core/log.h"
#include "http/compression.h"
#include "http/upgrade_handler.h"

namespace veltrano::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr auto kIdleTimeout = std::chrono::seconds(60);

struct upgrade_routes {
  std::map<std::string, std::shared_ptr<upgrade_handler>> by_path;
};

std::string_view sv(beast::string_view s) {
  return {s.data(), s.size()};
}

std::string path_of(beast::string_view target) {
  std::string_view t = sv(target);
  return std::string(t.substr(0, t.find('?')));
}

// One connection: reads requests one after another, answers each, keeps the connection
// open while both sides want keep-alive.
class http_session : public std::enable_shared_from_this<http_session> {
 public:
  http_session(tcp::socket socket, const router& routes, const upgrade_routes& upgrades)
      : stream_(std::move(socket)), routes_(routes), upgrades_(upgrades) {
    beast::error_code ec;
    auto ep = stream_.socket().remote_endpoint(ec);
    if (!ec) client_address_ = ep.address().to_string();
  }

  void start() {
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&http_session::do_read, shared_from_this()));
  }

 private:
  void do_read() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The route's own limit is applied once the path is known (on_header). Not boost::none:
    // Boost 1.74 compares a Content-Length against an empty limit as "over the limit".
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(kIdleTimeout);
    bhttp::async_read_header(
        stream_, buffer_, *parser_,
        beast::bind_front_handler(&http_session::on_header, shared_from_this()));
  }

  void on_header(beast::error_code ec, std::size_t) {
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::connection_reset || ec == asio::error::eof) {
      return close();
    }
    if (ec == bhttp::error::header_limit) return refuse(431, "Request header fields too large.");
    if (ec == bhttp::error::body_limit) return refuse(413, "Request body too large.");
    if (ec) return refuse(400, "Malformed request.");

    started_ = std::chrono::steady_clock::now();
    auto& req = parser_->get();
    std::string path = path_of(req.target());
    std::size_t limit = routes_.body_limit_for(path);
    if (auto len = parser_->content_length(); len && *len > limit) {
      return refuse(413, "Request body too large.");
    }
    parser_->body_limit(limit);
    bhttp::async_read(stream_, buffer_, *parser_,
                      beast::bind_front_handler(&http_session::on_read, shared_from_this()));
  }

  void on_read(beast::error_code ec, std::size_t) {
    if (ec == bhttp::error::body_limit) return refuse(413, "Request body too large.");
    if (ec) return refuse(400, "Malformed request.");
    auto req = parser_->release();
    parser_.reset();

    if (beast::websocket::is_upgrade(req)) {
      auto it = upgrades_.by_path.find(path_of(req.target()));
      if (it != upgrades_.by_path.end()) {
        stream_.expires_never();
        it->second->accept(stream_.release_socket(), std::move(req), client_address_);
        return;
      }
    }
    answer(req);
  }

  void answer(const bhttp::request<bhttp::string_body>& breq) {
    request req;
    req.method = std::string(breq.method_string());
    std::string_view target = sv(breq.target());
    auto q = target.find('?');
    req.raw_path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) req.query = std::string(target.substr(q + 1));
    auto decoded = percent_decode(req.raw_path);
    req.client_address = client_address_;
    const bool keep_alive = breq.keep_alive();
    if (!decoded || decoded->empty() || decoded->front() != '/') {
      send(req, response::from_error(core::bad_request("Malformed request path.")), false,
           breq.version());
      return;
    }
    req.path = std::move(*decoded);
    for (const auto& field : breq) {
      req.headers.add(std::string(field.name_string()), std::string(field.value()));
    }
    req.body = breq.body();

    response res;
    try {
      res = routes_.dispatch(req);
    } catch (const std::exception& e) {
      res = response::from_error(core::internal(std::string("unhandled exception: ") + e.what()));
    }
    compress_answer(req, res);
    send(req, std::move(res), keep_alive, breq.version());
  }

  void send(const request& req, response res, bool keep_alive, unsigned version) {
    const bool head = req.method == "HEAD";
    std::size_t bytes = 0;
    auto log = [&] {
      auto ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
              .count();
      char line[64];
      std::snprintf(line, sizeof line, " %d %zu %.1fms", res.status, bytes, ms);
      // The path only: query strings and headers carry tokens.
      core::log_info(req.method + " " + (req.raw_path.empty() ? "-" : req.raw_path) + line);
    };

    if (res.file_path) {
      bhttp::response<bhttp::file_body> out{static_cast<bhttp::status>(res.status), version};
      beast::error_code ec;
      out.body().open(res.file_path->c_str(), beast::file_mode::scan, ec);
      if (ec) {
        res = response::from_error(core::not_found());
      } else {
        for (const auto& [n, v] : res.headers.all()) out.set(n, v);
        out.keep_alive(keep_alive);
        out.prepare_payload();
        bytes = head ? 0 : out.body().size();
        log();
        if (head) {
          auto hdr = std::make_shared<bhttp::response<bhttp::empty_body>>(out.result(), version);
          for (const auto& f : out) hdr->set(f.name_string(), f.value());
          hdr->keep_alive(keep_alive);
          hdr->content_length(out.body().size());
          return write(hdr, keep_alive);
        }
        return write(std::make_shared<decltype(out)>(std::move(out)), keep_alive);
      }
    }

    auto out = std::make_shared<bhttp::response<bhttp::string_body>>(
        static_cast<bhttp::status>(res.status), version);
    for (const auto& [n, v] : res.headers.all()) out->set(n, v);
    out->keep_alive(keep_alive);
    const std::size_t size = res.body.size();
    if (!head) out->body() = std::move(res.body);
    out->prepare_payload();
    if (head) out->content_length(size);
    bytes = head ? 0 : size;
    log();
    write(out, keep_alive);
  }

  template <class Message>
  void write(std::shared_ptr<Message> msg, bool keep_alive) {
    if (msg->result() == bhttp::status::no_content ||
        msg->result() == bhttp::status::not_modified) {
      msg->content_length(boost::none);
    }
    auto self = shared_from_this();
    bhttp::async_write(stream_, *msg, [self, msg, keep_alive](beast::error_code ec, std::size_t) {
      self->on_write(ec, keep_alive);
    });
  }

  void on_write(beast::error_code ec, bool keep_alive) {
    if (ec) return fail(ec, "write");
    if (!keep_alive) return close();
    do_read();
  }

  // Answers a request that could not be read, then closes: its framing is unknown.
  void refuse(int status, std::string message) {
    started_ = std::chrono::steady_clock::now();
    request req;
    req.method = parser_ && parser_->is_header_done() ? std::string(parser_->get().method_string())
                                                      : std::string("-");
    if (parser_ && parser_->is_header_done()) req.raw_path = path_of(parser_->get().target());
    parser_.reset();
    send(req,
         response::json(status,
                        core::error{status, std::to_string(status), std::move(message)}.to_json()),
         false, 11);
  }

  void fail(beast::error_code ec, const char* what) {
    if (ec != asio::error::operation_aborted && ec != beast::error::timeout) {
      core::log_error(std::string("connection ") + what + ": " + ec.message());
    }
    close();
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  const router& routes_;
  const upgrade_routes& upgrades_;
  std::string client_address_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace

struct server::impl {
  const router& routes;
  std::string host;
  int port;
  unsigned threads;
  asio::io_context ioc;
  tcp::acceptor acceptor{ioc};
  asio::signal_set signals{ioc, SIGINT, SIGTERM};
  upgrade_routes upgrades;

  impl(const router& r, std::string h, int p, unsigned t)
      : routes(r),
        host(std::move(h)),
        port(p),
        threads(t ? t : std::max(1u, std::thread::hardware_concurrency())),
        ioc(static_cast<int>(threads)) {}

  void do_accept() {
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
      if (ec) {
        if (ec == asio::error::operation_aborted) return;
        core::log_error("accept: " + ec.message());
      } else {
        std::make_shared<http_session>(std::move(socket), routes, upgrades)->start();
      }
      do_accept();
    });
  }
};

server::server(const router& routes, std::string host, int port, unsigned threads)
    : impl_(std::make_unique<impl>(routes, std::move(host), port, threads)) {}

server::~server() = default;

void server::set_upgrade_handler(std::string path, std::shared_ptr<upgrade_handler> handler) {
  impl_->upgrades.by_path[std::move(path)] = std::move(handler);
}

core::status server::start() {
  beast::error_code ec;
  auto address = asio::ip::make_address(impl_->host, ec);
  if (ec) return core::error{2, "listen", "invalid --host " + impl_->host};
  tcp::endpoint ep{address, static_cast<unsigned short>(impl_->port)};
  auto& a = impl_->acceptor;
  a.open(ep.protocol(), ec);
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(ep, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    return core::error{2, "listen",
                       "cannot listen on " + impl_->host + ":" + std::to_string(impl_->port) +
                           ": " + ec.message()};
  }
  impl_->do_accept();
  impl_->signals.async_wait([this](beast::error_code, int) { stop(); });
  return core::ok_v;
}

int server::port() const {
  beast::error_code ec;
  auto ep = impl_->acceptor.local_endpoint(ec);
  return ec ? impl_->port : ep.port();
}

void server::run() {
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < impl_->threads; ++i) pool.emplace_back([this] { impl_->ioc.run(); });
  impl_->ioc.run();
  for (auto& t : pool) t.join();
}

void server::stop() {
  asio::post(impl_->ioc, [this] {
    beast::error_code ec;
    impl_->acceptor.close(ec);
    impl_->signals.cancel(ec);
    impl_->ioc.stop();
  });
}

}  // namespace veltrano::http

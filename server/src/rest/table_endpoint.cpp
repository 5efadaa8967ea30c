#include "rest/table_endpoint.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/bounded_json.h"
#include "core/thread_cpu_time.h"
#include "http/server.h"
#include "rest/prefer.h"
#include "rest/query_checker.h"
#include "rest/query_parser.h"
#include "rest/request_auth.h"
#include "rest/table_reader.h"
#include "rest/table_writer.h"
#include "rules/row_rules.h"
#include "rules/scope.h"

namespace veltrano::rest {
namespace {

http::response error_response(const core::error& e) {
  return http::response::from_error(e);
}

http::response json_text(int status, std::string body) {
  return http::response::text(status, std::move(body), "application/json; charset=utf-8");
}

// The body of a write: one object or an array of objects, each key a column of `t`; with a
// `columns` parameter only those keys are taken.
core::result<std::vector<nlohmann::json>> body_rows(const http::request& req,
                                                    const catalog::table& t, const checked_query& q,
                                                    bool allow_array) {
  auto parsed = core::parse_json(req.body);
  if (!parsed.ok()) return parsed.err();
  nlohmann::json body = std::move(parsed).value();
  std::vector<nlohmann::json> rows;
  if (body.is_object()) {
    rows.push_back(std::move(body));
  } else if (body.is_array() && allow_array) {
    for (auto& r : body) {
      if (!r.is_object()) {
        return core::bad_request("Every row of the body must be a JSON object.", "PGRST102");
      }
      rows.push_back(std::move(r));
    }
  } else {
    return core::bad_request(allow_array ? "The body must be a JSON object or an array of them."
                                         : "The body must be a JSON object.",
                             "PGRST102");
  }
  for (auto& row : rows) {
    if (!q.columns.empty()) {
      nlohmann::json kept = nlohmann::json::object();
      for (const catalog::column* c : q.columns) {
        if (auto it = row.find(c->name); it != row.end()) kept[c->name] = std::move(*it);
      }
      row = std::move(kept);
      continue;
    }
    for (const auto& item : row.items()) {
      if (!t.find(item.key())) return undefined_column(t, item.key());
    }
  }
  return rows;
}

http::response written(int status_with_body, int status_without,
                       const core::result<std::optional<std::string>>& r) {
  if (!r.ok()) return error_response(r.err());
  if (*r) return json_text(status_with_body, **r);
  return http::response::no_content(status_without);
}

http::response again_on_pool(std::chrono::microseconds expected = {}) {
  http::response res;
  res.again_on_pool = true;
  res.pool_cost = expected;
  return res;
}

}  // namespace

http::response table_endpoint::handle(const http::request& req, std::string_view name) const {
  const std::string& method = req.method;
  const bool is_read = method == "GET" || method == "HEAD";
  if (!is_read && method != "POST" && method != "PATCH" && method != "DELETE") {
    core::error e{405, "PGRST117", "Method " + method + " is not allowed here."};
    return error_response(e);
  }
  if (name.empty() || name.find('/') != std::string_view::npos) {
    return error_response(undefined_table(name));
  }
  // On an event loop a read (and a PATCH's or DELETE's search for its rows) may not write, nor
  // hold the loop's other connections for long. A shape that lately took long goes to the pool
  // at once, before any of its checks: the pool makes them all again.
  const bool on_loop = http::on_event_loop();
  const bool searches = method == "PATCH" || method == "DELETE";
  std::uint64_t shape = 0;
  if (is_read) shape = read_costs::shape_of(name, req.query, req.share.group);
  if (searches)
    shape = read_costs::shape_of(method + " " + std::string(name), req.query, req.share.group);
  if (shape && on_loop && costs_.costly(shape)) return again_on_pool(costs_.expected(shape));
  auto params = http::parse_query(req.query);
  if (!params) return error_response(core::bad_request("The query string is malformed."));
  auto tree = parse_query_tree(*params);
  if (!tree.ok()) return error_response(tree.err());
  auto table = find_table(svc_.schema, name);
  if (!table.ok()) return error_response(table.err());
  const catalog::table& t = **table;
  auto query = check_query(svc_.schema, t, *tree);
  if (!query.ok()) return error_response(query.err());
  const checked_query& q = *query;
  auto claims = request_claims(req, svc_.tokens);
  if (!claims.ok()) return error_response(claims.err());
  const prefer pref = parse_prefer(req.headers.get("prefer").value_or(""));
  if (is_read && svc_.before_read) {
    auto go = svc_.before_read(svc_.db, q, !on_loop);
    if (!go.ok()) return error_response(go.err());
    if (!*go) return again_on_pool();
  }
  // The budget counts from the request's arrival: time spent waiting for a loop's turn or for
  // the pool is the read's too.
  const auto now = std::chrono::steady_clock::now();
  read_time time{req.arrived + svc_.read_budget, std::nullopt, req.gone.get()};
  if (on_loop) time.hand_over = now + svc_.loop_share;
  const auto hand_over = [&] {
    // Its own work on the loop passed the loop's share: the pool counts it as slow from the
    // first, before its shape's average has caught up.
    const auto share = std::chrono::duration_cast<std::chrono::microseconds>(svc_.loop_share);
    costs_.at_least(shape, share);
    return again_on_pool(std::max(costs_.expected(shape), share));
  };

  if (is_read) {
    const bool head = method == "HEAD";
    auto answer = svc_.db.read([&](store::connection& conn) -> core::result<read_answer> {
      auto scope = rules::resolve_scope(conn, svc_.schema, *claims);
      if (!scope.ok()) return std::move(scope).err();
      return run_read(conn, q, *scope, !head, pref.count_exact, {}, time);
    });
    costs_.record(shape, std::chrono::steady_clock::now() - now);
    if (!answer.ok()) return error_response(answer.err());
    if (answer->handed_over) return hand_over();
    http::response res = json_text(200, head ? std::string() : std::move(answer->body));
    if (pref.count_exact) {
      res.headers.set("Content-Range",
                      content_range(q.offset.value_or(0), answer->rows, *answer->total));
    }
    return res;
  }

  if (method != "POST" && !q.has_filters()) {
    return error_response(core::bad_request(method + " needs at least one filter.", "21000"));
  }
  std::vector<nlohmann::json> rows;
  if (method != "DELETE") {
    auto parsed = body_rows(req, t, q, method == "POST");
    if (!parsed.ok()) return error_response(parsed.err());
    rows = std::move(parsed).value();
    if (method == "POST" && rows.size() > rules::insert_row_limit(t)) {
      return error_response(core::bad_request(
          "At most " + std::to_string(rules::insert_row_limit(t)) + " rows per insert."));
    }
  }
  // A PATCH's or DELETE's rows are found as a read finds them: on a reader, within a read's
  // budget, on the pool under its clinic's share when costly. The writer's turn, which every
  // clinic's writes wait for, only checks the rows found again. A search's cost is its own work
  // on the reader: time it waited for one, or for a core, says nothing of the shape. A write
  // that names its row by a unique key is one lookup: it is found in the writer's turn, and
  // never waits behind its clinic's reads for a reader or the pool.
  const bool by_key = searches && names_one_row(q);
  store::rows found;
  if (searches && !by_key) {
    const auto op = method == "PATCH" ? rules::operation::update : rules::operation::remove;
    std::chrono::nanoseconds work{0};
    auto search = svc_.db.read([&](store::connection& conn) -> core::result<target_answer> {
      const auto began = core::thread_cpu_time();
      auto scope = rules::resolve_scope(conn, svc_.schema, *claims);
      if (!scope.ok()) return std::move(scope).err();
      auto r = find_target_rows(conn, q, *scope, op, time);
      work = core::thread_cpu_time() - began;
      return r;
    });
    costs_.record(shape, work);
    if (!search.ok()) return error_response(search.err());
    if (search->handed_over) return hand_over();
    found = std::move(search->rows);
  }
  using written_rows = core::result<std::optional<std::string>>;
  // Shared: the query cannot be copied, and the write may be handed on before it runs.
  auto work = [&svc = svc_, claims = std::move(*claims),
               q = std::make_shared<const checked_query>(std::move(*query)), rows = std::move(rows),
               found = std::move(found), pref, method,
               by_key](store::connection& conn) mutable -> written_rows {
    auto scope = rules::resolve_scope(conn, svc.schema, claims);
    if (!scope.ok()) return std::move(scope).err();
    table_writer writer(conn, *scope, svc.changes, svc.guard_delete, svc.write_budget,
                        svc.write_clock);
    if (method == "POST") {
      return writer.insert(*q, std::move(rows), pref.merge_duplicates, pref.representation);
    }
    if (method == "PATCH") {
      if (by_key) return writer.update(*q, std::move(rows.front()), pref.representation);
      return writer.update(*q, std::move(rows.front()), found, pref.representation);
    }
    if (by_key) return writer.remove(*q, pref.representation);
    return writer.remove(*q, found, pref.representation);
  };
  const bool post = method == "POST";
  auto answer = [post](const written_rows& r) {
    return post ? written(201, 201, r) : written(200, 204, r);
  };
  if (!on_loop) return answer(svc_.db.write(work));
  // On a loop the write is queued for the writer and answered once its group has committed;
  // the loop serves its other connections meanwhile.
  http::response res;
  res.later = [&db = svc_.db, work = std::move(work),
               answer](http::response::reply_fn reply) mutable {
    db.write_then(std::move(work), [reply = std::move(reply), answer](written_rows r) {
      reply([answer, r = std::move(r)] { return answer(r); });
    });
  };
  return res;
}

}  // namespace veltrano::rest

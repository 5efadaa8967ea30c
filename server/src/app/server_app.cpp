#include "app/server_app.h"

#include <filesystem>
#include <iostream>

#include "app/api_key.h"
#include "auth/routes.h"
#include "auth/secrets.h"
#include "auth/service.h"
#include "billing/finance_figures.h"
#include "billing/payment_procedures.h"
#include "booking/procedures.h"
#include "catalog/catalog.h"
#include "consent/link_expiry.h"
#include "consent/procedures.h"
#include "core/log.h"
#include "core/memory_return.h"
#include "functions/clinic_zone.h"
#include "functions/otp_stand_in.h"
#include "functions/routes.h"
#include "functions/service.h"
#include "http/security_headers.h"
#include "http/server.h"
#include "http/static_files.h"
#include "operations/procedures.h"
#include "outbound/make_mailer.h"
#include "outbound/whatsapp_setup.h"
#include "realtime/hub.h"
#include "rest/request_share.h"
#include "rest/routes.h"
#include "rest/rpc_registry.h"
#include "rest/service.h"
#include "rpc/calendar_days.h"
#include "rpc/core_procedures.h"
#include "rpc/dashboard_cards.h"
#include "rpc/dashboard_sheets.h"
#include "rpc/patient_list.h"
#include "schedule/scheduled_sends.h"
#include "security/guarded_delete.h"
#include "security/procedures.h"
#include "security/service.h"
#include "storage/routes.h"
#include "storage/service.h"
#include "storage/sweep.h"
#include "store/data_folder_lock.h"
#include "store/database.h"

namespace veltrano::app {
namespace {

int fail(const std::string& what) {
  std::cerr << "veltrano-server: " << what << "\n";
  return 2;
}

}  // namespace

int run_server(const core::settings& settings) {
  const std::string https_origin = http::https_origin_of(settings.effective_site_url());
  // An HTTPS-only site without a proxy the server believes would send every request back to
  // itself, round and round.
  if (!https_origin.empty() && settings.trusted_proxy.empty()) {
    return fail("--site-url " + settings.effective_site_url() +
                " is an https address, which this server reaches only through a proxy that "
                "speaks HTTPS for it: set --trusted-proxy to that proxy's address");
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(settings.web_dir, ec)) {
    return fail("the web client folder " + settings.web_dir.string() +
                " does not exist; build it with `npm run build` or pass --web DIR");
  }
  std::filesystem::create_directories(settings.data_dir, ec);
  if (ec)
    return fail("cannot create the data folder " + settings.data_dir.string() + ": " +
                ec.message());
  // Held until the process ends: a second server on the folder stops here, before its database.
  auto folder = store::data_folder_lock::take(settings.data_dir);
  if (!folder) return fail(folder.err().message);

  // The event loops and the blocking pool keep readers of their own; the shared ones serve
  // the change hub's dispatcher, the send timer and start-up.
  auto db =
      store::database::open(settings.data_dir / store::data_folder_lock::database_file,
                            {.readers = 4,
                             .durability = settings.durable_commits ? store::durability::full
                                                                    : store::durability::normal});
  if (!db) return fail("cannot open the database: " + db.err().message);
  if (auto st = store::run_migrations(**db, VELTRANO_MIGRATIONS_DIR); !st) {
    return fail("migration failed: " + st.err().message);
  }
  auto cat = (*db)->read([](store::connection& c) { return catalog::catalog::load(c); });
  if (!cat) return fail("cannot read the schema: " + cat.err().message);

  auto jwt_secret = auth::load_or_create_secret(settings);
  if (!jwt_secret) return fail(jwt_secret.err().message);
  auto mailer = outbound::make_mailer(settings);
  auth::service auth_service(**db, settings, *mailer, *jwt_secret);

  http::router routes;
  // Made before the parts that hold its connections (the change hub), so it goes last: its
  // event loop must outlive every socket.
  http::server_options listening;
  listening.trusted_proxy = settings.trusted_proxy;
  listening.https_origin = https_origin;
  listening.budget = std::chrono::milliseconds(settings.read_budget_ms);
  http::server server(routes, settings.host, settings.port, settings.threads, 0, listening);
  server.on_thread_start([&database = **db, &server](bool event_loop) {
    // A loop's reads share a snapshot for a short while (a change committed here ends it at
    // once); the pool's reads, slower and fewer, each take their own.
    std::function<bool()> on_hold;
    if (event_loop) {
      on_hold = [&database, &server] {
        return server.later_on_this_loop(std::chrono::milliseconds(20),
                                         [&database] { database.end_held_snapshot(); });
      };
    }
    if (auto st = database.keep_reader_for_this_thread(std::move(on_hold)); !st) {
      core::log_error("a server thread reads through the shared readers: " + st.err().message);
    }
  });
  routes.set_guard(require_api_key(settings.anon_key));
  auth::register_routes(routes, auth_service);

  // One key digests every verification code and the master passwords.
  auto code_key = auth::server_secret(settings.data_dir, "code_hmac");
  if (!code_key) return fail(code_key.err().message);
  auto whatsapp = outbound::make_whatsapp_sender(settings);
  functions::otp_stand_in otp(*whatsapp, *code_key, {});
  if (auto zone = functions::use_clinic_zone(settings.clinic_zone); !zone)
    return fail(zone.err().message);
  functions::service::options function_options;
  function_options.data_dir = settings.data_dir;
  function_options.read_budget = std::chrono::milliseconds(settings.read_budget_ms);
  function_options.clinic_storage_bytes = settings.clinic_storage_bytes();
  functions::service function_service(**db, *cat, auth_service.verifier(), *mailer, *whatsapp, otp,
                                      *code_key, function_options);
  functions::register_routes(routes, function_service);

  rest::rpc_registry procedures;
  rpc::register_core_procedures(procedures);
  rpc::register_dashboard_procedures(procedures);
  rpc::register_dashboard_cards(procedures);
  rpc::register_calendar_days(procedures);
  rpc::register_patient_list_procedures(procedures);
  booking::register_procedures(procedures);
  consent::register_procedures(procedures);
  billing::register_payment_procedures(procedures);
  billing::register_finance_figures(procedures);
  operations::register_procedures(procedures);
  security::service security_service(otp, *code_key);
  security::register_procedures(procedures, security_service);
  storage::service files{**db, *cat, auth_service.verifier(), settings.data_dir,
                         settings.clinic_storage_bytes()};
  storage::register_routes(routes, files);
  // Before any request: what writes that never committed left behind.
  if (auto swept = storage::sweep_unnamed_files(**db, files.tree()); !swept)
    core::log_error("the stored files were not swept: " + swept.err().message);

  // Every committed change of a published table goes to the hub, which fans it out to the
  // subscribers allowed to read the row.
  auto changes = std::make_shared<realtime::hub>(
      realtime::hub_context{**db, *cat, auth_service.verifier()}, settings.anon_key);
  rest::service rest_service{**db,
                             *cat,
                             auth_service.verifier(),
                             procedures,
                             *changes,
                             [](store::connection& c, const catalog::table& t,
                                const rules::scope& s, const nlohmann::json& old_row) {
                               return security::guarded_row_delete_allowed(c, t, s, old_row);
                             },
                             consent::expire_before_read,
                             std::chrono::milliseconds(settings.read_budget_ms)};
  rest::register_routes(routes, rest_service);
  routes.set_share_rule(rest::request_share(**db, *cat, auth_service.verifier()));
  const auto web_root = std::filesystem::absolute(settings.web_dir);
  routes.set_fallback(
      [web_root](const http::request& req) { return http::serve_static(web_root, req); });

  auto send_times = schedule::read_send_times(settings);
  if (!send_times) return fail(send_times.err().message);
  server.set_upgrade_handler("/realtime/v1/websocket", changes);
  if (auto st = server.start(); !st) return fail(st.err().message);
  // Only a server that listens sends on its own: one that cannot start exits before any send.
  schedule::send_timer scheduled_sends(
      function_service, *send_times,
      [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
      },
      std::chrono::seconds(30));
  // Large answers leave their memory with the threads that built them; it goes back while idle.
  core::memory_return memory;
  core::settings shown = settings;
  shown.port = server.port();
  std::cout << "Veltrano is listening on " << shown.own_url() << std::endl;
  server.run();
  core::log_info("stopped");
  return 0;
}

}  // namespace veltrano::app

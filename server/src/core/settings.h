#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace veltrano::core {

// The server's settings. Every one is a flag (`--name value`) and a `VELTRANO_NAME`
// environment variable; a flag wins over the environment, the environment over the default.
struct settings {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::filesystem::path data_dir = "data";
  std::filesystem::path web_dir = "web/dist";
  unsigned threads = 0;  // event loops; 0: the cores the server may run on
  // The longest a table read may run before it answers an error; far above any screen's read.
  int read_budget_ms = 30'000;
  // --durability full: a write answers once its commit is synced to disk (a power cut loses
  // nothing answered); normal (false): once it is in the log, synced only as the log is copied
  // back (a killed process loses nothing answered, a power cut may lose the last commits).
  bool durable_commits = true;
  // The reverse proxy in front of the server, whose X-Forwarded-For names the client; empty:
  // the TCP peer is the client.
  std::string trusted_proxy;
  // What one client address may ask for: accounts made in an hour, and password sign-ins (right
  // or wrong) and session refreshes in 10 minutes; past that 429 with Retry-After. Far above
  // what a clinic's front desk behind one address asks for.
  int address_sign_ups = 20;
  int address_sign_ins = 40;
  int address_refreshes = 120;
  // What one clinic's stored files (uploads and reports) may take together, in GB; far above
  // what a busy clinic stores in years.
  int clinic_storage_gb = 50;

  // Public identifier every client request carries in `apikey`; public by design, so a
  // development default is acceptable.
  std::string anon_key = "veltrano-local-anon-key";
  // The web client's address: allowed redirect origin and base of mailed links.
  // Empty: the server's own address.
  std::string site_url;
  // Signing secret for access tokens; empty: generated once into the data folder.
  std::string jwt_secret;

  // Outbound mail: empty smtp_url means the local mail drop under <data>/mail/.
  std::string smtp_url;
  std::string smtp_user;
  std::string smtp_password;
  std::string mail_from = "Veltrano <no-reply@veltrano.local>";
  // Outbound WhatsApp: empty url means the local log provider.
  std::string whatsapp_url;
  std::string whatsapp_token;

  // The clinics' local time and the times of the scheduled sends (HH:MM, local).
  std::string clinic_zone = "Asia/Kolkata";
  std::string reminder_time = "10:00";           // day-before appointment reminders
  std::string same_day_reminder_lead = "02:00";  // how long before an appointment
  std::string daily_summary_time = "08:00";
  std::string report_time = "09:00";  // weekly (Mondays) and monthly (the 1st) reports

  // The server's own address as clients reach it, e.g. "http://127.0.0.1:8080".
  std::string own_url() const;
  // site_url when set, else own_url().
  std::string effective_site_url() const;
  std::int64_t clinic_storage_bytes() const;
};

// Parses flags over environment variables over defaults. `--help` and unknown flags are
// errors whose message is the text to print.
result<settings> parse_settings(const std::vector<std::string>& args,
                                const char* const* environment);

}  // namespace veltrano::core

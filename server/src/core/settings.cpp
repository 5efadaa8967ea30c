/*
 * Builds the server's settings from one table of options, so that a flag, its environment
 * variable, its check and its help line all come from the same entry. Parsing starts from the
 * defaults, applies the environment in the table's order and then the arguments in the order
 * given, so a later value replaces an earlier one. The first value refused ends the parse, and no
 * partly filled settings come back. The member functions work out addresses and a byte limit from
 * the stored fields at each call.
 */
#include "core/settings.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <map>

namespace veltrano::core {
namespace {

// apply both checks the text and stores it, so a value meets the same limits whether it came from
// a flag or from the environment.
struct option {
  std::string help;
  std::function<status(settings&, const std::string&)> apply;
};

// Stores into out only when the whole text is a number from lo to hi, both included; otherwise out
// keeps what it had. from_chars takes no leading space or plus sign, and the end check refuses
// trailing text: for "80x" it stops at the x. Empty text and numbers too large for an int are
// reported through ec.
status parse_int(const std::string& text, int lo, int hi, int& out, const std::string& name) {
  int v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || v < lo || v > hi) {
    return bad_request("--" + name + " takes a whole number from " + std::to_string(lo) + " to " +
                       std::to_string(hi));
  }
  out = v;
  return ok_v;
}

// The pointer to member says which field to fill. Any text is accepted, an empty one included.
auto text_option(std::string settings::*member) {
  return [member](settings& s, const std::string& v) -> status {
    s.*member = v;
    return ok_v;
  };
}

// name is copied into the closure because the table keeps the closure long after this call has
// returned.
auto int_option(int settings::*member, int lo, int hi, std::string name) {
  return [member, lo, hi, name](settings& s, const std::string& v) {
    return parse_int(v, lo, hi, s.*member, name);
  };
}

// Built at the first call and unchanged afterwards, so iterators into it stay valid. The map sorts
// by flag name, which sets the order of the help lines and of the environment pass.
const std::map<std::string, option>& options() {
  static const std::map<std::string, option> table = {
      {"host", {"address to listen on (127.0.0.1)", text_option(&settings::host)}},
      {"port",
       {"port to listen on (8080)",
        [](settings& s, const std::string& v) { return parse_int(v, 0, 65535, s.port, "port"); }}},
      {"data",
       {"data folder (./data)",
        [](settings& s, const std::string& v) -> status {
          // A path field, which text_option cannot point to because it takes a std::string member.
          s.data_dir = v;
          return ok_v;
        }}},
      {"web",
       {"built web client folder (web/dist)",
        [](settings& s, const std::string& v) -> status {
          s.web_dir = v;
          return ok_v;
        }}},
      {"threads",
       {"event loops, one thread each (the cores the server may run on)",
        [](settings& s, const std::string& v) -> status {
          // The field is unsigned, so the number is read into an int first, and the lower bound of
          // 0 keeps the cast from wrapping. Refused text leaves n at 0, but the error returned
          // then discards the whole settings.
          int n = 0;
          auto st = parse_int(v, 0, 1024, n, "threads");
          s.threads = static_cast<unsigned>(n);
          return st;
        }}},
      {"read-budget-ms",
       {"longest a table read may run, in milliseconds (30000)",
        [](settings& s, const std::string& v) {
          return parse_int(v, 100, 3'600'000, s.read_budget_ms, "read-budget-ms");
        }}},
      {"durability",
       {"full: a write answers once it is synced to disk; normal: once it is in the log (full)",
        [](settings& s, const std::string& v) -> status {
          // Compared exactly, so "Full" is refused instead of quietly counting as normal.
          if (v != "full" && v != "normal") return bad_request("--durability takes full or normal");
          s.durable_commits = v == "full";
          return ok_v;
        }}},
      {"trusted-proxy",
       {"address of the reverse proxy whose X-Forwarded-For names the client (none)",
        text_option(&settings::trusted_proxy)}},
      {"address-sign-ups",
       {"accounts one client address may make in an hour (20)",
        int_option(&settings::address_sign_ups, 1, 1'000'000, "address-sign-ups")}},
      {"address-sign-ins",
       {"password sign-ins one client address may try in 10 minutes (40)",
        int_option(&settings::address_sign_ins, 1, 1'000'000, "address-sign-ins")}},
      {"address-refreshes",
       {"session refreshes one client address may make in 10 minutes (120)",
        int_option(&settings::address_refreshes, 1, 1'000'000, "address-refreshes")}},
      {"clinic-storage-gb",
       {"GB one clinic's stored files, uploads and reports, may take together (50)",
        int_option(&settings::clinic_storage_gb, 1, 1'000'000, "clinic-storage-gb")}},
      {"anon-key", {"public key clients send as apikey", text_option(&settings::anon_key)}},
      {"site-url",
       {"the web client's address (the server's own)", text_option(&settings::site_url)}},
      {"jwt-secret",
       {"access-token signing secret (generated into the data folder)",
        text_option(&settings::jwt_secret)}},
      {"smtp-url",
       {"SMTP server, e.g. smtps://host:465 (local mail drop)", text_option(&settings::smtp_url)}},
      {"smtp-user", {"SMTP user name", text_option(&settings::smtp_user)}},
      {"smtp-password", {"SMTP password", text_option(&settings::smtp_password)}},
      {"mail-from", {"sender address of outgoing mail", text_option(&settings::mail_from)}},
      {"whatsapp-url",
       {"WhatsApp sending service address (local log)", text_option(&settings::whatsapp_url)}},
      {"whatsapp-token",
       {"WhatsApp sending service bearer token", text_option(&settings::whatsapp_token)}},
      {"clinic-zone",
       {"the clinics' time zone (Asia/Kolkata)", text_option(&settings::clinic_zone)}},
      {"reminder-time",
       {"day-before reminders, local HH:MM (10:00)", text_option(&settings::reminder_time)}},
      {"same-day-reminder-lead",
       {"same-day reminder, HH:MM before (02:00)", text_option(&settings::same_day_reminder_lead)}},
      {"daily-summary-time",
       {"doctors' daily summary, local HH:MM (08:00)", text_option(&settings::daily_summary_time)}},
      {"report-time",
       {"weekly and monthly reports, local HH:MM (09:00)", text_option(&settings::report_time)}},
  };
  return table;
}

// read-budget-ms becomes VELTRANO_READ_BUDGET_MS; dashes turn into underscores because shells do
// not take a dash in a variable name.
std::string env_name(const std::string& flag) {
  std::string out = "VELTRANO_";
  for (char c : flag) out.push_back(c == '-' ? '_' : static_cast<char>(std::toupper(c)));
  return out;
}

// Prints the fixed help texts, not the values in force, so a secret that was set does not appear
// here.
std::string usage() {
  std::string out = "usage: veltrano-server [--flag value]...\n";
  for (const auto& [name, opt] : options()) {
    out += "  --" + name + " (" + env_name(name) + "): " + opt.help + "\n";
  }
  return out;
}

}  // namespace

std::string settings::own_url() const {
  const std::string shown = host == "0.0.0.0" ? "127.0.0.1" : host;
  return "http://" + shown + ":" + std::to_string(port);
}

std::int64_t settings::clinic_storage_bytes() const {
  // Widened before multiplying: the default of 50 GB is 50,000,000,000 bytes, more than a 32-bit
  // int holds.
  return static_cast<std::int64_t>(clinic_storage_gb) * 1'000'000'000;
}

std::string settings::effective_site_url() const {
  return site_url.empty() ? own_url() : site_url;
}

result<settings> parse_settings(const std::vector<std::string>& args,
                                const char* const* environment) {
  settings s;
  std::map<std::string, std::string> env;
  // The array ends at a null pointer, and a null environment counts as an empty one.
  for (auto e = environment; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Splits at the first equals sign, so the value may contain more of them. If a name is
    // repeated, emplace keeps the first.
    if (eq) env.emplace(std::string(*e, eq), std::string(eq + 1));
  }
  // Runs before the flags so that they overwrite it. A variable is checked even when a flag would
  // replace it, so a bad one still ends the parse.
  for (const auto& [name, opt] : options()) {
    auto it = env.find(env_name(name));
    if (it == env.end()) continue;
    auto st = opt.apply(s, it->second);
    // The message from apply names the flag, so the variable's name goes in front to show where
    // the bad value came from.
    if (!st) return error{2, "usage", env_name(name) + ": " + st.err().message};
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help carries code 0 and usage mistakes carry 2, which lets a caller tell them apart.
    if (a == "--help" || a == "-h") return error{0, "usage", usage()};
    if (a.rfind("--", 0) != 0)
      return error{2, "usage", "unexpected argument " + a + "\n" + usage()};
    std::string name = a.substr(2), value;
    if (auto eq = name.find('='); eq != std::string::npos) {
      // For --port=9090 the value "9090" is copied out before resize cuts the name down to "port".
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, and i moves past it so that it is not
      // read as a flag.
      value = args[++i];
    } else {
      return error{2, "usage", "--" + name + " needs a value"};
    }
    auto it = options().find(name);
    if (it == options().end()) return error{2, "usage", "unknown flag --" + name + "\n" + usage()};
    auto st = it->second.apply(s, value);
    if (!st) return error{2, "usage", st.err().message};
  }
  return s;
}

}  // namespace veltrano::core

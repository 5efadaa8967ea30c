// libFuzzer entry: every remote procedure (POST /rest/v1/rpc/{name}) and every server-side
// function (POST /functions/v1/{name}, /otp/...) called with arguments made from the bytes,
// through the same routes the server serves, against a migrated database with one clinic.
//   byte 0: which procedure or function;   byte 1: the caller (owner, staff, anonymous) and
//   whether the rest is sent as it is (raw body) or read as a recipe for a JSON object whose
//   keys are the words the server's sources use.
// An answer of any status is fine; a crash, a hang, a sanitizer report or an exhausted stack is
// not. Exceptions end as a 500, as the server turns them into one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "auth/crypto.h"
#include "auth/token_signer.h"
#include "auth/token_verifier.h"
#include "billing/finance_figures.h"
#include "billing/payment_procedures.h"
#include "booking/procedures.h"
#include "consent/procedures.h"
#include "functions/clinic_zone.h"
#include "functions/otp_stand_in.h"
#include "functions/routes.h"
#include "functions/service.h"
#include "http/router.h"
#include "migrated_database.h"
#include "operations/procedures.h"
#include "outbound/mailer.h"
#include "outbound/whatsapp_sender.h"
#include "procedure_words.inc"
#include "rest/change_sink.h"
#include "rest/routes.h"
#include "rest/rpc_registry.h"
#include "rest/service.h"
#include "rpc/core_procedures.h"
#include "security/guarded_delete.h"
#include "security/procedures.h"
#include "security/service.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;
using namespace veltrano;

// Signs the callers' tokens in member() and checks them in world's verifier; with two different
// secrets every signed-in call would be refused.
const std::string jwt_secret = "fuzz-procedure-args-secret-0123456789";

// Reports success without sending, so procedures go on past their mail step and nothing leaves the
// process.
class quiet_mailer : public outbound::mailer {
 public:
  core::status send(const outbound::mail_message&) override { return core::ok_v; }
};

// Gives the same made-up receipt for each message, which keeps callers on their success path.
class quiet_whatsapp : public outbound::whatsapp_sender {
 public:
  core::result<outbound::whatsapp_receipt> send(const outbound::whatsapp_message&) override {
    return outbound::whatsapp_receipt{"fuzz", 0.1};
  }
};

// Reads the fuzzer's bytes as choices; past the end every choice is 0.
class recipe {
 public:
  // Keeps a pointer to the input and copies nothing, so a recipe must not outlive the call that
  // was given the bytes.
  recipe(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Most significant byte first: 0x01 0x02 read with number(2) is 258. If only the 0x01 is left,
  // the missing byte counts as 0 and the result is 256.
  std::uint64_t number(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | byte();
    return v;
  }
  // Gives fewer bytes when fewer are left: asking for 10 with 3 to go returns 3. The cut also
  // keeps at_ from passing size_.
  std::string bytes(std::size_t n) {
    n = std::min(n, size_ - std::min(at_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Everything a call needs, built once and shared by all inputs, so rows one input writes are there
// for the next. Members are destroyed in reverse order: the folder comes first to outlast the open
// database, and each service comes after the parts it refers to.
struct world {
  testkit::temp_dir dir;
  std::unique_ptr<store::database> db;
  std::unique_ptr<catalog::catalog> schema;
  auth::token_verifier verifier{jwt_secret};
  quiet_mailer mail;
  quiet_whatsapp whatsapp;
  std::unique_ptr<functions::otp_stand_in> otp;
  std::unique_ptr<functions::service> functions;
  std::unique_ptr<security::service> security;
  rest::rpc_registry procedures;
  rest::no_change_sink changes;
  std::unique_ptr<rest::service> rest;
  http::router router;
  std::vector<std::string> paths;
  // Filled by insert() while the world is built: 11 ids, from the clinic to the appointment.
  std::vector<std::string> ids;  // rows the arguments may name
  std::string tokens[2];         // the owner (admin) and a receptionist

  // The statement must end in RETURNING with a text id as its first column. A failed or empty
  // insert aborts, since fuzzing without the starting rows would exercise little.
  std::string insert(const std::string& sql, const std::vector<store::value>& params) {
    auto r = db->write([&](store::connection& c) { return c.query(sql, params); });
    if (!r.ok() || r->data.empty()) std::abort();
    std::string id = std::get<std::string>(r->data[0][0]);
    ids.push_back(id);
    return id;
  }

  // Makes the user, the clinic membership and the staff row that share one role, then returns a
  // signed token for that user. It is dated 365 days ahead so that a long run does not outlive it.
  std::string member(const std::string& clinic, const std::string& name, const char* role) {
    const std::string user =
        insert("INSERT INTO users (email, password_hash) VALUES (?, 'x') RETURNING id",
               {name + "@f.test"});
    insert(
        "INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, ?, 1) "
        "RETURNING id",
        {clinic, user, std::string(role)});
    insert("INSERT INTO staff (user_id, clinic_id, name, role) VALUES (?, ?, ?, ?) RETURNING id",
           {user, clinic, name, std::string(role)});
    auth::token_signer signer(jwt_secret);
    return signer.sign(auth::claims{user, name + "@f.test", auth::unix_now() + 365 * 86400},
                       auth::unix_now());
  }

  // The order matters: rows need the migrated schema, services need the database and catalog, and
  // the path list needs the filled registry. Any set-up failure aborts at once.
  world() {
    auto m = testkit::open_migrated(dir.path() / "fuzz.db");
    if (!m.ok() || !functions::use_clinic_zone("Asia/Kolkata").ok()) std::abort();
    db = std::move(m->db);
    schema = std::make_unique<catalog::catalog>(std::move(m->schema));
    const std::string clinic = insert("INSERT INTO clinics (name) VALUES ('F') RETURNING id", {});
    insert("INSERT INTO clinic_settings (clinic_id, phone) VALUES (?, '919800000001') RETURNING id",
           {clinic});
    tokens[0] = member(clinic, "owner", "admin");
    tokens[1] = member(clinic, "desk", "receptionist");
    const std::string patient = insert(
        "INSERT INTO patients (clinic_id, name, phone) VALUES (?, 'P', '9876543210') RETURNING id",
        {clinic});
    insert(
        "INSERT INTO invoices (clinic_id, patient_id, invoice_number, total_amount, status) "
        "VALUES (?, ?, 'INV-1', 500, 'pending') RETURNING id",
        {clinic, patient});
    // The date and time are also in value_of's list of dates, so an input can hit this very slot.
    insert(
        "INSERT INTO appointments (clinic_id, patient_id, date, time) VALUES (?, ?, "
        "'2030-01-02', '10:00') RETURNING id",
        {clinic, patient});

    // The same key goes to the function service and the security service below, as in the real
    // server, where one key digests all codes.
    otp = std::make_unique<functions::otp_stand_in>(whatsapp, "key",
                                                    functions::otp_stand_in::options{});
    functions::service::options opts;
    opts.data_dir = dir.path();
    functions = std::make_unique<functions::service>(*db, *schema, verifier, mail, whatsapp, *otp,
                                                     "key", opts);
    functions::register_routes(router, *functions);
    security = std::make_unique<security::service>(*otp, "key");
    rpc::register_core_procedures(procedures);
    booking::register_procedures(procedures);
    consent::register_procedures(procedures);
    billing::register_payment_procedures(procedures);
    billing::register_finance_figures(procedures);
    operations::register_procedures(procedures);
    security::register_procedures(procedures, *security);
    rest = std::make_unique<rest::service>(rest::service{
        *db, *schema, verifier, procedures, changes,
        [](store::connection& c, const catalog::table& t, const rules::scope& s, const json& row) {
          return security::guarded_row_delete_allowed(c, t, s, row);
        }});
    rest::register_routes(router, *rest);
    // Read after every registration above, or the later procedures would be left out. The entry
    // point picks a path with one byte, so at most 256 can be reached, and a change in their
    // number makes saved inputs call other procedures.
    for (const auto& name : procedures.names()) paths.push_back("/rest/v1/rpc/" + name);
    for (const char* name :
         {"send-whatsapp-message", "send-signup-otp", "verify-signup-otp",
          "send-verification-email", "manage-staff", "generate-report", "send-custom-report"})
      paths.push_back(std::string("/functions/v1/") + name);
    paths.push_back("/otp/send");
    paths.push_back("/otp/verify");
  }
};

// Declared ahead because objects and values build each other.
json value_of(recipe& r, world& w, int depth);

// Reads a count of 0 to 7, then a word and a value for each member. A word drawn twice keeps the
// later value, so the object can end up smaller than the count.
json object_of(recipe& r, world& w, int depth) {
  json out = json::object();
  for (int n = r.byte() % 8; n > 0; --n) {
    const std::size_t word = r.number(2) % (sizeof(procedure_words) / sizeof(*procedure_words));
    out[procedure_words[word]] = value_of(r, w, depth + 1);
  }
  return out;
}

// One byte picks the kind, and 11 falls to the default, an object. Once the bytes run out each
// further choice is 0, which makes null, so building ends soon after the input does.
json value_of(recipe& r, world& w, int depth) {
  switch (r.byte() % 12) {
    case 0:
      return nullptr;
    case 1:
      return r.byte() % 2 == 1;
    case 2:
      // Small numbers of either sign: byte 200 becomes -56.
      return static_cast<std::int8_t>(r.byte());
    case 3:
      return static_cast<std::int64_t>(r.number(8));
    case 4: {
      double d = 0;
      const std::uint64_t bits = r.number(8);
      std::memcpy(&d, &bits, sizeof d);
      // JSON has no infinity or NaN and the library would write them as null, so a huge finite
      // number stands in.
      return std::isfinite(d) ? json(d) : json(1e308);
    }
    case 5:
      return r.bytes(r.byte() % 64);
    case 6:
      return procedure_words[r.number(2) % (sizeof(procedure_words) / sizeof(*procedure_words))];
    case 7:
      // With 11 ids, byte 19 gives index 8, the patient. Ids that exist take procedures past their
      // lookups.
      return w.ids[r.byte() % w.ids.size()];
    case 8: {
      // Long digit runs, signs and exponents: the numeric texts parsers see.
      std::string s = r.byte() % 2 ? "-" : "";
      // One digit repeated 1 to 4096 times: a length number of 4 and a digit byte of 7 give
      // "77777".
      s += std::string(1 + r.number(2) % 4096, static_cast<char>('0' + r.byte() % 10));
      if (r.byte() % 2) s += "e" + std::to_string(static_cast<std::int32_t>(r.number(4)));
      return s;
    }
    case 9: {
      // Besides real dates and times, the list has well-formed ones that do not exist, such as 30
      // February and 24:61.
      static const char* const dates[] = {"2025-01-31",
                                          "2025-02-30",
                                          "2030-01-02",
                                          "10:00",
                                          "24:61",
                                          "2025-06-10T05:30:00.000Z",
                                          ""};
      return dates[r.byte() % (sizeof(dates) / sizeof(*dates))];
    }
    case 10: {
      // Values directly in the body have depth 1, and arrays and objects are built up to depth 6,
      // so at most six levels nest inside the outer object. Deeper ones become null, which bounds
      // the recursion here.
      if (depth > 6) return nullptr;
      json a = json::array();
      for (int n = r.byte() % 6; n > 0; --n) a.push_back(value_of(r, w, depth + 1));
      return a;
    }
    default:
      return depth > 6 ? json(nullptr) : object_of(r, w, depth);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first call and kept, since migrating a database for each input would be far too
  // slow.
  static world w;
  if (size < 2) return 0;
  http::request req;
  req.method = "POST";
  req.path = req.raw_path = w.paths[data[0] % w.paths.size()];
  req.client_address = "10.2.3.4";
  req.headers.set("apikey", "anon");
  // 0 is the owner, 1 the receptionist and 2 no token at all. The top bit of the same byte chooses
  // the raw body: 0x81 is 129, which is the owner with a raw body, and 0x80 is anonymous with one.
  const int caller = data[1] % 3;
  if (caller < 2) req.headers.set("Authorization", "Bearer " + w.tokens[caller]);
  recipe r(data + 2, size - 2);
  // The raw form reaches the handling of malformed bodies, which the recipe cannot, as it makes
  // well-formed objects.
  if (data[1] & 0x80)
    req.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  else  // text the fuzzer made may not be UTF-8; a JSON body on the wire always is
    req.body = object_of(r, w, 0).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  try {
    (void)w.router.dispatch(req);
  } catch (const std::exception&) {
    // The server answers these 500 and goes on.
  }
  return 0;
}

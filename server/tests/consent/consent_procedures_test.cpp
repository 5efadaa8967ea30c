/*
 * Runs the two public consent procedures, get_consent_link and sign_consent_link, against a
 * migrated database holding one clinic, one patient, one template and two links, one pending and
 * one expired. Calls go through the registry by name, as an anonymous client with a chosen
 * address. Signing has three outcomes, which the tests keep apart: an error for bad input or too
 * many calls, false when the link cannot be signed, and true when it was signed now. Expiry and
 * signing times come from now_, which the tests move by hand.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "consent/procedures.h"
#include "migrated_database.h"
#include "recorded_changes.h"
#include "rest/rpc_registry.h"
#include "rules/scope.h"
#include "rules/stored_value.h"
#include "temp_dir.h"

namespace veltrano::consent {
namespace {

using nlohmann::json;

std::string base64(const std::string& bytes) {
  // The length sodium reports includes a closing NUL, which the encoder writes and the resize
  // below removes. For the 48 bytes of png_bytes the buffer is 65 characters and the result 64.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// The eight-byte PNG signature and then filler, not a real picture. The length is given explicitly
// so that exactly those eight bytes are taken.
const std::string png_bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x');
// Needs png_bytes to be initialised first, which holds because globals in one source file are
// initialised in the order they are written.
const std::string good_signature = "data:image/png;base64," + base64(png_bytes);
constexpr const char* pending_token = "0123456789abcdef0123456789abcdef";
constexpr const char* expired_token = "fedcba9876543210fedcba9876543210";

// Epoch milliseconds of 2030-01-07T10:00:00Z, the tests' "now".
constexpr std::int64_t now_ms = 1894010400000;

class consent_procedures : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init answers 1 when it has already run, as it has from the second test on, so
    // anything from 0 upwards counts as success.
    ASSERT_EQ(sodium_init() >= 0, true);
    auto m = testkit::open_migrated(tmp_.path() / "consent.db");
    ASSERT_TRUE(m.ok()) << m.err().message;
    db_ = std::move(m->db);
    schema_ = std::make_unique<catalog::catalog>(std::move(m->schema));
    // The procedures get a function rather than a time, and it reads now_ at each call. A test can
    // therefore move the clock after registration.
    register_procedures(registry_, limits_, [this] { return now_.load(); });

    // The rows are created parents first, because each later insert uses the ids returned by the
    // earlier ones.
    clinic_ = insert("INSERT INTO clinics (name) VALUES ('Smile Dental') RETURNING id");
    insert(
        "INSERT INTO clinic_settings (clinic_id, clinic_name, accent_color, address, logo_url) "
        "VALUES ('" +
        clinic_ +
        "', 'Smile Dental Care', '#123456', 'MG Road', 'logo.png') "
        "RETURNING id");
    patient_ = insert("INSERT INTO patients (clinic_id, name, phone) VALUES ('" + clinic_ +
                      "', 'Asha Rao', '9876543210') RETURNING id");
    template_ = insert("INSERT INTO consent_templates (clinic_id, name, content) VALUES ('" +
                       clinic_ + "', 'Extraction', '<p>I agree.</p>') RETURNING id");
    // One link ends five minutes after the starting time, the other ended one minute before it.
    link(pending_token, "2030-01-07T10:05:00.000Z");
    link(expired_token, "2030-01-07T09:59:00.000Z");
  }

  // The statement must end in RETURNING id, since the first cell of the first row is the answer. A
  // failed insert is reported and gives an empty string.
  std::string insert(const std::string& sql) {
    auto r = db_->write([&](store::connection& c) { return c.query(sql); });
    EXPECT_TRUE(r.ok()) << r.err().message;
    return r.ok() ? rules::text_or_empty(r->data.at(0).at(0)) : std::string();
  }

  void link(const std::string& token, const std::string& expires_at) {
    insert(
        "INSERT INTO consent_links (clinic_id, template_id, patient_id, token, expires_at) "
        "VALUES ('" +
        clinic_ + "', '" + template_ + "', '" + patient_ + "', '" + token + "', '" + expires_at +
        "') RETURNING id");
  }

  core::result<json> call(const std::string& name, const json& args,
                          const std::string& address = "203.0.113.7") {
    // Runs the procedure inside a single write, even when it only looks a link up. The name must
    // be one that register_procedures added.
    return db_->write([&](store::connection& c) -> core::result<json> {
      rest::rpc_context ctx{c, anonymous_, address, *schema_, changes_};
      return registry_.find(name)->fn(ctx, args);
    });
  }

  // Answers an array: one row for a known token, none for an unknown one, so callers take at(0)
  // only where the link exists. A refused call is reported as a test failure.
  json get(const std::string& token) {
    auto r = call("get_consent_link", {{"p_token", token}});
    EXPECT_TRUE(r.ok()) << r.err().message;
    return r.ok() ? *r : json();
  }

  // Returns the result unopened so that a test can tell a refusal from a plain false.
  core::result<json> sign(const std::string& token, const std::string& name = "Asha Rao",
                          const std::string& signature = good_signature) {
    return call(
        "sign_consent_link",
        {{"p_token", token}, {"p_signature_name", name}, {"p_signature_data_url", signature}});
  }

  // For statements that return no row. They bypass the procedures, so any effect on links comes
  // from the database itself.
  void exec(const std::string& sql) {
    auto r = db_->write([&](store::connection& c) { return c.execute(sql); });
    ASSERT_TRUE(r.ok()) << r.err().message;
  }

  testkit::temp_dir tmp_;
  std::unique_ptr<store::database> db_;
  std::unique_ptr<catalog::catalog> schema_;
  rest::rpc_registry registry_;
  // Belongs to the fixture, and each test gets a new fixture, so calls made in one test do not
  // count in the next.
  consent_limits limits_;
  rules::scope anonymous_;
  testkit::recorded_changes changes_;
  // Atomic because the concurrent signing test can read the clock from several threads.
  std::atomic<std::int64_t> now_{now_ms};
  std::string clinic_, patient_, template_;
};

TEST_F(consent_procedures, tokens_that_name_no_link_answer_nothing) {
  // Empty, malformed, upper-case and well-formed but unknown tokens must all give the same answer,
  // so a caller cannot learn which kind was wrong.
  for (const std::string token :
       {"", "not-a-token", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdeX",
        "ffffffffffffffffffffffffffffffff"}) {
    EXPECT_EQ(get(token), json::array()) << token;
    auto signed_ = sign(token);
    ASSERT_TRUE(signed_.ok()) << token;
    EXPECT_EQ(*signed_, json(false)) << token;
  }
}

TEST_F(consent_procedures, a_pending_link_shows_its_live_template_and_clinic) {
  const json row = get(pending_token).at(0);
  EXPECT_EQ(row["status"], "pending");
  EXPECT_EQ(row["patient_name"], "Asha Rao");
  // The reference shown is the first eight characters of the patient's id in capitals, not the
  // full id.
  std::string ref = patient_.substr(0, 8);
  for (char& c : ref) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(row["patient_ref"], ref);
  EXPECT_EQ(row["template_name"], "Extraction");
  EXPECT_EQ(row["template_content"], "<p>I agree.</p>");
  // This name comes from clinic_settings; the clinics row says only "Smile Dental".
  EXPECT_EQ(row["clinic_name"], "Smile Dental Care");
  EXPECT_EQ(row["clinic_logo_url"], "logo.png");
  EXPECT_EQ(row["clinic_accent_color"], "#123456");
  EXPECT_TRUE(row["signed_at"].is_null());
}

TEST_F(consent_procedures, a_link_past_its_time_is_expired_and_cannot_be_signed) {
  EXPECT_EQ(get(expired_token).at(0)["status"], "expired");
  EXPECT_EQ(*sign(expired_token), json(false));
  // Moves the clock to 10:06, one minute past the pending link's end. The same link then refuses
  // signing and reads as expired without any update to its row.
  now_ = now_ms + 6 * 60 * 1000;
  EXPECT_EQ(*sign(pending_token), json(false));
  EXPECT_EQ(get(pending_token).at(0)["status"], "expired");
}

TEST_F(consent_procedures, a_signed_form_keeps_its_text_after_the_template_changes_or_goes) {
  ASSERT_EQ(*sign(pending_token, "  Asha Rao  "), json(true));
  EXPECT_EQ(*sign(pending_token), json(false)) << "a second signing changes nothing";
  // Has no WHERE clause, so it changes the only template there is. The signed link must go on
  // showing the text that was agreed to.
  exec("UPDATE consent_templates SET name = 'Changed', content = '<p>New terms.</p>'");
  json row = get(pending_token).at(0);
  EXPECT_EQ(row["status"], "signed");
  EXPECT_EQ(row["template_name"], "Extraction");
  EXPECT_EQ(row["template_content"], "<p>I agree.</p>");
  EXPECT_EQ(row["signature_data_url"], good_signature);
  EXPECT_EQ(row["signed_at"], "2030-01-07T10:00:00.000Z");
  // Editing the template and deleting it are separate risks: after this there is no template row
  // left to read, so the text must come from the link itself.
  exec("DELETE FROM consent_templates");
  row = get(pending_token).at(0);
  EXPECT_EQ(row["template_content"], "<p>I agree.</p>");
  auto stored = db_->read([](store::connection& c) {
    return c.query("SELECT signature_name FROM consent_links WHERE status = 'signed'");
  });
  // The signature was sent with spaces on both sides and is stored without them.
  EXPECT_EQ(rules::text_or_empty(stored->data.at(0).at(0)), "Asha Rao");
}

// The clinic's open paperwork lists follow a signing on the change channel; a refused or
// repeated signing changes nothing and tells nothing.
TEST_F(consent_procedures, a_signing_is_told_to_the_change_sink_once) {
  ASSERT_EQ(*sign(expired_token), json(false));
  ASSERT_EQ(*sign(pending_token), json(true));
  ASSERT_EQ(*sign(pending_token), json(false));
  // One entry for three calls: the expired link and the repeated signing add none. The assertion
  // also guards the index below.
  ASSERT_EQ(changes_.seen.size(), 1u);
  const json& change = changes_.seen[0];
  EXPECT_EQ(change["table"], "consent_links");
  EXPECT_EQ(change["event"], "UPDATE");
  EXPECT_EQ(change["record"]["token"], pending_token);
  EXPECT_EQ(change["record"]["clinic_id"], clinic_);
  EXPECT_EQ(change["record"]["status"], "signed");
  EXPECT_EQ(change["record"]["signed_at"], "2030-01-07T10:00:00.000Z");
}

// With no template there is no text to agree to, so the answer is false rather than an error,
// although the link's time has not run out.
TEST_F(consent_procedures, a_link_whose_template_is_gone_cannot_be_signed) {
  exec("DELETE FROM consent_templates");
  EXPECT_TRUE(get(pending_token).at(0)["template_content"].is_null());
  EXPECT_EQ(*sign(pending_token), json(false));
}

TEST_F(consent_procedures, deleting_a_template_withdraws_its_pending_links_and_keeps_signed_ones) {
  constexpr const char* signed_token = "00000000000000000000000000000001";
  link(signed_token, "2030-01-07T10:05:00.000Z");
  // Must come before the delete, since a link still pending at that moment is withdrawn with its
  // template.
  ASSERT_EQ(*sign(signed_token), json(true));
  exec("DELETE FROM consent_templates");

  const json withdrawn = get(pending_token).at(0);
  EXPECT_EQ(withdrawn["status"], "withdrawn");
  EXPECT_EQ(*sign(pending_token), json(false));
  EXPECT_EQ(get(signed_token).at(0)["status"], "signed");
  // Reads the column directly: link() never sets it and this link was never signed, so the name
  // was filled in by the database when the template went.
  auto name = db_->read([](store::connection& c) {
    return c.query("SELECT signed_template_name FROM consent_links WHERE token = ?",
                   {std::string(pending_token)});
  });
  EXPECT_EQ(rules::text_or_empty(name->data.at(0).at(0)), "Extraction");
}

TEST_F(consent_procedures, bad_names_and_signatures_are_refused_with_their_sentences) {
  // Valid base64 with a valid PNG signature, so size alone sets it apart: 160,048 bytes against
  // the 48 of good_signature.
  const std::string big_png =
      "data:image/png;base64," + base64(png_bytes + std::string(160000, 'y'));
  // Covers a wrong label on good bytes, a right label on wrong bytes, text that is not base64 and
  // an empty payload. The names are one of spaces only and one of 121 characters.
  const struct {
    std::string name, signature, message;
  } cases[] = {
      {"   ", good_signature, "Please type your full name."},
      {std::string(121, 'a'), good_signature, "Please type your full name."},
      {"Asha", "data:image/jpeg;base64," + base64(png_bytes), "Please draw your signature."},
      {"Asha", "data:image/png;base64," + base64("GIF89a not a png"),
       "Please draw your signature."},
      {"Asha", "data:image/png;base64,%%%notbase64", "Please draw your signature."},
      {"Asha", "data:image/png;base64,", "Please draw your signature."},
      {"Asha", big_png, "Please draw your signature."},
  };
  for (const auto& c : cases) {
    auto r = sign(pending_token, c.name, c.signature);
    ASSERT_FALSE(r.ok()) << c.name.substr(0, 10);
    EXPECT_EQ(r.err().code, "P0001");
    EXPECT_EQ(r.err().message, c.message);
  }
  // 120 characters is the longest name accepted. Success here also shows that the seven refusals
  // left the link pending.
  EXPECT_EQ(*sign(pending_token, std::string(120, 'a')), json(true));
}

TEST_F(consent_procedures, two_signers_at_once_one_wins) {
  std::atomic<int> wins{0};
  std::vector<std::thread> signers;
  // Four signers stay below the limit of ten per address, so those that lose do so because the
  // link is already signed.
  for (int i = 0; i < 4; ++i)
    signers.emplace_back([&] {
      auto r = sign(pending_token, "Signer", good_signature);
      if (r.ok() && *r == json(true)) ++wins;
    });
  for (auto& t : signers) t.join();
  EXPECT_EQ(wins.load(), 1);
}

TEST_F(consent_procedures, calls_are_limited_per_client_address) {
  // Calls count even when the token names no link. Thirty are answered, the next is refused, and
  // another address still has its own allowance.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(call("get_consent_link", {{"p_token", "x"}}).ok());
  auto over = call("get_consent_link", {{"p_token", "x"}});
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.err().http_status, 429);
  EXPECT_TRUE(call("get_consent_link", {{"p_token", "x"}}, "198.51.100.1").ok());

  // Signing has a separate count: this address has used up its reads and still gets ten signings.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(sign("x").ok());
  auto signs_over = sign("x");
  ASSERT_FALSE(signs_over.ok());
  EXPECT_EQ(signs_over.err().http_status, 429);
}

TEST_F(consent_procedures, refused_signatures_do_not_count_towards_the_limit) {
  // Twelve refusals exceed the limit of ten. This loop would pass even if the limit caused some of
  // them, so the proof is the good signature that follows.
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(sign(pending_token, " ").ok());
  EXPECT_EQ(*sign(pending_token), json(true));
}

}  // namespace
}  // namespace veltrano::consent

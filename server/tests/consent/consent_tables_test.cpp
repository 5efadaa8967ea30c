/*
 * Runs REST calls as a clinic's staff or as an anonymous caller against the consent tables and
 * checks both the answers and what is left in the database. The fixture hooks link expiry in ahead
 * of reads, so a link past its date answers as expired without a separate job. Rows that the API
 * would not produce, such as links already out of date, go in through raw SQL first. One test runs
 * a real server, to show that a read waiting for the writer does not hold up another connection.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "consent/link_expiry.h"
#include "live_server.h"
#include "rest/rest_world.h"

namespace veltrano::consent {
namespace {

using nlohmann::json;

class consent_tables : public rest::testing::rest_world {
 protected:
  void SetUp() override {
    rest_world::SetUp();
    // The hook goes on the inherited svc_, so the base setup has to run first.
    svc_->before_read = expire_before_read;
  }
};

TEST_F(consent_tables, template_content_is_stored_as_bare_paragraphs_and_headings) {
  auto created = call(
      "POST", "/rest/v1/consent_templates?select=id,content", "alice",
      R"({"name":"Extraction","content":"<h3 style=\"x\">Risks</h3><p onclick=\"x()\">Pain <b>may</b> follow.<script>steal()</script></p><img src=x onerror=alert(1)>"})",
      "return=representation");
  // The h3 and p tags stay but lose their attributes, b goes while its text stays, script goes
  // together with its text, and img leaves nothing.
  ASSERT_EQ(created.status, 201) << created.body;
  const json row = body(created).at(0);
  EXPECT_EQ(row["content"], "<h3>Risks</h3><p>Pain may follow.</p>");

  auto changed =
      call("PATCH", "/rest/v1/consent_templates?id=eq." + row["id"].get<std::string>(), "alice",
           R"({"content":"<p>a &amp; b <i>c</i><p>d"})", "return=representation");
  ASSERT_EQ(changed.status, 200) << changed.body;
  // The entity must stay escaped exactly once, and the first paragraph, left open in the input, is
  // closed before the second starts.
  EXPECT_EQ(body(changed).at(0)["content"], "<p>a &amp; b c</p><p>d</p>");
}

TEST_F(consent_tables, a_stale_pending_link_reads_as_expired_wherever_it_is_read) {
  const std::string patient_id = patient("A", "Asha", "9876543210");
  // No status is given in either insert, so both links start from the table's default and differ
  // in what counts here only by expiry date.
  raw("INSERT INTO consent_links (clinic_id, patient_id, token, expires_at) VALUES (?, ?, ?, "
      "'2020-01-01T00:00:00.000Z')",
      {clinics_["A"], patient_id, std::string(32, 'a')});
  raw("INSERT INTO consent_links (clinic_id, patient_id, token, expires_at) VALUES (?, ?, ?, "
      "'2999-01-01T00:00:00.000Z')",
      {clinics_["A"], patient_id, std::string(32, 'b')});

  auto embedded = call("GET", "/rest/v1/patients?select=name,consent_links(token,status)", "alice");
  ASSERT_EQ(embedded.status, 200) << embedded.body;
  const json answer = body(embedded);
  // Keyed by token, since the request asks for no order among the embedded links.
  json statuses = json::object();
  for (const auto& link : answer.at(0)["consent_links"])
    statuses[link["token"].get<std::string>()] = link["status"];
  EXPECT_EQ(statuses[std::string(32, 'a')], "expired");
  EXPECT_EQ(statuses[std::string(32, 'b')], "pending");

  // The filter has to work on the expired status too: a stale row still matching as pending would
  // add a second token to this list.
  auto pending = call("GET", "/rest/v1/consent_links?select=token&status=eq.pending", "alice");
  EXPECT_EQ(body(pending), json::parse(R"([{"token":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"}])"));
}

TEST_F(consent_tables, a_template_deleted_by_staff_leaves_its_pending_link_withdrawn) {
  auto created =
      call("POST", "/rest/v1/consent_templates?select=id", "alice",
           R"({"name":"Extraction","content":"<p>I agree.</p>"})", "return=representation");
  ASSERT_EQ(created.status, 201) << created.body;
  const std::string id = body(created).at(0)["id"];
  auto linked = call("POST", "/rest/v1/consent_links", "alice",
                     json{{"template_id", id}, {"token", std::string(32, 'd')}}.dump());
  ASSERT_EQ(linked.status, 201) << linked.body;

  auto deleted = call("DELETE", "/rest/v1/consent_templates?id=eq." + id, "alice");
  ASSERT_LT(deleted.status, 300) << deleted.body;
  auto links =
      call("GET", "/rest/v1/consent_links?select=status,template_id,signed_template_name", "alice");
  // The link outlives its template: the reference becomes null, and the name is kept on the link
  // so that it can still be shown.
  EXPECT_EQ(body(links), json::parse(R"([{"status":"withdrawn","template_id":null,
                                          "signed_template_name":"Extraction"}])"));
}

// Expiring a stale link waits for the one writer: never on an event loop, whose other
// connections are answered while a long write holds it.
TEST_F(consent_tables, an_expired_link_is_marked_off_the_loop) {
  namespace bhttp = boost::beast::http;
  raw("INSERT INTO consent_links (clinic_id, token, expires_at) VALUES (?, ?, "
      "'2020-01-01T00:00:00.000Z')",
      {clinics_["A"], std::string(32, 'a')});
  testkit::live_server server(router_, 1, 1);
  std::mutex m;
  std::condition_variable cv;
  bool writing = false, done = false;
  std::thread long_write([&] {
    auto st = db_->write([&](store::connection&) -> core::status {
      std::unique_lock lock(m);
      writing = true;
      cv.notify_all();
      // Waiting releases the mutex but not the writer: the callback has not returned, so the write
      // stays open until done is set.
      cv.wait(lock, [&] { return done; });
      return core::ok_v;
    });
    EXPECT_TRUE(st.ok());
  });
  {
    std::unique_lock lock(m);
    // Without this wait the requests could go out before the write has begun, and the expiry would
    // find the writer free.
    cv.wait(lock, [&] { return writing; });
  }
  testkit::http_connection links(server.port()), other(server.port());
  links.send(bhttp::verb::get, "/rest/v1/consent_links?select=token,status", "", token("alice"));
  other.send(bhttp::verb::get, "/rest/v1/clinics?select=name&order=name", "", token("alice"));
  EXPECT_TRUE(other.answer_within(std::chrono::seconds(5)));
  EXPECT_EQ(other.receive().result_int(), 200);
  // Checked after the other answer has come in, although this request was sent first: its expiry
  // still needs the writer that long_write holds.
  EXPECT_FALSE(links.answer_waiting());
  {
    std::lock_guard lock(m);
    // Set under the mutex, so the change cannot fall between the waiter's check of done and its
    // going to sleep.
    done = true;
  }
  cv.notify_all();
  long_write.join();
  auto answered = links.receive();
  ASSERT_EQ(answered.result_int(), 200) << answered.body();
  EXPECT_EQ(json::parse(answered.body()).at(0)["status"], "expired");
}

TEST_F(consent_tables, anonymous_reads_of_the_consent_tables_see_no_row) {
  raw("INSERT INTO consent_templates (clinic_id, name) VALUES (?, 'Extraction')", {clinics_["A"]});
  raw("INSERT INTO consent_links (clinic_id, token) VALUES (?, ?)",
      {clinics_["A"], std::string(32, 'c')});
  for (const char* table : {"consent_links", "consent_templates"}) {
    auto r = call("GET", std::string("/rest/v1/") + table + "?select=*", "");
    EXPECT_EQ(r.status, 200) << table;
    EXPECT_EQ(body(r), json::array()) << table;
    // The count shows that the row exists, so the empty list above comes from what an anonymous
    // caller may see and not from an empty table.
    EXPECT_EQ(count(std::string("SELECT count(*) FROM ") + table), 1) << table;
  }
}

}  // namespace
}  // namespace veltrano::consent

/*
 * Checks the storage rules without a network. The path and signature checks are called directly;
 * the other tests pass hand-built requests through the router to a service over a fresh temporary
 * database. A request goes from send() into dispatch(), and the test then compares the reply with
 * the database row and the file on disk, which stored() finds from the row. Within a test the
 * order of steps matters, since later ones rely on files that earlier ones left. Between tests
 * nothing carries over, because each gets its own fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "http/router.h"
#include "storage/buckets.h"
#include "storage/file_signature.h"
#include "storage/file_tree.h"
#include "storage/object_path.h"
#include "storage/routes.h"
#include "storage/seeded_clinics.h"
#include "storage/service.h"

namespace veltrano::storage {
namespace {

using testkit::seeded_clinics;

// The signature plus 13 bytes of filler make 21 bytes. Tests that pad this to an exact size
// subtract that length, so they must ask for at least 21.
const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a png";
const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + "rest of a jpeg";
// Markup has no signature, so it sniffs as unknown whatever type is declared for it. The script
// inside shows why it matters that such a file is not served as an image.
const std::string svg =
    R"(<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>)";

TEST(ObjectPath, AcceptsOnlySafeSegments) {
  struct item {
    std::string path;
    bool ok;
  };
  // Two lengths are limited: a segment may have 255 characters and a whole path 1024. Four
  // segments of 200, four slashes and a last segment of 220 make exactly 1024 and pass; 221 makes
  // 1025 and fails. The path of four letters and 250 slashes is only 254 long and is refused for
  // its empty segments. A percent sign is refused as a character, so an encoded ".." that was not
  // decoded earlier does not get through either.
  const item cases[] = {
      {"logo-1700000000000.png", true},
      {"doctor-signatures/1700000000000-My_Sign.v2.png", true},
      {"a b/c d.png", true},
      {std::string(255, 'a') + "/" + std::string(255, 'b'), true},
      {std::string(256, 'a'), false},
      {std::string(4, 'a') + std::string(250, '/'), false},
      {std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c') + "/" +
           std::string(200, 'd') + "/" + std::string(220, 'e'),
       true},
      {std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c') + "/" +
           std::string(200, 'd') + "/" + std::string(221, 'e'),
       false},
      {"", false},
      {"/leading.png", false},
      {"trailing/", false},
      {"double//slash.png", false},
      {".", false},
      {"..", false},
      {"../etc/passwd", false},
      {"x/../../secrets/jwt_secret", false},
      {"x/./y.png", false},
      {"..\\windows.png", false},
      {std::string("nul\0byte.png", 12), false},
      {"percent%2e%2e.png", false},
      {"new\nline.png", false},
      {"caf\xc3\xa9.png", false},
      {"semi;colon.png", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_object_path(c.path).ok(), c.ok) << c.path;
  }
  // A list prefix may be empty or end in a slash, which an object path may not, but ".." is
  // refused in both.
  EXPECT_TRUE(check_list_prefix("").ok());
  EXPECT_TRUE(check_list_prefix("staff-photos/").ok());
  EXPECT_FALSE(check_list_prefix("../").ok());
}

TEST(FileSignature, TellsFormatsFromTheirFirstBytes) {
  EXPECT_EQ(sniff_file_kind(png), file_kind::png);
  EXPECT_EQ(sniff_file_kind(jpeg), file_kind::jpeg);
  EXPECT_EQ(sniff_file_kind("GIF89a..."), file_kind::gif);
  // The length is given because the size field holds zero bytes that would otherwise end the
  // string. RIFF is a container shared by several formats, so the WEBP tag at offset 8 is what
  // decides.
  EXPECT_EQ(sniff_file_kind(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), file_kind::webp);
  EXPECT_EQ(sniff_file_kind("%PDF-1.7"), file_kind::pdf);
  EXPECT_EQ(sniff_file_kind(svg), file_kind::unknown);
  EXPECT_EQ(sniff_file_kind(""), file_kind::unknown);
  EXPECT_EQ(sniff_file_kind("RIFF\x10\0\0\0WAVE"), file_kind::unknown);
}

// Puts the routes and the service together without a listener, so a refusal seen here comes from
// the router or the service and not from the server's limit on bodies.
class StorageRoutes : public ::testing::Test {
 protected:
  // The default argument lets plain tests use the normal clinic limit while a derived fixture
  // passes a small one.
  explicit StorageRoutes(std::int64_t clinic_limit = default_clinic_limit_bytes)
      : files(*seed.db, *seed.schema, seed.verifier, seed.dir.path(), clinic_limit) {
    register_routes(routes, files);
  }

  // An argument left empty leaves its header out altogether, so a test can tell a missing
  // Content-Type or x-upsert from one with a value. Without a user the request carries no token.
  // The path goes in as given, with no percent-decoding. A served file comes back as file_path in
  // the response, not as body text.
  http::response send(std::string method, std::string path, std::string body = {},
                      std::optional<std::string> user = {}, std::string content_type = {},
                      std::optional<std::string> upsert = {}, std::string cache_control = {}) {
    http::request req;
    req.method = std::move(method);
    req.path = std::move(path);
    req.raw_path = req.path;
    req.body = std::move(body);
    if (user) req.headers.set("Authorization", "Bearer " + seed.token_for(*user));
    if (!content_type.empty()) req.headers.set("Content-Type", content_type);
    if (upsert) req.headers.set("x-upsert", *upsert);
    if (!cache_control.empty()) req.headers.set("cache-control", cache_control);
    return routes.dispatch(req);
  }

  // By default this is a new PNG, with overwriting turned off and a cache time of 3600 seconds;
  // pass "true" as upsert to replace a file.
  http::response upload(const std::string& bucket_path, const std::string& body,
                        const std::string& user, const std::string& type = "image/png",
                        std::optional<std::string> upsert = std::string("false")) {
    return send("POST", "/storage/v1/object/" + bucket_path, body, user, type, upsert, "3600");
  }

  // A file that cannot be opened gives an empty string, so a comparison with expected bytes fails
  // instead of throwing.
  static std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // The file the row of "<bucket>/<path>" names (where a row would put it, when there is none).
  std::filesystem::path stored(const std::string& bucket_path) const {
    // Splits at the first slash, so the folders stay in the path: "xrays/p1/1-scan.png" gives
    // bucket "xrays" and path "p1/1-scan.png".
    const auto slash = bucket_path.find('/');
    const std::string bucket = bucket_path.substr(0, slash), path = bucket_path.substr(slash + 1);
    // The name on disk depends on the row's file_version, which is read afresh on each call. Ask
    // again after a write instead of keeping an earlier result.
    auto version = seed.db->read([&](store::connection& c) {
      return c.query(
          R"(SELECT "file_version" FROM "storage_objects" WHERE "bucket" = ? AND "path" = ?)",
          {bucket, path});
    });
    EXPECT_TRUE(version.ok());
    // Points into version's data, so it is good only while version lives. It is null when there is
    // no row, and the name is then built with an empty version.
    const auto* v = version.ok() && !version->data.empty()
                        ? std::get_if<std::string>(&version->data[0][0])
                        : nullptr;
    return seed.dir.path() / "storage" / bucket / file_tree::stored_name(path, v ? *v : "");
  }

  // A member of clinic A holding exactly `rights` ({module, "can_..."}); answers the user id
  // and the staff row's id.
  std::pair<std::string, std::string> member_of_a(
      const std::string& name, const std::vector<std::pair<std::string, std::string>>& rights) {
    std::pair<std::string, std::string> ids;
    // Adds the user, the membership, the staff row and then one permission row for each right.
    // Each insert needs an id returned by an earlier one, and the first failure ends the chain and
    // is reported below. The role is receptionist, not admin, so that the rights given here decide
    // what the member may do.
    auto made = seed.db->write([&](store::connection& c) -> core::status {
      auto user = c.query(
          R"(INSERT INTO "users" ("email", "password_hash") VALUES (?, 'x') RETURNING "id")",
          {name + "@example.test"});
      if (!user) return std::move(user).err();
      ids.first = std::get<std::string>(user->data[0][0]);
      auto member = c.execute(
          R"(INSERT INTO "clinic_members" ("clinic_id", "user_id", "role") VALUES (?, ?,
             'receptionist'))",
          {std::string(seeded_clinics::clinic_a), ids.first});
      if (!member) return std::move(member).err();
      auto staff = c.query(
          R"(INSERT INTO "staff" ("user_id", "clinic_id", "name", "role") VALUES (?, ?, ?,
             'receptionist') RETURNING "id")",
          {ids.first, std::string(seeded_clinics::clinic_a), name});
      if (!staff) return std::move(staff).err();
      ids.second = std::get<std::string>(staff->data[0][0]);
      for (const auto& [module, flag] : rights) {
        // A column name cannot be bound as a parameter, so the flag is joined into the statement
        // while the values are bound. The flag must therefore be the exact name of a column, such
        // as can_write.
        auto row = c.execute(
            "INSERT INTO \"staff_permissions\" (\"staff_id\", \"clinic_id\", \"module\", \"" +
                flag + "\") VALUES (?, ?, ?, 1)",
            {ids.second, std::string(seeded_clinics::clinic_a), module});
        if (!row) return std::move(row).err();
      }
      return core::ok_v;
    });
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.err().message);
    return ids;
  }

  // Declared before files, which is built from its database, catalog and verifier and must not
  // outlive them.
  seeded_clinics seed;
  service files;
  http::router routes;
};

TEST_F(StorageRoutes, UploadThenPublicReadServesStoredTypeAndCaching) {
  auto up = upload("clinic-assets/staff-photos/s1-1700-photo.png", png, seeded_clinics::user_a);
  ASSERT_EQ(up.status, 200) << up.body;

  // No Authorization and no apikey: the public address works from an <img src>.
  auto got = send("GET", "/storage/v1/object/public/clinic-assets/staff-photos/s1-1700-photo.png");
  ASSERT_EQ(got.status, 200) << got.body;
  ASSERT_TRUE(got.file_path);
  EXPECT_EQ(contents(*got.file_path), png);
  EXPECT_EQ(got.headers.get("Content-Type"), "image/png");
  // No shared cache keeps a stored file.
  EXPECT_EQ(got.headers.get("Cache-Control"), "private, max-age=3600");
  EXPECT_EQ(got.headers.get("X-Content-Type-Options"), "nosniff");
  EXPECT_FALSE(got.headers.get("Content-Disposition"));

  // A .docx is a zip archive, hence the PK signature. It is accepted in documents but served as an
  // attachment, so a browser downloads it instead of opening it in the page.
  auto doc = upload("documents/1700-abc.docx", std::string("PK\x03\x04", 4) + "zip body",
                    seeded_clinics::user_a,
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  ASSERT_EQ(doc.status, 200) << doc.body;
  auto doc_got = send("GET", "/storage/v1/object/public/documents/1700-abc.docx");
  EXPECT_EQ(doc_got.headers.get("Content-Disposition"), "attachment");

  // An uploader asking for shared caching still gets a private answer.
  const std::pair<std::string, std::string> asked[] = {
      {"public, max-age=600", "private, max-age=600"},
      {"no-cache", "private, no-cache"},
      {"Private,no-store", "private, no-store"},
  };
  for (const auto& [cache, served] : asked) {
    // Upsert is "true" because all three rounds write to the same path; with "false" the second
    // would be refused with 409.
    ASSERT_EQ(send("POST", "/storage/v1/object/xrays/1700-x.png", png, seeded_clinics::user_a,
                   "image/png", "true", cache)
                  .status,
              200)
        << cache;
    EXPECT_EQ(
        send("GET", "/storage/v1/object/public/xrays/1700-x.png").headers.get("Cache-Control"),
        served)
        << cache;
  }

  // A missing file and an unknown bucket get the same answer.
  EXPECT_EQ(send("GET", "/storage/v1/object/public/clinic-assets/missing.png").status, 404);
  EXPECT_EQ(send("GET", "/storage/v1/object/public/no-such-bucket/x.png").status, 404);
}

TEST_F(StorageRoutes, TraversalAttemptsNeverTouchTheDisk) {
  // Each of these must be refused on upload and on reading alike. The first climbs two levels,
  // from storage/avatars to the data folder, where the secrets folder is made below. "avatars/"
  // leaves an empty object path, and the last one tries backslashes as separators.
  const std::string attempts[] = {
      "avatars/../../secrets/jwt_secret",
      "avatars/../reports/x.csv",
      "avatars//x.png",
      "avatars/./x.png",
      "avatars/x/..",
      "avatars/",
      "avatars/a\\..\\b.png",
  };
  for (const auto& a : attempts) {
    EXPECT_EQ(upload(a, png, seeded_clinics::user_a).status, 400) << a;
    EXPECT_EQ(send("GET", "/storage/v1/object/public/" + a).status, 400) << a;
  }
  std::filesystem::create_directories(seed.dir.path() / "secrets");
  std::ofstream(seed.dir.path() / "secrets" / "jwt_secret") << "top secret";
  EXPECT_EQ(send("GET", "/storage/v1/object/public/avatars/../secrets/jwt_secret").status, 400);
  EXPECT_EQ(contents(seed.dir.path() / "secrets" / "jwt_secret"), "top secret");
  EXPECT_FALSE(std::filesystem::exists(seed.dir.path() / "reports"));
}

TEST_F(StorageRoutes, OverwriteNeedsUpsertAndTheOwnerClinic) {
  const std::string path = "clinic-branding/logo-1700.png";
  ASSERT_EQ(upload(path, png, seeded_clinics::user_a).status, 200);

  // The refused upload carries different bytes from the stored file, so the next line can tell
  // whether anything was written.
  EXPECT_EQ(upload(path, jpeg, seeded_clinics::user_a, "image/jpeg").status, 409);
  EXPECT_EQ(contents(stored(path)), png);

  // Another clinic can neither replace nor remove the file.
  EXPECT_EQ(upload(path, jpeg, seeded_clinics::user_b, "image/jpeg", "true").status, 403);
  auto removed_by_b = send("DELETE", "/storage/v1/object/clinic-branding",
                           R"({"prefixes":["logo-1700.png"]})", seeded_clinics::user_b);
  EXPECT_EQ(removed_by_b.status, 403);
  EXPECT_EQ(contents(stored(path)), png);

  auto replaced = upload(path, jpeg, seeded_clinics::user_a, "image/jpeg", "true");
  ASSERT_EQ(replaced.status, 200) << replaced.body;
  EXPECT_EQ(contents(stored(path)), jpeg);
  // A replacement changes the stored type along with the bytes; otherwise the JPEG would be served
  // as image/png.
  EXPECT_EQ(send("GET", "/storage/v1/object/public/" + path).headers.get("Content-Type"),
            "image/jpeg");

  auto removed =
      send("DELETE", "/storage/v1/object/clinic-branding",
           R"({"prefixes":["logo-1700.png","never-there.png"]})", seeded_clinics::user_a);
  ASSERT_EQ(removed.status, 200) << removed.body;
  // Two names were asked for but only one existed. The reply lists what was removed, and the
  // unknown name does not make the request fail.
  EXPECT_EQ(nlohmann::json::parse(removed.body).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(stored(path)));
  EXPECT_EQ(send("GET", "/storage/v1/object/public/" + path).status, 404);
  // The staging folder keeps nothing behind.
  EXPECT_TRUE(std::filesystem::is_empty(seed.dir.path() / "storage" / ".tmp"));
}

// Clinic A may store 2,000 bytes in all.
class LimitedStorage : public StorageRoutes {
 protected:
  LimitedStorage() : StorageRoutes(2000) {}

  // The first column is 1 when the kept total equals the sum of the sizes in storage_objects, so
  // every call also checks that the two agree. The second column is the total itself. A clinic
  // with no total row counts as 0 in the comparison and gives NULL in the second column, which is
  // returned as 0.
  std::int64_t total_of(std::string_view clinic) {
    auto r = seed.db->read([&](store::connection& c) {
      return c.query(
          R"(SELECT coalesce((SELECT "bytes" FROM "storage_clinic_totals" WHERE "clinic_id" = ?1),
             0) = (SELECT coalesce(sum("size_bytes"), 0) FROM "storage_objects" WHERE
             "owner_clinic_id" = ?1), (SELECT "bytes" FROM "storage_clinic_totals" WHERE
             "clinic_id" = ?1))",
          {std::string(clinic)});
    });
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(std::get<std::int64_t>(r->data[0][0]), 1) << "the total is out of step";
    const auto* n = std::get_if<std::int64_t>(&r->data[0][1]);
    return n ? *n : 0;
  }
};

// A clinic's files together stay within the limit: a new file or a larger replacement past it
// is refused and changes nothing; a smaller replacement or a removal makes room; another
// clinic's files count only for it.
TEST_F(LimitedStorage, AClinicsFilesStayWithinItsLimit) {
  // Pads a valid PNG to exactly n bytes. The subtraction is unsigned, so n must not be below the
  // length of png.
  const auto sized = [](std::size_t n) { return png + std::string(n - png.size(), 'x'); };
  const std::string full =
      "This clinic's stored files would pass its limit of 2000 bytes. Remove files it no longer "
      "needs, or ask the server's operator to raise the limit.";
  // The steps build on one another. After a.png takes 1200 bytes, b.png would make 2100 and is
  // refused. Clinic B's 1200 leave clinic A's total alone. Shrinking a.png to 500 lets b.png in,
  // for 1400. Replacing a.png counts only the difference: 1400 - 500 + 1200 is 2100 and refused,
  // while 1400 - 500 + 1100 is exactly 2000 and allowed.
  const struct {
    const char* path;
    std::size_t size;
    const char* upsert;
    std::string user;
    int status;
    std::int64_t total_a;
  } steps[] = {
      {"clinic-branding/a.png", 1200, "false", seeded_clinics::user_a, 200, 1200},
      {"clinic-branding/b.png", 900, "false", seeded_clinics::user_a, 413, 1200},
      {"clinic-branding/c.png", 1200, "false", seeded_clinics::user_b, 200, 1200},
      {"clinic-branding/a.png", 500, "true", seeded_clinics::user_a, 200, 500},
      {"clinic-branding/b.png", 900, "false", seeded_clinics::user_a, 200, 1400},
      {"clinic-branding/a.png", 1200, "true", seeded_clinics::user_a, 413, 1400},
      {"clinic-branding/a.png", 1100, "true", seeded_clinics::user_a, 200, 2000},
  };
  for (const auto& s : steps) {
    auto r = upload(s.path, sized(s.size), s.user, "image/png", std::string(s.upsert));
    EXPECT_EQ(r.status, s.status) << s.path << " " << s.size << " " << r.body;
    if (s.status == 413) {
      EXPECT_EQ(nlohmann::json::parse(r.body)["message"], full);
    }
    // Checked after refused steps too, where the total must be what it was before.
    EXPECT_EQ(total_of(seeded_clinics::clinic_a), s.total_a) << s.path << " " << s.size;
  }
  // The last accepted size, which shows that the refused replacement of 1200 bytes did not reach
  // the file.
  EXPECT_EQ(contents(stored("clinic-branding/a.png")).size(), 1100u);
  EXPECT_EQ(total_of(seeded_clinics::clinic_b), 1200);
  EXPECT_TRUE(std::filesystem::is_empty(seed.dir.path() / "storage" / ".tmp"));

  ASSERT_EQ(send("DELETE", "/storage/v1/object/clinic-branding", R"({"prefixes":["b.png"]})",
                 seeded_clinics::user_a)
                .status,
            200);
  // Removing b.png gives back its 900 bytes, 2000 - 900 = 1100, so the next file of 900 fits
  // exactly.
  EXPECT_EQ(total_of(seeded_clinics::clinic_a), 1100);
  EXPECT_EQ(upload("clinic-branding/d.png", sized(900), seeded_clinics::user_a).status, 200);
}

TEST_F(StorageRoutes, TypesAndSizesFollowTheBucket) {
  const std::size_t six_mb = 6 * 1024 * 1024;
  // Padded to exactly 6 MB, the avatars limit, so that one more byte tips it over.
  const std::string big_png = png + std::string(six_mb - png.size(), 'x');
  struct item {
    std::string what;
    std::string bucket_path;
    std::string body;
    std::string type;
    int status;
  };
  // The declared type must be one the bucket takes and must match the bytes; its case and any
  // parameters after it are ignored. What passes depends on the bucket: a PDF is refused in
  // avatars but accepted in xrays, and an icon passes only in clinic-branding of the two buckets
  // tried. Reports refuse even an admin's upload, with 403 rather than 415.
  const item cases[] = {
      {"exactly the limit", "avatars/s1-1.png", big_png, "image/png", 200},
      {"one byte over", "avatars/s1-2.png", big_png + "x", "image/png", 413},
      {"svg", "avatars/s1-3.svg", svg, "image/svg+xml", 415},
      {"svg declared as png", "avatars/s1-4.png", svg, "image/png", 415},
      {"jpeg bytes declared as png", "avatars/s1-5.png", jpeg, "image/png", 415},
      {"type with parameters", "avatars/s1-6.jpg", jpeg, "Image/JPEG; charset=binary", 200},
      {"no type", "avatars/s1-7.png", png, "", 415},
      {"pdf is no image", "avatars/s1-8.pdf", "%PDF-1.7 ...", "application/pdf", 415},
      {"pdf x-ray", "xrays/p1/1700-scan.pdf", "%PDF-1.7 ...", "application/pdf", 200},
      {"icon favicon", "clinic-branding/favicon-1.ico", std::string("\0\0\1\0\1\0", 6) + "ico",
       "image/x-icon", 200},
      {"icon avatar", "avatars/s1-9.ico", std::string("\0\0\1\0\1\0", 6) + "ico", "image/x-icon",
       415},
      {"reports are server-only", "reports/r.csv", "a,b\n", "text/csv", 403},
      {"unknown bucket", "nope/x.png", png, "image/png", 404},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(upload(c.bucket_path, c.body, seeded_clinics::user_a, c.type).status, c.status)
        << c.what;
  }
  EXPECT_EQ(std::filesystem::file_size(stored("avatars/s1-1.png")), six_mb);
  EXPECT_FALSE(std::filesystem::exists(stored("avatars/s1-2.png")));
  // The router gives the limit for an address before any body is read, which lets a listener
  // refuse early. It must agree with the bucket's own limit tested above.
  EXPECT_EQ(routes.body_limit_for("/storage/v1/object/avatars/x.png"), six_mb);
  EXPECT_EQ(routes.body_limit_for("/storage/v1/object/documents/x.pdf"), 48u * 1024 * 1024);
}

// A browser declares a file it cannot name (no extension, e.g. "scan") as generic binary.
TEST_F(StorageRoutes, AFileOfUnnamedTypeTakesItsTypeFromItsBytes) {
  const std::string binary = "application/octet-stream";
  struct item {
    std::string what;
    std::string bucket_path;
    std::string body;
    int status;
    std::string served_type;  // when stored
    bool attachment;
  };
  // Known bytes turn the generic type into a specific one, which must then be a type the bucket
  // takes: a PDF passes in xrays but not in avatars. Unknown bytes are kept in documents as
  // generic binary and served as an attachment, and this covers svg, so a browser does not run its
  // script. The last two fields do not matter for a refused row.
  const item cases[] = {
      {"pdf x-ray", "xrays/1700-a.scan", "%PDF-1.7 ...", 200, "application/pdf", false},
      {"png x-ray", "xrays/1700-b.scan", png, 200, "image/png", false},
      {"unknown bytes in documents", "documents/1700-c.scan", "\x01\x02 raw scanner output", 200,
       binary, true},
      {"svg in documents stays binary", "documents/1700-d.scan", svg, 200, binary, true},
      {"png avatar", "avatars/s1-20.scan", png, 200, "image/png", false},
      {"unknown bytes as an avatar", "avatars/s1-21.scan", "raw bytes", 415, "", false},
      {"pdf bytes as an avatar", "avatars/s1-22.scan", "%PDF-1.7 ...", 415, "", false},
  };
  for (const auto& c : cases) {
    // ASSERT ends the test here, since the checks below would mean nothing for a file with an
    // unexpected status.
    ASSERT_EQ(upload(c.bucket_path, c.body, seeded_clinics::user_a, binary).status, c.status)
        << c.what;
    if (c.status != 200) {
      EXPECT_FALSE(std::filesystem::exists(stored(c.bucket_path))) << c.what;
      continue;
    }
    auto served = send("GET", "/storage/v1/object/public/" + c.bucket_path);
    ASSERT_EQ(served.status, 200) << c.what;
    EXPECT_EQ(served.headers.get("Content-Type"), c.served_type) << c.what;
    EXPECT_EQ(served.headers.get("Content-Disposition").has_value(), c.attachment) << c.what;
    EXPECT_EQ(contents(stored(c.bucket_path)), c.body) << c.what;
  }
}

TEST_F(StorageRoutes, WritesNeedASignedInMember) {
  EXPECT_EQ(send("POST", "/storage/v1/object/avatars/a.png", png, std::nullopt, "image/png").status,
            401);
  // This user's token is valid, so the answer is 403 and not 401: the caller is known but belongs
  // to no clinic.
  EXPECT_EQ(upload("avatars/a.png", png, seeded_clinics::user_none).status, 403);
  // Built by hand because send() signs a valid token for whichever user it is given.
  http::request forged;
  forged.method = "POST";
  forged.path = "/storage/v1/object/avatars/a.png";
  forged.headers.set("Authorization", "Bearer not.a.token");
  forged.headers.set("Content-Type", "image/png");
  forged.body = png;
  EXPECT_EQ(routes.dispatch(forged).status, 401);
  EXPECT_FALSE(std::filesystem::exists(stored("avatars/a.png")));
}

TEST_F(StorageRoutes, ListingShowsOnlyTheCallersClinic) {
  ASSERT_EQ(upload("clinic-assets/staff-photos/a-1.png", png, seeded_clinics::user_a).status, 200);
  ASSERT_EQ(upload("clinic-assets/staff-photos/a-2.png", png, seeded_clinics::user_a).status, 200);
  ASSERT_EQ(upload("clinic-assets/staff-photos/b-1.png", png, seeded_clinics::user_b).status, 200);
  ASSERT_EQ(upload("clinic-assets/clinic-template/logo.png", png, seeded_clinics::user_a).status,
            200);

  // Returns the names in the order of the reply, so the comparisons below check the sorting as
  // well.
  auto names = [&](const std::string& user, const std::string& body) {
    auto res = send("POST", "/storage/v1/object/list/clinic-assets", body, user);
    EXPECT_EQ(res.status, 200) << res.body;
    std::vector<std::string> out;
    for (const auto& e : nlohmann::json::parse(res.body)) out.push_back(e["name"]);
    return out;
  };
  using list = std::vector<std::string>;
  // Names are relative to the prefix, and the prefix works with or without its closing slash. Both
  // clinics have files in this folder, but each sees its own.
  EXPECT_EQ(names(seeded_clinics::user_a, R"({"prefix":"staff-photos"})"),
            (list{"a-1.png", "a-2.png"}));
  EXPECT_EQ(names(seeded_clinics::user_b, R"({"prefix":"staff-photos/"})"), (list{"b-1.png"}));
  // At the top level, files deeper down are folded into their folder: clinic A's three files give
  // two entries.
  EXPECT_EQ(names(seeded_clinics::user_a, R"({"prefix":""})"),
            (list{"clinic-template", "staff-photos"}));
  // The offset is applied before the limit: skipping a-1.png and taking one leaves a-2.png.
  EXPECT_EQ(names(seeded_clinics::user_a, R"({"prefix":"staff-photos","limit":1,"offset":1})"),
            (list{"a-2.png"}));
  EXPECT_EQ(send("POST", "/storage/v1/object/list/clinic-assets", R"({"prefix":"../"})",
                 seeded_clinics::user_a)
                .status,
            400);
}

TEST_F(StorageRoutes, WritesFollowTheModuleOfTheScreensThatUpload) {
  // All three belong to clinic A, so the refusals below come from missing rights and not from
  // ownership.
  const auto [plain, plain_staff] = member_of_a("plain", {});
  const auto [doctors, doctors_staff] = member_of_a("doctors", {{"doctors", "can_write"}});
  const auto [nurse, nurse_staff] = member_of_a("nurse", {{"patients", "can_write"}});
  ASSERT_EQ(upload("clinic-branding/logo-1.png", png, seeded_clinics::user_a).status, 200);
  // Puts a file in place for the replacement attempt below and shows that the doctors right is
  // enough to add one.
  ASSERT_EQ(upload("clinic-assets/doctor-signatures/1-dr.png", png, doctors).status, 200);

  struct attempt {
    const char* what;
    std::string user;
    std::string bucket_path;
    const char* upsert;
    int status;
  };
  // The folder decides which right is needed. Staff photos and signatures are the exception: a
  // file name that starts with the member's own staff id needs no right, so plain may upload under
  // its own id but not under that of doctors. A folder with no rule is refused even to a member
  // who holds a right. The nurse's upload reuses the path refused to plain, with upsert "false",
  // so its 200 also shows that the refused attempt left no object behind.
  const attempt cases[] = {
      {"a doctor's signature without the doctors right", plain,
       "clinic-assets/doctor-signatures/2-dr.png", "false", 403},
      {"replacing a doctor's signature", plain, "clinic-assets/doctor-signatures/1-dr.png", "true",
       403},
      {"replacing the clinic's logo", plain, "clinic-branding/logo-1.png", "true", 403},
      {"a staff signature without the staff right", doctors,
       "clinic-assets/staff-signatures/new-1-x.png", "false", 403},
      {"a colleague's profile photo", plain,
       "clinic-assets/staff-photos/" + doctors_staff + "-1-me.png", "false", 403},
      {"a patient's scan without the patients right", plain, "xrays/p1/1-scan.png", "false", 403},
      {"a folder no screen uploads to", doctors, "clinic-assets/elsewhere/1.png", "false", 403},
      {"the member's own profile photo", plain,
       "clinic-assets/staff-photos/" + plain_staff + "-1-me.png", "false", 200},
      {"the member's own signature", plain,
       "clinic-assets/staff-signatures/" + plain_staff + "-1-me.png", "false", 200},
      {"a doctor's signature with the doctors right", doctors,
       "clinic-assets/doctor-signatures/3-dr.png", "false", 200},
      {"a patient's scan with the patients right", nurse, "xrays/p1/1-scan.png", "false", 200},
  };
  for (const auto& c : cases) {
    // The attempts send JPEG bytes while the files in place are PNG, so an overwrite that slipped
    // through would show in the contents compared below.
    auto r = upload(c.bucket_path, jpeg, c.user, "image/jpeg", std::string(c.upsert));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
  }
  EXPECT_EQ(contents(stored("clinic-branding/logo-1.png")), png);
  EXPECT_EQ(contents(stored("clinic-assets/doctor-signatures/1-dr.png")), png);
  EXPECT_FALSE(std::filesystem::exists(stored("clinic-assets/doctor-signatures/2-dr.png")));

  // Removal needs the module's delete right: the nurse may add a scan but not remove it.
  EXPECT_EQ(
      send("DELETE", "/storage/v1/object/xrays", R"({"prefixes":["p1/1-scan.png"]})", nurse).status,
      403);
  EXPECT_EQ(
      send("DELETE", "/storage/v1/object/clinic-branding", R"({"prefixes":["logo-1.png"]})", plain)
          .status,
      403);
  EXPECT_TRUE(std::filesystem::exists(stored("xrays/p1/1-scan.png")));
  EXPECT_TRUE(std::filesystem::exists(stored("clinic-branding/logo-1.png")));
}

TEST_F(StorageRoutes, ReportFilesOpenOnlyToReportReadersOfTheirClinic) {
  const std::string path = std::string(seeded_clinics::clinic_a) + "/r1.csv";
  // Uploads to reports are refused, so the row and the file are put in place directly. The row
  // comes first because stored() reads the file's version from it.
  auto placed = seed.db->write([&](store::connection& c) {
    return c.execute(
        R"(INSERT INTO "storage_objects" ("bucket", "path", "content_type", "size_bytes",
           "owner_clinic_id", "cache_control") VALUES ('reports', ?, 'text/csv', 9, ?,
           'no-cache'))",
        {path, std::string(seeded_clinics::clinic_a)});
  });
  ASSERT_TRUE(placed.ok());
  std::filesystem::create_directories(stored("reports/" + path).parent_path());
  std::ofstream(stored("reports/" + path)) << "\"Asha\",\"1\"";
  const auto plain = member_of_a("plain", {}).first;
  const auto reader = member_of_a("reader", {{"reports", "can_read"}}).first;

  const std::string address = "/storage/v1/object/authenticated/reports/" + path;
  // The answers depend on who asks: no token gives 401, another clinic's admin gets 404, which
  // does not confirm that the report exists, and a member of the right clinic without the reports
  // right gets 403. Writing to this address is refused with 405 even for a reader.
  EXPECT_EQ(send("GET", "/storage/v1/object/public/reports/" + path).status, 403)
      << "no public address";
  EXPECT_EQ(send("GET", address).status, 401);
  EXPECT_EQ(send("GET", address, {}, seeded_clinics::user_b).status, 404) << "another clinic";
  EXPECT_EQ(send("GET", address, {}, plain).status, 403) << "no reports right";
  EXPECT_EQ(send("POST", address, "x", reader, "text/csv").status, 405);
  // An admin reads the report without any permission row, while a receptionist needs can_read on
  // reports.
  for (const auto& who : {std::string(seeded_clinics::user_a), reader}) {
    auto got = send("GET", address, {}, who);
    ASSERT_EQ(got.status, 200) << who << ": " << got.body;
    ASSERT_TRUE(got.file_path);
    EXPECT_EQ(contents(*got.file_path), "\"Asha\",\"1\"");
    // The row asks for no-cache, but a report is served with no-store, so no copy is kept in the
    // browser's cache.
    EXPECT_EQ(got.headers.get("Cache-Control"), "private, no-store");
  }
}

}  // namespace
}  // namespace veltrano::storage

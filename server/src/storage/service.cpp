/*
 * Stores, serves, removes and lists bucket files by pairing a database row with a versioned file
 * on disk. Bucket, caller and path are checked before the database is used; clinic membership and
 * file rights are then checked in the same database call as the read or change they guard. An
 * upload places its file first and writes the row second, while a removal deletes rows first and
 * files after the commit. The row is therefore what makes a file exist for readers, and
 * remove_file clears versions that no row names.
 */
#include "storage/service.h"

#include <algorithm>
#include <map>

#include "core/log.h"
#include "rules/scope.h"
#include "storage/buckets.h"
#include "storage/clinic_room.h"
#include "storage/file_rights.h"
#include "storage/object_path.h"

namespace veltrano::storage {

namespace {

// An SQL expression, so it is spliced into the statement text; bound as a parameter it would be
// stored as these literal characters. The result is UTC text of fixed width with milliseconds,
// which sorts in time order.
constexpr std::string_view now_sql = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";
constexpr std::size_t max_cache_control = 200;
// A larger requested limit is cut down to this, not refused.
constexpr std::int64_t max_list_limit = 1000;

// On success the pointer is never null, which is why callers write **b without testing it.
core::result<const bucket*> known_bucket(std::string_view name) {
  const bucket* b = find_bucket(name);
  if (!b) return core::not_found("Bucket not found.");
  return b;
}

// Writes need a signed-in member of some clinic and a bucket that takes client writes.
core::status check_writer(const bucket& b, const std::optional<auth::claims>& who) {
  if (!who) return core::unauthorized("Sign in to change stored files.");
  if (!b.client_writes) return core::forbidden("Files in this bucket are written by the server.");
  return core::ok_v;
}

// A bare number of seconds (what upload forms send) becomes max-age; other values are kept
// when they are plain header text.
core::result<std::string> cache_control_value(std::string_view raw) {
  // This test has to come first: all_of below is true for an empty string and would produce a bare
  // "max-age=".
  if (raw.empty()) return std::string("max-age=3600");
  // Control characters such as CR and LF would break the header line the value ends up in. Bytes
  // from 0x80 up fail one of the two comparisons whether char is signed or not.
  if (raw.size() > max_cache_control ||
      std::any_of(raw.begin(), raw.end(), [](char c) { return c < 0x20 || c > 0x7e; })) {
    return core::bad_request("Invalid cache-control value.");
  }
  // "600" becomes "max-age=600", while "no-cache" falls through and is kept as sent.
  if (std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return "max-age=" + std::string(raw);
  }
  return std::string(raw);
}

// A NULL or numeric cell reads as an empty string, so callers test for empty where a column may be
// unset.
std::string text_of(const store::value& v) {
  if (auto s = std::get_if<std::string>(&v)) return *s;
  return {};
}

// Success guarantees that current_clinic is set; upload relies on this when it dereferences it.
// The scope is read through the caller's connection, so it belongs to the same transaction as the
// change it allows.
core::result<rules::scope> member_scope(store::connection& c, const catalog::catalog& schema,
                                        const std::optional<auth::claims>& who) {
  auto s = rules::resolve_scope(c, schema, who);
  if (!s) return std::move(s).err();
  if (!s->current_clinic) return core::forbidden("Only clinic members can change stored files.");
  return s;
}

// One name is a file or a folder, never both: the listing shows each name once.
core::status check_path_free(store::connection& c, const std::string& bucket,
                             const std::string& path) {
  // For "a/b" the range runs from "a/b/" up to "a/b0", so "a/b/c.png" is found while "a/b.png" and
  // "a/bc" are not. Unlike LIKE, a range needs no escaping of % and _ in the path.
  auto inside = c.query(
      R"(SELECT 1 FROM "storage_objects" WHERE "bucket" = ? AND "path" >= ? AND "path" < ?
         LIMIT 1)",
      {bucket, path + "/", path + "0"});  // '0' follows '/'
  if (!inside) return std::move(inside).err();
  if (!inside->data.empty()) return core::conflict("A folder already exists at this path.", "409");
  // For "a/b/c.png" this looks up "a" and then "a/b". The full path is left out because upload has
  // already found no row for it.
  for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    auto file = c.query(R"(SELECT 1 FROM "storage_objects" WHERE "bucket" = ? AND "path" = ?)",
                        {bucket, path.substr(0, slash)});
    if (!file) return std::move(file).err();
    if (!file->data.empty())
      return core::conflict("A file already uses part of this path as its name.", "409");
  }
  return core::ok_v;
}

}  // namespace

// The database, schema and token verifier are kept by reference and must outlive the service.
service::service(store::database& db, const catalog::catalog& schema,
                 const auth::token_verifier& tokens, const std::filesystem::path& data_dir,
                 std::int64_t clinic_limit_bytes)
    : db_(db),
      schema_(schema),
      tokens_(tokens),
      files_(data_dir / "storage"),
      clinic_limit_(clinic_limit_bytes) {}

// No token is a success holding an empty optional, while a token that fails verification is an
// error, so a bad token is not treated as an anonymous call.
core::result<std::optional<auth::claims>> service::caller(
    const std::optional<std::string>& bearer) const {
  if (!bearer) return std::optional<auth::claims>();
  auto c = tokens_.verify(*bearer);
  if (!c) return std::move(c).err();
  return std::optional<auth::claims>(std::move(c).value());
}

// Checks that need no database run first, so a malformed request writes nothing to disk. The
// transaction then takes one of two routes: replace an existing row or insert a new one. Whichever
// check refuses, the new version is removed at the end.
core::status service::upload(const std::optional<auth::claims>& who, const upload_request& req) {
  auto b = known_bucket(req.bucket);
  if (!b) return std::move(b).err();
  if (auto st = check_writer(**b, who); !st) return st;
  if (auto st = check_object_path(req.path); !st) return st;
  // The type this returns, not the one the client declared, is stored in the row and later sent to
  // readers.
  auto checked = check_upload(**b, req.content_type, req.body);
  if (!checked) return std::move(checked).err();
  auto cache = cache_control_value(req.cache_control);
  if (!cache) return std::move(cache).err();

  // The file is on disk under a version of its own before the row names it: a write that
  // does not commit leaves every stored file as it was.
  auto staged = files_.stage(req.body);
  if (!staged) return std::move(staged).err();
  auto version = files_.place(*staged, req.bucket, req.path);
  if (!version) {
    // The staged copy was not moved, so it has to be discarded here; no row or version refers to
    // it.
    files_.discard(*staged);
    return std::move(version).err();
  }
  const std::string& type = *checked;
  const auto size = static_cast<std::int64_t>(req.body.size());
  auto written = db_.write([&](store::connection& c) -> core::status {
    auto s = member_scope(c, schema_, who);
    if (!s) return std::move(s).err();
    auto existing = c.query(
        R"(SELECT "owner_clinic_id", "size_bytes", "file_version" FROM "storage_objects"
           WHERE "bucket" = ? AND "path" = ?)",
        {req.bucket, req.path});
    if (!existing) return std::move(existing).err();
    if (!existing->data.empty()) {
      if (!req.upsert) return core::conflict("A file already exists at this path.", "409");
      // A replacement is judged against the clinic that owns the file, not the caller's current
      // one. The UPDATE leaves owner_clinic_id alone, so the file stays with that clinic and
      // counts towards its room.
      const std::string owner = text_of(existing->data[0][0]);
      if (!s->is_member(owner)) return core::forbidden("This file belongs to another clinic.");
      if (auto st = check_file_right(*s, req.bucket, req.path, owner, file_action::write); !st)
        return st;
      // Only the growth needs room: replacing 5 MB with 7 MB asks for 2 MB, and a smaller file
      // gives a negative figure. A size that is not an integer counts as 0.
      const auto* before = std::get_if<std::int64_t>(&existing->data[0][1]);
      if (auto st = check_clinic_room(c, owner, size - (before ? *before : 0), clinic_limit_); !st)
        return st;
      auto updated = c.execute(
          std::string(R"(UPDATE "storage_objects" SET "content_type" = ?, "size_bytes" = ?,
             "cache_control" = ?, "uploaded_by" = ?, "file_version" = ?, "updated_at" = )") +
              std::string(now_sql) + R"( WHERE "bucket" = ? AND "path" = ?)",
          {type, size, *cache, s->user_id.value_or(""), *version, req.bucket, req.path});
      if (!updated) return std::move(updated).err();
      // The file it supersedes goes once no row can name it again.
      c.on_commit([this, bucket = req.bucket, path = req.path,
                   old = text_of(existing->data[0][2])] { remove_file(bucket, path, old); });
    } else {
      // Only a new name can clash with a folder or file, so the replacing branch skips this check.
      // A new file belongs to the caller's current clinic, and both the right and the room are
      // checked against it.
      if (auto st = check_path_free(c, req.bucket, req.path); !st) return st;
      if (auto st =
              check_file_right(*s, req.bucket, req.path, *s->current_clinic, file_action::write);
          !st)
        return st;
      if (auto st = check_clinic_room(c, *s->current_clinic, size, clinic_limit_); !st) return st;
      // created_at is not among the columns, so the table definition decides its value.
      auto inserted =
          c.execute(std::string(R"(INSERT INTO "storage_objects" ("bucket", "path", "content_type",
             "size_bytes", "owner_clinic_id", "uploaded_by", "cache_control", "file_version",
             "updated_at") VALUES (?, ?, ?, ?, ?, ?, ?, ?, )") +
                        std::string(now_sql) + ")",
                    {req.bucket, req.path, type, size, *s->current_clinic, s->user_id.value_or(""),
                     *cache, *version});
      if (!inserted) return std::move(inserted).err();
    }
    return core::ok_v;
  });
  // Refused, or its commit failed: no row names the new version.
  if (!written) remove_file(req.bucket, req.path, *version);
  return written;
}

// Returns nothing because the request's outcome is settled by the time it runs: the row change has
// either committed or been refused.
void service::remove_file(const std::string& bucket, const std::string& path,
                          const std::string& version) const {
  if (auto st = files_.remove(bucket, path, version); !st)
    core::log_error("storage: a file no row names stays on disk until the next start: " +
                    st.err().message);
}

core::result<public_file> service::open_public(std::string_view bucket_name,
                                               std::string_view path) const {
  return open(std::nullopt, bucket_name, path);
}

// The sign-in test cannot be left to open(), which takes an empty `who` to mean a public read and
// would serve a public bucket's file.
core::result<public_file> service::open_signed_in(const std::optional<auth::claims>& who,
                                                  std::string_view bucket_name,
                                                  std::string_view path) const {
  if (!who) return core::unauthorized("Sign in to read this file.");
  return open(who, bucket_name, path);
}

core::result<public_file> service::open(const std::optional<auth::claims>& who,
                                        std::string_view bucket_name, std::string_view path) const {
  auto b = known_bucket(bucket_name);
  if (!b) return std::move(b).err();
  if (!who && !(*b)->public_reads)
    return core::forbidden("Files in this bucket are read with a signed-in request.");
  if (auto st = check_object_path(path); !st) return std::move(st).err();
  // A lambda because it may run twice; a signed-in caller's membership and right are checked again
  // on the second run.
  const auto look = [&] {
    return db_.read([&](store::connection& c) -> core::result<store::rows> {
      auto row = c.query(
          R"(SELECT "content_type", "cache_control", "owner_clinic_id", "file_version"
           FROM "storage_objects" WHERE "bucket" = ? AND "path" = ?)",
          {std::string(bucket_name), std::string(path)});
      // Public reads stop here without resolving a scope, as do failed queries and missing rows,
      // which the caller sorts out.
      if (!row || !who || row->data.empty()) return row;
      // A signed-in read: only a member of the owner clinic holding the bucket's read right.
      auto s = rules::resolve_scope(c, schema_, who);
      if (!s) return std::move(s).err();
      const std::string owner = text_of(row->data[0][2]);
      // The same answer as for a missing file, so a non-member does not learn that the path is in
      // use.
      if (!s->is_member(owner)) return core::not_found("Object not found.");
      if (auto st = check_file_right(*s, bucket_name, path, owner, file_action::read); !st)
        return std::move(st).err();
      return row;
    });
  };
  auto found = look();
  if (!found) return std::move(found).err();
  if (found->data.empty()) return core::not_found("Object not found.");
  // A replacement that committed since the row was read has removed the version it named.
  if (!files_.holds(bucket_name, path, text_of(found->data[0][3]))) {
    // The second look picks up the replacement's version, or finds no row when the file was
    // removed instead of replaced.
    found = look();
    if (!found) return std::move(found).err();
    if (found->data.empty()) return core::not_found("Object not found.");
  }
  public_file out;
  out.file = files_.file_of(bucket_name, path, text_of(found->data[0][3]));
  out.content_type = text_of(found->data[0][0]);
  // Outside public buckets the answer depends on who asks, so the stored lifetime is ignored and
  // caches are told to keep nothing.
  out.cache_control = (*b)->public_reads ? text_of(found->data[0][1]) : "private, no-store";
  // Covers public rows whose cache_control is NULL or empty, with the same hour that uploads get
  // by default.
  if (out.cache_control.empty()) out.cache_control = "max-age=3600";
  out.attachment = !(*b)->inline_type(out.content_type);
  return out;
}

core::result<nlohmann::json> service::remove(const std::optional<auth::claims>& who,
                                             std::string_view bucket_name,
                                             const std::vector<std::string>& paths) {
  auto b = known_bucket(bucket_name);
  if (!b) return std::move(b).err();
  if (auto st = check_writer(**b, who); !st) return std::move(st).err();
  // All paths are checked before the transaction opens, so one malformed path refuses the request
  // before any row is deleted.
  for (const auto& p : paths) {
    if (auto st = check_object_path(p); !st) return std::move(st).err();
  }
  const std::string bucket(bucket_name);
  return db_.write([&](store::connection& c) -> core::result<nlohmann::json> {
    auto s = member_scope(c, schema_, who);
    if (!s) return std::move(s).err();
    auto removed = nlohmann::json::array();
    std::vector<std::pair<std::string, std::string>> gone;  // path, version
    for (const auto& p : paths) {
      // The row is deleted before its owner is checked, since RETURNING supplies the owner in the
      // same statement. A refusal below returns an error out of the transaction, and the
      // all-or-nothing promise rests on db_.write then undoing this and the earlier deletes.
      auto row = c.query(
          R"(DELETE FROM "storage_objects" WHERE "bucket" = ? AND "path" = ?
             RETURNING "owner_clinic_id", "file_version")",
          {bucket, p});
      if (!row) return std::move(row).err();
      // A path with no row is skipped, not an error. A path given twice is therefore reported
      // once, because its second DELETE finds nothing.
      if (row->data.empty()) continue;
      const std::string owner = text_of(row->data[0][0]);
      if (!s->is_member(owner))
        return core::forbidden("A file to remove belongs to another clinic.");
      if (auto st = check_file_right(*s, bucket, p, owner, file_action::remove); !st)
        return std::move(st).err();
      removed.push_back({{"bucket_id", bucket}, {"name", p}});
      gone.emplace_back(p, text_of(row->data[0][1]));
    }
    // The files go once their rows are gone for good.
    c.on_commit([this, bucket, gone = std::move(gone)] {
      // A request refused partway returns before this callback is registered, so its files stay
      // untouched.
      for (const auto& [p, version] : gone) remove_file(bucket, p, version);
    });
    return removed;
  });
}

core::result<nlohmann::json> service::list(const std::optional<auth::claims>& who,
                                           const list_request& req) const {
  auto b = known_bucket(req.bucket);
  if (!b) return std::move(b).err();
  if (!who) return core::unauthorized("Sign in to list files.");
  if (auto st = check_list_prefix(req.prefix); !st) return std::move(st).err();
  if (req.limit < 0 || req.offset < 0) {
    return core::bad_request("limit and offset must not be negative.");
  }
  // "a/b" and "a/b/" both list the folder "a/b/", and the slash keeps "a/bc" out. An empty prefix
  // stays empty and means the top of the bucket.
  std::string folder = req.prefix;
  if (!folder.empty() && folder.back() != '/') folder += '/';

  return db_.read([&](store::connection& c) -> core::result<nlohmann::json> {
    auto s = rules::resolve_scope(c, schema_, who);
    if (!s) return std::move(s).err();
    auto out = nlohmann::json::array();
    // A caller without any clinic gets an empty list, not an error.
    if (s->member_clinics.empty()) return out;
    // The folder is compared as literal text, so % and _ in it are not wildcards. With an empty
    // folder both sides are empty and every path matches.
    std::string sql =
        R"(SELECT "path", "content_type", "size_bytes", "cache_control", "created_at",
           "updated_at" FROM "storage_objects" WHERE "bucket" = ?
           AND substr("path", 1, length(?)) = ? AND "owner_clinic_id" IN ()";
    std::vector<store::value> params{req.bucket, folder, folder};
    // Adds one placeholder per clinic, "?, ?, ?" for three, keeping the number of parameters equal
    // to the number of values, which connection::bind insists on.
    for (std::size_t i = 0; i < s->member_clinics.size(); ++i) {
      sql += i == 0 ? "?" : ", ?";
      params.emplace_back(s->member_clinics[i]);
    }
    sql += R"() ORDER BY "path")";
    auto found = c.query(sql, params);
    if (!found) return std::move(found).err();

    // Files directly in the folder, and each sub-folder once (with no metadata).
    std::map<std::string, nlohmann::json> entries;
    for (const auto& row : found->data) {
      // With folder "a/", the row "a/x.png" leaves "x.png", a file, while "a/b/1.png" leaves
      // "b/1.png", which stands for the sub-folder "b".
      const std::string rest = text_of(row[0]).substr(folder.size());
      const auto slash = rest.find('/');
      if (slash != std::string::npos) {
        const std::string name = rest.substr(0, slash);
        // emplace does nothing when the name is already there, so many files in one sub-folder
        // give one entry.
        entries.emplace(name, nlohmann::json{{"name", name},
                                             {"id", nullptr},
                                             {"created_at", nullptr},
                                             {"updated_at", nullptr},
                                             {"metadata", nullptr}});
        continue;
      }
      const std::string updated = text_of(row[5]);
      entries[rest] = {
          {"name", rest},
          {"id", text_of(row[0])},
          {"created_at", text_of(row[4])},
          {"updated_at", updated.empty() ? text_of(row[4]) : updated},
          {"metadata",
           {{"mimetype", text_of(row[1])},
            {"size", std::get_if<std::int64_t>(&row[2]) ? std::get<std::int64_t>(row[2]) : 0},
            {"cacheControl", text_of(row[3])}}}};
    }
    // Paging comes after grouping, so limit and offset count entries and not rows: a sub-folder of
    // 500 files takes one place. The map's name order keeps pages consistent between calls while
    // the files do not change.
    const auto limit = std::min(req.limit, max_list_limit);
    std::int64_t index = 0;
    for (auto& [name, entry] : entries) {
      // With offset 2 and limit 2, the entries at index 2 and 3 go out. The first comparison also
      // guards the sum: it is not computed until index has reached offset, so a huge offset cannot
      // overflow it.
      if (index >= req.offset && index < req.offset + limit) out.push_back(std::move(entry));
      ++index;
    }
    return out;
  });
}

}  // namespace veltrano::storage

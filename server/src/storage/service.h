#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "core/result.h"
#include "storage/clinic_room.h"
#include "storage/file_tree.h"
#include "store/database.h"

namespace veltrano::storage {

struct upload_request {
  std::string bucket;
  std::string path;
  std::string content_type;   // as declared by the client
  std::string cache_control;  // as sent; empty: the default
  bool upsert = false;
  std::string_view body;
};

// A stored file ready to be sent by its public address.
struct public_file {
  std::filesystem::path file;
  std::string content_type;
  std::string cache_control;
  bool attachment = false;  // sent with Content-Disposition: attachment
};

struct list_request {
  std::string bucket;
  std::string prefix;
  std::int64_t limit = 100;
  std::int64_t offset = 0;
};

// The files of the buckets: contents under <data>/storage/, one storage_objects row each
// recording its type, size, cache lifetime, uploader, the clinic that owns it and the version
// of the file that holds it (see file_tree). A clinic's
// files together stay within `clinic_limit_bytes` (413 past it).
class service {
 public:
  service(store::database& db, const catalog::catalog& schema, const auth::token_verifier& tokens,
          const std::filesystem::path& data_dir,
          std::int64_t clinic_limit_bytes = default_clinic_limit_bytes);

  // The stored files, held open from the service's start.
  const file_tree& tree() const { return files_; }

  // The caller's verified claims from a bearer token (none: anonymous).
  core::result<std::optional<auth::claims>> caller(const std::optional<std::string>& bearer) const;

  // Stores a file for a signed-in member; the owner is their current clinic. An existing path
  // answers 409 unless upsert, and may be replaced only by a member of its owner clinic.
  core::status upload(const std::optional<auth::claims>& who, const upload_request& req);
  // A file by its lasting public address; buckets without public reads refuse (403).
  core::result<public_file> open_public(std::string_view bucket, std::string_view path) const;
  // A file for a signed-in member of its owner clinic who holds the bucket's read right.
  core::result<public_file> open_signed_in(const std::optional<auth::claims>& who,
                                           std::string_view bucket, std::string_view path) const;
  // Removes the named files (all or nothing: a file of a clinic the caller is not a member
  // of refuses the whole request); answers the removed ones.
  core::result<nlohmann::json> remove(const std::optional<auth::claims>& who,
                                      std::string_view bucket,
                                      const std::vector<std::string>& paths);
  // The entries directly inside the prefix's folder, of the caller's clinics only.
  core::result<nlohmann::json> list(const std::optional<auth::claims>& who,
                                    const list_request& req) const;

 private:
  // `who` empty: a public read.
  core::result<public_file> open(const std::optional<auth::claims>& who, std::string_view bucket,
                                 std::string_view path) const;
  // Removes a version no row names any more; one that stays is logged for the start-up sweep.
  void remove_file(const std::string& bucket, const std::string& path,
                   const std::string& version) const;

  store::database& db_;
  const catalog::catalog& schema_;
  const auth::token_verifier& tokens_;
  file_tree files_;
  std::int64_t clinic_limit_;
};

}  // namespace veltrano::storage

#pragma once

namespace veltrano::store {

// The name of a VFS that reads database files as the system's one does, except that every
// connection to a file shares one long-lived read-only mapping of it. SQLite drops a reader's
// pages whenever the file changed since its last snapshot, and unmaps its own mapping with
// them; pages found again in this mapping cost neither a read nor a page fault.
// Registered on first call; nullptr when it could not be.
const char* mapped_vfs_name();

}  // namespace veltrano::store

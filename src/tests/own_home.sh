# Sourced by the tests that start a shell. `with_own_home CMD...` runs CMD with a home of its
# own in a fresh temporary folder (web-view cache, data, settings, runtime files), removed
# afterwards: no run sees what another left behind, and none reads or writes the user's folders.
with_own_home() {
  local home rc=0
  home=$(mktemp -d "${TMPDIR:-/tmp}/veltrano-shell-home.XXXXXX")
  mkdir -m 700 "$home/cache" "$home/data" "$home/config" "$home/state" "$home/runtime"
  HOME="$home" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" \
    XDG_RUNTIME_DIR="$home/runtime" "$@" || rc=$?
  rm -rf "$home"
  return "$rc"
}

# Shared by the scripts: the generator and the compiler cache.
# ccache keys files by their path below the checkout, so a fresh clone on the
# same machine reuses what an earlier one compiled.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
generator=()
if command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR=1

# Runs a build step with its output in a log; on failure shows the log's end.
#   quiet_build LOG COMMAND...
quiet_build() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    echo >&2
    tail -n 40 "$log" >&2
    echo "The build failed; its whole output is in $log" >&2
    return 1
  fi
}

# Configures a build folder; one made earlier with another generator starts
# afresh.   configure DIR CMAKE-ARGS...
configure() {
  local dir=$1
  shift
  local want=${generator[1]:-Unix Makefiles}
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$want" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake "${generator[@]}" -B "$dir" "$@"
}

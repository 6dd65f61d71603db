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

# Where scripts/run and scripts/gallery take QuorbelApp and the demo service
# from: the Release build they make, or (QUORBEL_RUN_BUILD_DIR, for the tests'
# smoke run) a build folder whose programs are used as they are.
programs=${QUORBEL_RUN_BUILD_DIR:-$root/build/release}
# Their logs go under the checkout's build/, or into the folder
# QUORBEL_LOG_DIR names: never into the folder the programs are read from.
logs=${QUORBEL_LOG_DIR:-$root/build}
mkdir -p "$logs"

# The demo service's account that scripts/run and scripts/gallery sign in
# with; tools/demo-service/world/account.json keeps only its salted digest.
demo_login=13800138000
demo_password=demo1234
# Every account of the demo world that scripts/run names on the terminal:
# name, login name and password, one account a line.
demo_accounts="王小明 13800138000 demo1234
李娜 13800138001 lina1234
孙悦（加入申请待审核） 13700137000 demo1234"

# Builds QuorbelApp, QuorbelShare and the demo service in Release into build/release, the
# output in LOG; one line of progress on stderr.   build_release LOG
build_release() {
  local log=$1
  [ -z "${QUORBEL_RUN_BUILD_DIR:-}" ] || return 0
  mkdir -p "$root/build"
  : >"$log"
  printf '%s: building QuorbelApp and the demo service (log: %s)...' "scripts/$(basename "$0")" "$log" >&2
  quiet_build "$log" configure "$root/build/release" -S "$root" -DCMAKE_BUILD_TYPE=Release -DQUORBEL_TESTS=OFF
  quiet_build "$log" cmake --build "$root/build/release" -j "$(nproc)" --target QuorbelApp QuorbelShare quorbel-demo-service
  echo ' done' >&2
}

# The sandbox folder QuorbelApp (and QuorbelShare) take for these arguments:
# the last --home DIR or --home=DIR, else $QUORBEL_HOME, else
# $XDG_DATA_HOME/quorbel, else ~/.local/share/quorbel.   app_sandbox ARGS...
app_sandbox() {
  local chosen=
  while [ $# -gt 0 ]; do
    case $1 in
      --home)
        if [ $# -ge 2 ]; then
          chosen=$2
          shift
        fi
        ;;
      --home=*) chosen=${1#--home=} ;;
    esac
    shift
  done
  if [ -z "$chosen" ]; then
    chosen=${QUORBEL_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/quorbel}
  fi
  case $chosen in
    /*) ;;
    *) chosen=$PWD/$chosen ;;
  esac
  printf '%s\n' "$chosen"
}

# Starts the demo service with its broker on free loopback ports and sets
# demo_url, demo_broker_port and demo_rtc_relay (the call relay's address, as
# QUORBEL_RTC_RELAY takes it). The service reads its standard input from a
# pipe this shell holds: when the shell ends, however it ends, the pipe
# closes and the service stops with its broker. With --sandbox DIR (the app's
# sandbox) the service listens on the REST port it had for that sandbox the
# last time, when that port is free, and the port it got is kept in
# DIR/demo-service.port: the address the app stored, and the posts its share
# extension queued for it while the app was closed, stay good from one run
# to the next.   start_demo LOG [--sandbox DIR] [OPTIONS...]
start_demo() {
  local log=$1
  shift
  local port_file= port=
  local options=()
  while [ $# -gt 0 ]; do
    if [ "$1" = --sandbox ] && [ $# -ge 2 ]; then
      port_file=$2/demo-service.port
      shift 2
    else
      options+=("$1")
      shift
    fi
  done
  if [ -n "$port_file" ] && [ -f "$port_file" ]; then
    read -r port <"$port_file" || true
    [[ $port =~ ^[1-9][0-9]{0,4}$ ]] && [ "$port" -le 65535 ] || port=
  fi
  coproc DEMO { exec "$programs/tools/demo-service/quorbel-demo-service" --log "$log" ${port:+--port "$port"} "${options[@]}"; }
  demo_pid=$DEMO_PID
  local relay_port=
  if ! read -r -t 60 demo_url demo_broker_port relay_port <&"${DEMO[0]}" || [ -z "$demo_broker_port" ]; then
    echo "scripts/$(basename "$0"): the demo service did not start (its requests log: $log)" >&2
    stop_demo
    return 1
  fi
  demo_rtc_relay=${relay_port:+127.0.0.1:$relay_port}
  if [ -n "$port_file" ]; then
    local got=${demo_url##*:}
    got=${got%%/*}
    if [ -n "$port" ] && [ "$got" != "$port" ]; then
      echo "scripts/$(basename "$0"): port $port was taken: the demo service is on $got now" >&2
    fi
    (umask 077 && mkdir -p "${port_file%/*}" && printf '%s\n' "$got" >"$port_file") ||
      echo "scripts/$(basename "$0"): cannot keep the demo service's port in $port_file" >&2
  fi
}

# Stops the demo service (and so its broker) if it runs.   stop_demo
stop_demo() {
  [ -n "${demo_pid:-}" ] || return 0
  if [ -n "${DEMO[1]:-}" ]; then
    eval "exec ${DEMO[1]}>&-"
  fi
  kill "$demo_pid" 2>/dev/null || true
  wait "$demo_pid" 2>/dev/null || true
  demo_pid=
}

# Starts a virtual display (Xvfb) when none is set, so that web pages can be
# drawn; sets DISPLAY and xvfb_pid (empty when it started none).
#   ensure_display
ensure_display() {
  xvfb_pid=
  [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 0
  command -v Xvfb >/dev/null || return 0
  local ready number=
  ready=$(mktemp -u)
  mkfifo "$ready"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 30 number <"$ready" || true
  rm -f "$ready"
  if [ -n "$number" ]; then
    export DISPLAY=":$number"
  else
    stop_display
  fi
}

# Stops the display ensure_display started, if any.   stop_display
stop_display() {
  [ -n "${xvfb_pid:-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

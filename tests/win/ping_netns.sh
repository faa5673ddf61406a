#!/usr/bin/env bash
# Runs the ping test program's namespace cases in a network namespace of their own, so that
# the echo that must go unanswered goes nowhere: the namespace has loopback and one veth
# pair, one end 198.51.100.1/24 (a documentation range), the other end with no address, so
# nothing answers the address resolution for 198.51.100.2, and no route leads out.
# Wine runs there with a wineserver of its own, on the build's prefix seen through an
# overlay (whatever Wine writes stays in a scratch layer).
#   ping_netns.sh WINE_DIR TEST_EXE
# Exit 77 (skipped) where namespaces are not available: the case is then sent nowhere else.
set -u
wine_dir=$(cd "$1" && pwd)
test_exe=$2

if [ "${3:-}" != "--inside" ]; then
  if ! unshare --net --mount true 2>/dev/null; then
    echo "skipped: no network namespace can be made here (needs root or user namespaces); the time-out case is not sent anywhere else"
    exit 77
  fi
  exec unshare --net --mount --propagation private bash "$0" "$wine_dir" "$test_exe" --inside
fi

set -e
ip link set lo up
ip link add ovping0 type veth peer name ovping1
ip addr add 198.51.100.1/24 dev ovping0
ip link set ovping0 up
ip link set ovping1 up
# Nothing else: three links and no default route.
links=$(ip -o link show | wc -l)
if [ "$links" -ne 3 ] || ip route show default | grep -q .; then
  echo "the namespace is not as expected:"; ip -o link show; ip route show; exit 1
fi

# The wineservers of the outer world stay out of sight.
server_dir=/tmp/.wine-$(id -u)
mkdir -p "$server_dir"
mount -t tmpfs -o mode=700 tmpfs "$server_dir"

export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d;winedbg.exe=d"

# Mounts made here vanish with the namespace; the fresh prefix is removed on the way out.
layer=$(mktemp -d)
fresh="$wine_dir/netns-prefix.$$"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$fresh"; umount -l "$layer/prefix" "$layer" 2>/dev/null; rmdir "$layer"' EXIT
mount -t tmpfs tmpfs "$layer"
mkdir "$layer/upper" "$layer/work" "$layer/prefix"
if mount -t overlay overlay -o "lowerdir=$wine_dir/prefix,upperdir=$layer/upper,workdir=$layer/work" "$layer/prefix" 2>/dev/null; then
  export WINEPREFIX="$layer/prefix"
else
  # No overlay here: a prefix of its own, made in the namespace (slower).
  echo "no overlay mount: making a prefix of the namespace's own"
  export WINEPREFIX="$fresh"
  wineboot -i >/dev/null 2>&1 </dev/null
  wineserver -w
fi
export DISPLAY=$(cat "$wine_dir/display")
export OV_PING_NETNS=1
set +e
LC_ALL=en_US.UTF-8 wine "$test_exe" --gtest_filter='PingInNamespace.*'
rc=$?
wineserver -k 2>/dev/null
exit $rc

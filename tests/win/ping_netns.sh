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

scratch=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; umount -l "$scratch" 2>/dev/null; rmdir "$scratch" 2>/dev/null || true' EXIT
mount -t tmpfs tmpfs "$scratch"
mkdir "$scratch/upper" "$scratch/work" "$scratch/prefix"
mount -t overlay overlay -o "lowerdir=$wine_dir/prefix,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/prefix"
# The wineservers of the outer world stay out of sight.
server_dir=/tmp/.wine-$(id -u)
mkdir -p "$server_dir"
mount -t tmpfs -o mode=700 tmpfs "$server_dir"

export WINEPREFIX="$scratch/prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
export DISPLAY=$(cat "$wine_dir/display")
export OV_PING_NETNS=1
set +e
LC_ALL=en_US.UTF-8 wine "$test_exe" --gtest_filter='PingInNamespace.*'
rc=$?
wineserver -k 2>/dev/null
exit $rc

# Sourced first by an end-to-end test that talks to servers of its own:
# the test runs again inside a network namespace with only loopback up,
# where one can be had (root, or a user namespace), so that nothing, not
# even a name lookup, can leave the machine; elsewhere it goes on with
# numeric loopback addresses only. $E2E_NETNS is 1 inside the namespace.
if [ -z "${E2E_NETNS:-}" ]; then
  if [ "$(id -u)" = 0 ] && unshare --net true 2>/dev/null; then
    exec unshare --net env E2E_NETNS=1 bash "$0" "$@"
  elif unshare --net --map-root-user true 2>/dev/null; then
    exec unshare --net --map-root-user env E2E_NETNS=1 bash "$0" "$@"
  fi
  E2E_NETNS=0
  echo "no network namespace here: numeric loopback addresses only"
elif ip link set lo up; then
  echo "in a network namespace of its own"
else
  echo "FAIL: cannot bring loopback up in the namespace" >&2
  exit 1
fi

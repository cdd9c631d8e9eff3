#!/bin/sh
# apt-get with the given arguments (as root, through sudo when needed),
# waiting while another apt or dpkg process holds apt's locks instead of
# failing at once with status 100: it tries again every 10 seconds, for
# up to 20 minutes.
#   sh scripts/apt-get.sh install -y -q PACKAGE...
set -u
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
waited=0
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
while :; do
    if $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$errors"; then
        cat "$errors" >&2
        exit 0
    else
        status=$?
    fi
    cat "$errors" >&2
    if [ "$waited" -lt 1200 ] && grep -qi "could not get lock\|unable to lock\|unable to acquire" "$errors"; then
        echo "apt-get: another apt or dpkg holds the lock; trying again in 10 s" >&2
        sleep 10
        waited=$((waited + 10))
        continue
    fi
    exit "$status"
done

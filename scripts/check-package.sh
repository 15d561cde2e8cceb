#!/usr/bin/env bash
# Builds the server package from a build folder, installs it into a scratch root that holds
# this machine's systemd units, and checks it: the programs start from their installed place,
# and the unit passes `systemd-analyze verify`. Exit 77 (skipped) without the tools.
set -euo pipefail
build=${1:-build}
build=$(cd "$build" && pwd)
for tool in cpack dpkg-deb systemd-analyze; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/tanks-server_*.deb)
root=$scratch/root
mkdir -p "$root/usr/lib/systemd"
cp -a /usr/lib/systemd/system "$root/usr/lib/systemd/"
dpkg-deb -x "$deb" "$root"

for f in usr/bin/tanks-server usr/bin/tanksctl usr/lib/systemd/system/tanks-server.service \
         usr/lib/sysusers.d/tanks.conf etc/default/tanks-server usr/share/tanks/assets/config.json; do
  [ -e "$root/$f" ] || { echo "missing from the package: /$f"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libenet || { echo "the package does not depend on libenet"; exit 1; }
"$root/usr/bin/tanks-server" --help >/dev/null
"$root/usr/bin/tanksctl" --help >/dev/null
systemd-analyze verify --man=no --root="$root" /usr/lib/systemd/system/tanks-server.service
echo "package $(basename "$deb") ok"

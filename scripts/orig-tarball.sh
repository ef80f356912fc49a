#!/usr/bin/env bash
# Makes the upstream tarball of the Debian source package,
# quentor_VERSION.orig.tar.xz, from the tree as it is (committed or not,
# without build folders and without debian/), with every file below
# quentor-VERSION/. Beside it, dpkg-buildpackage -S builds a 3.0 (quilt)
# source package whose Debian revision a distributor chooses.
#   scripts/orig-tarball.sh [OUTDIR]   (default: the folder above the tree)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-..}
version=$(sed -n 's/^project(quentor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "orig-tarball.sh: no version in CMakeLists.txt" >&2; exit 1; }
mkdir -p "$out"
tarball="$(cd "$out" && pwd)/quentor_$version.orig.tar.xz"
# Sorted names, fixed owner and times: the same tree gives the same tarball.
git ls-files -z --cached --others --exclude-standard | grep -zv '^debian/' | sort -z |
  tar -cJf "$tarball" --owner=0 --group=0 --numeric-owner \
      --mtime="@$(git log -1 --format=%ct 2>/dev/null || echo 0)" \
      --transform "s|^|quentor-$version/|" --no-recursion --null --files-from=-
echo "$tarball"

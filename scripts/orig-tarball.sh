#!/usr/bin/env bash
# Makes the upstream tarball of the Debian source package,
# quentor_VERSION.orig.tar.xz, from the last commit (HEAD) alone, without
# debian/, with every file below quentor-VERSION/: files not committed are
# left out, so one commit always gives the same tarball. Beside it,
# dpkg-buildpackage -S builds a 3.0 (quilt) source package whose Debian
# revision a distributor chooses.
#   scripts/orig-tarball.sh [OUTDIR]   (default: the folder above the tree)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-..}
# The version of the commit packed, not of the working tree.
version=$(git show HEAD:CMakeLists.txt | sed -n 's/^project(quentor VERSION \([0-9.]*\).*/\1/p')
[ -n "$version" ] || { echo "orig-tarball.sh: no version in the committed CMakeLists.txt" >&2; exit 1; }
mkdir -p "$out"
tarball="$(cd "$out" && pwd)/quentor_$version.orig.tar.xz"
trap 'rm -f "$tarball.tmp"' EXIT
# git archive gives the names in the commit's order, owner root and the
# commit's time; one xz thread keeps the compressed blocks the same.
git archive --format=tar --prefix="quentor-$version/" HEAD -- ':(exclude)debian' |
  xz -T1 -6 -c >"$tarball.tmp"
mv "$tarball.tmp" "$tarball"
echo "$tarball"

#!/usr/bin/env bash
# Starts a one-node Slurm cluster, runs the cluster build tests against it and
# stops it again, whatever happens. Exit 77 (skipped) when Slurm is absent.
#   slurm_test.sh TEST_PROGRAM [gtest options]
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=$1
shift
dir=$(mktemp -d /tmp/vl2build_slurm.XXXXXX)
cleanup() {
  "$here/slurm_cluster.sh" stop "$dir"
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

rc=0
"$here/slurm_cluster.sh" start "$dir" || rc=$?
if [ "$rc" -eq 77 ]; then
  echo "skipped: Slurm (Debian's slurm-wlm and munge) is not installed"
  exit 77
fi
[ "$rc" -eq 0 ] || exit 1
SLURM_CONF="$dir/slurm.conf" "$program" "$@"

#!/usr/bin/env bash
# Starts a one-node Slurm cluster, runs the cluster build tests against it and
# stops it again, whatever happens. Exit 77 (skipped) when Slurm is absent.
# When the tests fail, the daemons' logs are kept and their ends printed: a
# cluster fault is otherwise gone with the temporary folder.
#   slurm_test.sh TEST_PROGRAM [gtest options]
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=$1
shift
dir=$(mktemp -d /tmp/vl2build_slurm.XXXXXX)
rc=0
cleanup() {
  "$here/slurm_cluster.sh" stop "$dir"
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 77 ] && [ -d "$dir/log" ]; then
    kept=$(mktemp -d /tmp/vl2build_slurm_failed.XXXXXX)
    cp -r "$dir/log" "$dir"/*.out "$dir/slurm.conf" "$kept/" 2>/dev/null
    for f in "$kept"/log/*.log; do
      echo "---- last lines of $(basename "$f") (all in $kept)"
      # Plug-ins this cluster does not use complain at every start.
      grep -v -e 'pmix' -e 'MPI: Cannot create' -e 'state file' -e 'Trying backup' "$f" | tail -n 40
    done
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'rc=130; exit 130' INT TERM HUP

"$here/slurm_cluster.sh" start "$dir" || rc=$?
if [ "$rc" -eq 77 ]; then
  echo "skipped: Slurm (Debian's slurm-wlm and munge) is not installed"
  exit 77
fi
[ "$rc" -eq 0 ] || { rc=1; exit 1; }
SLURM_CONF="$dir/slurm.conf" "$program" "$@" || rc=$?
exit "$rc"

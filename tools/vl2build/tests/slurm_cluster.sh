#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for tests: munged, slurmctld and
# slurmd as plain background processes on 127.0.0.1, everything they keep in
# one temporary folder.
#
#   slurm_cluster.sh start DIR   starts it; prints nothing, writes DIR/env
#                                (SLURM_CONF=...), exit 77 when Slurm is absent
#   slurm_cluster.sh stop DIR    stops the daemons by the process ids it noted
#
# No cgroups, no systemd, no accounting database: proctrack/linuxproc and
# task/none, SlurmUser root. Clients must always be given SLURM_CONF: without
# a configuration they look the controller up in DNS.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

# Starts a daemon in the background with only stdin/out/err open: a daemon
# keeping the test runner's pipe open would hang the runner.
launch() {
  local name=$1
  shift
  (
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      if [ "$fd" -gt 2 ]; then eval "exec $fd>&-"; fi
    done
    exec "$@" </dev/null >>"$dir/$name.out" 2>&1
  ) &
  echo $! >"$dir/$name.pid"
}

stop() {
  # Jobs first, so that no slurmstepd outlives its slurmd; then the daemons in
  # reverse order of starting, waiting a little for each, then insisting.
  if [ -f "$dir/slurmctld.pid" ] && [ -f "$dir/slurm.conf" ]; then
    export SLURM_CONF="$dir/slurm.conf"
    timeout 10 scancel --user="$(id -un)" 2>/dev/null || true
    for _ in $(seq 50); do
      [ -z "$(timeout 5 squeue -h -o %i 2>/dev/null)" ] && break
      sleep 0.1
    done
  fi
  for name in slurmd slurmctld munged; do
    [ -f "$dir/$name.pid" ] || continue
    pid=$(cat "$dir/$name.pid")
    rm -f "$dir/$name.pid"
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  done
}

free_port() {
  local p
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 30000))
    if ! ss -Htln "sport = :$p" 2>/dev/null | grep -q .; then
      echo "$p"
      return
    fi
  done
  echo "no free port" >&2
  exit 1
}

case "$cmd" in
stop)
  stop
  exit 0
  ;;
start) ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac

for prog in munged slurmctld slurmd srun sinfo scontrol; do
  if ! PATH="$PATH:/usr/sbin:/sbin" command -v "$prog" >/dev/null; then
    echo "slurm_cluster: $prog is not installed (Debian: slurm-wlm munge)" >&2
    exit 77
  fi
done
export PATH="$PATH:/usr/sbin:/sbin"

mkdir -p "$dir"/{munge,state,spool,log}
chmod 700 "$dir/munge"
dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$dir/munge/munge.key"
sock="$dir/munge/munge.socket"
node=$(hostname -s)
cpus=$(nproc)
ctld_port=$(free_port)
d_port=$(free_port)
while [ "$d_port" = "$ctld_port" ]; do d_port=$(free_port); done

cat >"$dir/slurm.conf" <<EOF
ClusterName=vl2test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$sock
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.daemonpid
SlurmdPidFile=$dir/slurmd.daemonpid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
ReturnToService=2
MinJobAge=2
KillWait=2
InactiveLimit=0
MessageTimeout=5
SlurmctldTimeout=5
SlurmdTimeout=30
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0
MpiDefault=none
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=main Nodes=$node Default=YES MaxTime=INFINITE State=UP OverSubscribe=YES
EOF
echo "SLURM_CONF=$dir/slurm.conf" >"$dir/env"

launch munged munged -F -f --key-file="$dir/munge/munge.key" --socket="$sock" \
  --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" --seed-file="$dir/munge/seed"
for _ in $(seq 50); do [ -S "$sock" ] && break; sleep 0.1; done
export SLURM_CONF="$dir/slurm.conf"
launch slurmctld slurmctld -D -i -f "$dir/slurm.conf"
launch slurmd slurmd -D -f "$dir/slurm.conf" -N "$node"

# Up when the node takes work.
for _ in $(seq 150); do
  state=$(timeout 5 sinfo -h -n "$node" -o %t 2>/dev/null || true)
  case "$state" in
  idle*|mix*|alloc*) exit 0 ;;
  esac
  sleep 0.2
done
echo "slurm_cluster: the node did not come up (state '${state:-none}'); logs in $dir/log" >&2
tail -5 "$dir"/log/*.log "$dir"/*.out >&2 || true
stop
exit 1

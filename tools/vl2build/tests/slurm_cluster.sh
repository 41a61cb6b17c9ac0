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
  stop_daemons slurmd slurmctld munged
}

# Stops the named daemons in that order: politely, then insisting.
stop_daemons() {
  local name pid
  for name in "$@"; do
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

# Ports below the kernel's range for outgoing connections: a client socket
# that happens to hold the port (in any state, not only listening) would make
# the daemon's bind fail, and the daemon die at once.
port_range() {
  local eph _
  read -r eph _ </proc/sys/net/ipv4/ip_local_port_range
  if [ "$eph" -gt 12000 ]; then echo "10000 $((eph - 10000))"; else echo "61000 4000"; fi
}

free_port() {
  local p base span
  read -r base span < <(port_range)
  for _ in $(seq 100); do
    p=$((base + (RANDOM * 32768 + RANDOM) % span))
    if ! ss -Htan "( sport = :$p )" 2>/dev/null | grep -q .; then
      echo "$p"
      return
    fi
  done
  echo "slurm_cluster: no free port" >&2
  return 1
}

# Whether process PID listens on PORT (not merely someone).
listening() { ss -Htlnp "( sport = :$1 )" 2>/dev/null | grep -q "pid=$2,"; }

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
write_conf() {
  cat >"$dir/slurm.conf" <<EOF
ClusterName=vl2test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$1
SlurmdPort=$2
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
}

echo "SLURM_CONF=$dir/slurm.conf" >"$dir/env"

launch munged munged -F -f --key-file="$dir/munge/munge.key" --socket="$sock" \
  --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" --seed-file="$dir/munge/seed"
for _ in $(seq 50); do [ -S "$sock" ] && break; sleep 0.1; done
export SLURM_CONF="$dir/slurm.conf"

# fail MESSAGE: says why with the ends of the logs, stops what runs.
fail() {
  echo "slurm_cluster: $1; logs in $dir/log" >&2
  tail -n 5 "$dir"/log/*.log "$dir"/*.out >&2 || true
  stop
  exit 1
}

# Waits until daemon NAME listens on PORT. 0 when it does, 1 when it died
# because the port was taken, 2 when it died otherwise or never listened.
wait_listening() {
  local name=$1 port=$2 pid
  pid=$(cat "$dir/$name.pid")
  for _ in $(seq 300); do
    listening "$port" "$pid" && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      grep -qs "Address already in use" "$dir/log/$name.log" "$dir/$name.out" && return 1
      return 2
    fi
    sleep 0.1
  done
  return 2
}

# Two clusters started at once (other checkouts, parallel test runs) would
# otherwise both find the same port free; the lock is held until both
# daemons listen. A port some other program took in between kills the daemon
# at its bind: then new ports, a few times.
started=
for attempt in 1 2 3; do
  exec 9>>/tmp/vl2build_slurm_ports.lock
  flock -w 120 9 || fail "another test cluster held the port lock for two minutes"
  ctld_port=$(free_port) || fail "no free port"
  d_port=$(free_port) || fail "no free port"
  while [ "$d_port" = "$ctld_port" ]; do d_port=$(free_port) || fail "no free port"; done
  write_conf "$ctld_port" "$d_port"
  rc=0
  launch slurmctld slurmctld -D -i -f "$dir/slurm.conf"
  wait_listening slurmctld "$ctld_port" || rc=$?
  if [ "$rc" -eq 0 ]; then
    launch slurmd slurmd -D -f "$dir/slurm.conf" -N "$node"
    wait_listening slurmd "$d_port" || rc=$?
  fi
  exec 9>&-
  if [ "$rc" -eq 0 ]; then started=1; break; fi
  [ "$rc" -eq 1 ] || fail "a Slurm daemon did not start"
  echo "slurm_cluster: a port was taken (attempt $attempt); trying others" >&2
  stop_daemons slurmd slurmctld
done
[ -n "$started" ] || fail "the daemons found no free ports"

# Up when the node takes work; a daemon that dies meanwhile is reported at once.
state=
deadline=$((SECONDS + 90))
while [ "$SECONDS" -lt "$deadline" ]; do
  for name in munged slurmctld slurmd; do
    kill -0 "$(cat "$dir/$name.pid")" 2>/dev/null || fail "$name died while the cluster started"
  done
  state=$(timeout 5 sinfo -h -n "$node" -o %t 2>/dev/null || true)
  case "$state" in
  idle*|mix*|alloc*) exit 0 ;;
  esac
  sleep 0.2
done
fail "the node did not come up in 90 s (state '${state:-none}')"

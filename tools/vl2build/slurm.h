#pragma once
// Builds on a Slurm cluster. ninja stays the driver (it knows what is out of
// date and what waits for what); each export it starts runs through
// `vl2build --cluster-task`, which submits it with srun as a one-task job,
// notes how it ended and runs it once more when the cluster killed it (time
// limit, preemption, a node lost, a cancel).
#include <string>
#include <vector>

namespace vl2build {

struct ClusterInfo {
    std::string config;  // the slurm.conf every client is pointed at
    int cpus = 0;        // of the partition (or the whole cluster), 0 when unknown
};

// Finds the cluster's configuration (SLURM_CONF, else /etc/slurm/slurm.conf),
// exports SLURM_CONF (and SLURM_PARTITION) for every client started later, and asks the controller
// whether it is up and the partition exists. False with *error otherwise: a
// client left without a configuration would look the controller up in DNS.
bool checkCluster(const std::string& partition, ClusterInfo* info, std::string* error);

// The prefix of an export's command line that runs it on the cluster. The
// partition and the number of jobs at once are not part of it (srun reads
// SLURM_PARTITION): choosing another partition re-exports nothing.
std::string clusterTaskPrefix(const std::string& self, const std::string& statusFile, const std::string& jobName);

// `vl2build --cluster-task --status FILE --name JOB -- COMMAND...`
int clusterTaskMain(const std::vector<std::string>& args);

// Why srun ended without the export's status file, from what srun and
// slurmstepd printed and srun's wait status.
std::string killReason(const std::string& srunOutput, int waitStatus);

}  // namespace vl2build

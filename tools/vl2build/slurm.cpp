/*
 * Talks to a Slurm cluster through its command-line clients. checkCluster is the pre-build check:
 * it settles which slurm.conf to use, pings the controller and reads a CPU count.
 * clusterTaskPrefix builds the argument form that clusterTaskMain parses. clusterTaskMain runs an
 * export's command through srun inside a shell wrapper that leaves the exit status in a file, and
 * retries once when the step was stopped, using killReason to say why. Every client command goes
 * through run, which collects stderr through a pipe, enforces an optional timeout and passes the
 * child to setSignalChild while it runs.
 */
#include "slurm.h"

#include "child_signals.h"
#include "ninja_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace vl2build {

namespace {

// Monotonic clock in seconds, so a change of the wall clock cannot move a deadline.
double now() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Outcome of one child run: started is false only when the pipe or fork failed, and waitStatus is
// the raw waitpid value, read with the W macros.
struct Ran {
    bool started = false;
    bool timedOut = false;
    int waitStatus = 0;
    std::string err;  // what it wrote on stderr
};

// Runs argv with stdout kept (or dropped) and stderr read back; `echo`
// passes stderr on as it comes. A client stuck longer than timeout seconds
// is killed (0: no limit).
Ran run(const std::vector<std::string>& argv, double timeout, bool keepStdout, bool echo) {
    Ran r;
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program. The copies dup2 makes
    // onto stderr and stdout lose that flag and stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        r.err = std::string("cannot make a pipe: ") + std::strerror(errno);
        return r;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        r.err = std::string("cannot fork: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return r;
    }
    if (pid == 0) {
        ::dup2(fds[1], 2);
        // Without keepStdout, stdout joins stderr in the pipe, which is why checkCluster reads
        // scontrol's and sinfo's normal output from err.
        if (!keepStdout) ::dup2(fds[1], 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    ::close(fds[1]);
    r.started = true;
    setSignalChild(pid);
    // The deadline is computed even with no limit, but it is checked only when timeout is above
    // zero.
    const double end = now() + timeout;
    for (;;) {
        pollfd pf{fds[0], POLLIN, 0};
        // Polling every 200 ms lets the deadline be checked while the child stays silent.
        int ready = ::poll(&pf, 1, 200);
        if (ready > 0) {
            char chunk[4096];
            ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            if (n <= 0) break;
            r.err.append(chunk, static_cast<size_t>(n));
            if (echo) std::cerr.write(chunk, n).flush();
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        // SIGKILL is sent once. The loop keeps reading until the pipe closes, and timedOut tells
        // callers why the child ended.
        if (timeout > 0 && now() > end && !r.timedOut) {
            r.timedOut = true;
            ::kill(pid, SIGKILL);
        }
    }
    ::close(fds[0]);
    while (::waitpid(pid, &r.waitStatus, 0) < 0 && errno == EINTR) {
    }
    setSignalChild(0);
    return r;
}

bool contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// Returns the whole line around the first occurrence, without its newline: "a\nsrun: error: x\nb"
// with "error" gives "srun: error: x". Returns "" when there is no match.
std::string firstLineWith(const std::string& text, const char* what) {
    size_t at = text.find(what);
    if (at == std::string::npos) return "";
    size_t begin = text.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    size_t end = text.find('\n', at);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// "srun: error: Unable to allocate resources: X" -> "X"
std::string after(const std::string& line, const char* what) {
    // Without the marker, the whole line comes back unchanged.
    size_t at = line.find(what);
    return at == std::string::npos ? line : line.substr(at + std::strlen(what));
}
}  // namespace

bool checkCluster(const std::string& partition, ClusterInfo* info, std::string* error) {
    // Uses SLURM_CONF when it is set and non-empty, else the usual system path.
    const char* env = std::getenv("SLURM_CONF");
    std::string conf = env && *env ? env : "/etc/slurm/slurm.conf";
    std::error_code ec;
    if (!fs::is_regular_file(conf, ec)) {
        *error = env && *env ? "SLURM_CONF names " + conf + ", which is not a file"
                             : "no Slurm configuration: set SLURM_CONF to the cluster's slurm.conf (" + conf +
                                   " does not exist)";
        return false;
    }
    // The path is made absolute and exported, so client commands started from this process, now or
    // later, read the same file from any working directory.
    conf = fs::absolute(conf, ec).string();
    ::setenv("SLURM_CONF", conf.c_str(), 1);
    info->config = conf;
    if (!partition.empty()) ::setenv("SLURM_PARTITION", partition.c_str(), 1);

    // scontrol ping with a 30-second limit. Exit status 127 is what run's child returns when exec
    // fails, so it means the client could not be started.
    Ran ping = run({"scontrol", "ping"}, 30, false, false);
    if (!ping.started || (WIFEXITED(ping.waitStatus) && WEXITSTATUS(ping.waitStatus) == 127)) {
        *error = "cannot run scontrol (is Slurm's client, Debian's slurm-client, installed?)";
        return false;
    }
    // A reachable controller's answer contains " is UP". Otherwise the first line naming
    // Slurmctld, or failing that one containing "rror" (Error or error), is quoted in the message.
    if (ping.timedOut || !contains(ping.err, " is UP")) {
        std::string said = firstLineWith(ping.err, "Slurmctld");
        if (said.empty()) said = firstLineWith(ping.err, "rror");
        *error = "the Slurm controller of " + conf + " is unreachable" +
                 (ping.timedOut ? " (no answer in 30 s)" : said.empty() ? "" : " (" + said + ")");
        return false;
    }
    std::vector<std::string> sinfo = {"sinfo", "-h", "-o", "%P %C"};
    // The -p option goes right after the command name, ahead of -h and the format.
    if (!partition.empty()) sinfo.insert(sinfo.begin() + 1, {"-p", partition});
    Ran parts = run(sinfo, 30, false, false);
    if (parts.timedOut || !WIFEXITED(parts.waitStatus) || WEXITSTATUS(parts.waitStatus) != 0) {
        *error = "sinfo failed: " + parts.err;
        return false;
    }
    // A named partition for which sinfo prints nothing is reported as missing.
    if (!partition.empty() && parts.err.find_first_not_of(" \n") == std::string::npos) {
        *error = "the cluster has no partition '" + partition + "'";
        return false;
    }
    // "main* 0/2/0/2": allocated/idle/other/total CPUs of each partition.
    size_t slash = parts.err.rfind('/');
    // The total is read after the last slash of the whole output, so with several partitions only
    // the last line counts: "main* 0/2/0/2\ndebug 1/3/0/4" gives 4.
    if (slash != std::string::npos) info->cpus = std::atoi(parts.err.c_str() + slash + 1);
    return true;
}

// Produces self --cluster-task --status FILE --name JOB --, each value shell-quoted, to go in
// front of an export's command line.
std::string clusterTaskPrefix(const std::string& self, const std::string& statusFile, const std::string& jobName) {
    return shellQuote(self) + " --cluster-task --status " + shellQuote(statusFile) + " --name " + shellQuote(jobName) +
           " --";
}

std::string killReason(const std::string& out, int waitStatus) {
    struct Sign {
        const char* text;
        const char* reason;
    };
    // Checked in table order, and the first pattern found anywhere in the output wins. A line
    // saying CANCELLED ... DUE TO TIME LIMIT is therefore reported as the time limit, not as a
    // cancel.
    static const Sign signs[] = {
        {"DUE TO TIME LIMIT", "killed by its time limit"},
        {"DUE TO PREEMPTION", "preempted"},
        {"DUE TO NODE FAILURE", "its node failed"},
        {"Node failure", "its node failed"},
        {"NODE_FAIL", "its node failed"},
        {"Unable to contact slurm controller", "the cluster's controller is unreachable"},
        {"CANCELLED", "cancelled"},
        {"Force Terminated", "cancelled"},
        // The job ended (cancelled, out of time, its node lost) between getting
        // its node and starting its task: the node refuses the launch.
        {"Job credential revoked", "its job ended before the export started"},
        {"aborted before step completely launched", "its job ended before the export started"},
        {"already completing or completed", "its job ended before the export started"},
    };
    for (const Sign& s : signs) {
        const std::string line = firstLineWith(out, s.text);
        if (line.empty()) continue;
        return std::string(s.reason) + " (" + line + ")";
    }
    // After the table, in order: a failed allocation, a task line, a signal that ended srun
    // itself, any line containing "error", and finally srun's exit status, or -1 when it did not
    // exit normally.
    const std::string alloc = firstLineWith(out, "Unable to allocate resources");
    if (!alloc.empty()) return "not started: " + after(alloc, "Unable to allocate resources: ");
    const std::string task = firstLineWith(out, ": task ");
    if (!task.empty()) return "its task ended without finishing (" + task + ")";
    if (WIFSIGNALED(waitStatus))
        return std::string("srun was ended by signal ") + std::to_string(WTERMSIG(waitStatus)) + " (" +
               strsignal(WTERMSIG(waitStatus)) + ")";
    const std::string err = firstLineWith(out, "error");
    if (!err.empty()) return "srun failed (" + err + ")";
    return "srun exited with status " + std::to_string(WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1) +
           " before the export finished";
}

// Option values are read in pairs up to "--"; an unknown option, or one without a value, exits
// with 2.
int clusterTaskMain(const std::vector<std::string>& args) {
    std::string status, name;
    size_t i = 0;
    for (; i < args.size() && args[i] != "--"; ++i) {
        const std::string& a = args[i];
        std::string* dest = a == "--status" ? &status : a == "--name" ? &name : nullptr;
        if (!dest || i + 1 >= args.size()) {
            std::cerr << "vl2build --cluster-task: unexpected '" << a << "'\n";
            return 2;
        }
        *dest = args[++i];
    }
    // A status file, a job name and at least one command word after "--" are all required.
    if (status.empty() || name.empty() || i + 1 >= args.size()) {
        std::cerr << "vl2build --cluster-task: usage: --status FILE --name JOB -- COMMAND...\n";
        return 2;
    }
    const std::vector<std::string> command(args.begin() + static_cast<long>(i) + 1, args.end());

    relaySignalsToChild();

    const char* srunEnv = std::getenv("VL2BUILD_SRUN");
    // A non-empty VL2BUILD_SRUN replaces the srun command. Each run asks for one task on one node
    // under the given job name, and --quit-on-interrupt lets a single interrupt end srun.
    std::vector<std::string> srun = {srunEnv && *srunEnv ? srunEnv : "srun", "--nodes=1", "--ntasks=1",
                                     "--quit-on-interrupt", "--job-name=" + name};
    // On the node: the export, then its exit status in a file, written
    // whole. No status file afterwards means the export never finished; a
    // signal to the step (a cancel, a time limit) stops the shell before it
    // writes one.
    for (const char* a : {"--", "/bin/sh", "-c",
                          "trap 'exit 143' TERM INT HUP; \"$@\"; s=$?; echo $s > \"$0.tmp\" && mv -f \"$0.tmp\" \"$0\"; "
                          "exit $s"})
        srun.push_back(a);
    // The shell sees the status path as $0 and the export's command as "$@".
    srun.push_back(status);
    srun.insert(srun.end(), command.begin(), command.end());

    // At most two attempts. The status file is removed before each one, so a file left by an
    // earlier attempt cannot be read as this attempt's result.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        std::error_code ec;
        fs::remove(status, ec);
        // No time limit and stdout passed through; stderr is both echoed and kept, for the kill
        // markers and killReason.
        Ran r = run(srun, 0, true, true);
        // A signal received here ends the task at once with 128 plus the signal, without a retry.
        if (const int sig = receivedSignal()) return 128 + sig;
        std::ifstream in(status);
        int code = -1;
        // The export ran to its end: its own result, success or not; unless
        // it failed as the step was being killed.
        const bool stepKilled = r.err.find("*** STEP") != std::string::npos ||
                                r.err.find("*** JOB") != std::string::npos;
        // A status of 0 is always accepted. A failing status is accepted unless srun's output
        // shows the step or job was killed; otherwise, as with no status file at all, the attempt
        // counts as stopped.
        if (in >> code && (code == 0 || !stepKilled)) {
            fs::remove(status, ec);
            return code;
        }
        fs::remove(status, ec);
        // started is false only when the pipe or fork failed; this is reported and not retried.
        if (!r.started) {
            std::cerr << "vl2build: error: cannot run srun: " << r.err << "\n";
            return 1;
        }
        // The warning and error lines start with the prefixes that notesOfBuild and messagesOfLog
        // look for in an export's log.
        const std::string reason = killReason(r.err, r.waitStatus);
        if (attempt == 1)
            std::cerr << "vl2build: warning: the export was stopped on the cluster: " << reason
                      << "; running it once more\n";
        else
            std::cerr << "vl2build: error: the export was stopped on the cluster again: " << reason
                      << "; not retried further\n";
        std::cerr.flush();
    }
    // Reached only after the second attempt was also stopped.
    return 1;
}

}  // namespace vl2build

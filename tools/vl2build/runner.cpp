/*
 * Runs ninja on the generated build file as a child process and turns its output into a status for
 * each export plus a live status line. runNinja reads ninja's merged stdout and stderr through a
 * pipe and feeds each line to a handler. The handler updates the StatusLine, records which edges
 * finished and marks failed exports. After ninja exits, each export not marked failed gets its
 * status from its vl2batch log, or from whether its output exists, or becomes not built.
 * removeStaleStaging is separate and only clears staging folders left beside the outputs.
 */
#include "runner.h"

#include "child_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

namespace fs = std::filesystem;

namespace vl2build {

namespace {
// Put in front of ninja's progress lines so handleLine can tell them from the tools' own output.
const char* kStatusMark = "@@vl2build ";

// What vl2batch said it did with the output (see its -depfile).
Status fromLog(const std::string& log) {
    std::ifstream in(log);
    std::string line;
    // A "wrote" line means exported at once. Otherwise, any vl2batch line ending in " unchanged"
    // means unchanged. A missing log, or one with neither kind of line, counts as exported. The
    // size test keeps the 10-character suffix compare inside the line.
    Status s = Status::Exported;
    bool any = false;
    while (std::getline(in, line)) {
        if (line.rfind("vl2batch: wrote ", 0) == 0) return Status::Exported;
        if (line.rfind("vl2batch: ", 0) == 0 && line.size() > 10 && line.compare(line.size() - 10, 10, " unchanged") == 0) {
            s = Status::Unchanged;
            any = true;
        }
    }
    return any ? s : Status::Exported;
}

// Keeps the done/total counts, the finished and failed export ids and the last line printed, and
// redraws from these on each show call. It holds a reference to the plan, so the plan must outlive
// it.
class StatusLine {
public:
    StatusLine(const Plan& p, const std::string& root, bool interactive)
        : plan_(p), root_(root), interactive_(interactive) {
        ::clock_gettime(CLOCK_REALTIME, &start_);
    }

    void finished(const std::string& id) { done_.insert(id); }
    void failed(const std::string& id) { failed_.insert(id); }
    void counts(const std::string& f, const std::string& t) {
        f_ = f;
        t_ = t;
    }
    // Exports whose log the shell opened since the build started and which
    // have not finished yet.
    void show() {
        std::string running;
        int n = 0;
        for (const Export& e : plan_.exports) {
            if (done_.count(e.id)) continue;
            struct stat st;
            // An export counts as running when its log exists and was modified at or after the
            // moment this object was made; older logs belong to earlier builds.
            if (::stat((root_ + "/" + e.log).c_str(), &st) != 0 || st.st_mtim.tv_sec < start_.tv_sec ||
                (st.st_mtim.tv_sec == start_.tv_sec && st.st_mtim.tv_nsec < start_.tv_nsec))
                continue;
            // At most three scene names are listed and the rest are counted: five running exports
            // show as "a, b, c +2".
            if (n++ < 3) running += (running.empty() ? "" : ", ") + e.scene;
        }
        if (n > 3) running += " +" + std::to_string(n - 3);
        if (f_ == "0" && running.empty()) return;  // nothing started yet (or nothing to do)
        const std::string counts = "[" + f_ + "/" + t_ + "] " + std::to_string(failed_.size()) + " failed";
        std::string line = counts;
        if (!running.empty()) line += "  running: " + running;
        // A log file gets a line per finished step; a terminal sees every change.
        if (line == last_ || (!interactive_ && counts == lastCounts_)) return;
        last_ = line;
        lastCounts_ = counts;
        if (interactive_) {
            // In a terminal the line is cut to 150 characters so it does not wrap. A carriage
            // return and the erase-to-end-of-line escape then redraw it in place.
            if (line.size() > 150) line = line.substr(0, 147) + "...";
            std::cout << "\r\033[K" << line << std::flush;
        } else {
            std::cout << line << "\n" << std::flush;
        }
    }
    void end() {
        // Ends an in-place status line with a newline so later output starts on a line of its own.
        if (interactive_ && !last_.empty()) std::cout << "\n";
    }

private:
    const Plan& plan_;
    std::string root_;
    bool interactive_;
    timespec start_{};
    std::set<std::string> done_, failed_;
    std::string f_ = "0", t_ = "?", last_, lastCounts_;
};
}  // namespace

const char* statusName(Status s) {
    switch (s) {
    case Status::Exported: return "exported";
    case Status::Unchanged: return "unchanged";
    case Status::UpToDate: return "up to date";
    case Status::Failed: return "failed";
    case Status::NotBuilt: return "not built";
    }
    return "?";
}

void removeStaleStaging(const Manifest& m, const Plan& p) {
    std::set<fs::path> dirs;
    // Each folder holding an output is visited once, however many outputs share it.
    for (const Export& e : p.exports) dirs.insert((fs::path(m.root) / e.output).parent_path());
    for (const fs::path& d : dirs) {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(d, ec)) {
            const std::string name = e.path().filename().string();
            // Only hidden directories whose name contains ".vl2stage" are removed; files with such
            // names stay. Errors, including a missing folder, are ignored.
            if (name.size() > 1 && name[0] == '.' && name.find(".vl2stage") != std::string::npos &&
                e.is_directory(ec))
                fs::remove_all(e.path(), ec);
        }
    }
}

RunResult runNinja(const Manifest& m, const Plan& p, const RunOptions& o) {
    RunResult r;
    std::map<std::string, std::string> idOfOutput;
    // Maps output paths back to export ids, for the outputs listed on ninja's FAILED lines.
    for (const Export& e : p.exports) idOfOutput[e.output] = e.id;

    int fds[2];
    if (::pipe(fds) != 0) {
        r.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return r;
    }
    // -k 0 makes ninja carry on past any number of failed edges, so one bad export does not stop
    // the rest.
    std::vector<std::string> args = {o.ninja, "-C", m.root, "-f", o.ninjaFile, "-k", "0"};
    if (o.jobs > 0) args.push_back("-j" + std::to_string(o.jobs));
    pid_t pid = ::fork();
    if (pid < 0) {
        r.error = std::string("cannot start ninja: ") + std::strerror(errno);
        return r;
    }
    // In the child, stdout and stderr both go into the pipe, so ninja's and the tools' output
    // arrive as one interleaved stream. If exec fails, the message lands in that stream with the
    // vl2build prefix, and the child exits with 127.
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        ::setenv("NINJA_STATUS", (std::string(kStatusMark) + "%f/%t ").c_str(), 1);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::fprintf(stderr, "vl2build: cannot run %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    setSignalChild(pid);
    ::close(fds[1]);
    // With the parent's write end closed, read sees end of file once ninja and everything it
    // started have closed the pipe.
    r.started = true;

    StatusLine status(p, m.root, o.interactive);
    // Descriptions of finished non-picture edges. The final loop looks them up by export id, so
    // those descriptions are taken to be export ids.
    std::set<std::string> ran;
    std::string buffer, ninjaText;
    auto handleLine = [&](const std::string& line) {
        // NINJA_STATUS makes each progress line read like "@@vl2build 3/10 abc", which gives
        // counts 3 and 10 and description abc. Picture edges update the counts but are not
        // recorded as finished exports.
        if (line.rfind(kStatusMark, 0) == 0) {
            std::string rest = line.substr(std::strlen(kStatusMark));
            size_t slash = rest.find('/'), space = rest.find(' ');
            if (slash != std::string::npos && space != std::string::npos && slash < space) {
                status.counts(rest.substr(0, slash), rest.substr(slash + 1, space - slash - 1));
                std::string desc = rest.substr(space + 1);
                if (desc.rfind("picture ", 0) != 0) {
                    ran.insert(desc);
                    status.finished(desc);
                }
            }
        } else if (line.rfind("FAILED: ", 0) == 0) {
            // Outputs of the failed edge, ninja-escaped as in the build file.
            std::string outs = line.substr(8), cur;
            // Splits on unescaped spaces, with "$" taking the next character literally, so
            // "FAILED: a$ b.vlm c" yields "a b.vlm" and "c". Letting i reach the size flushes the
            // last name. Only names that are export outputs mark an export failed, and the export
            // is also marked finished so it leaves the running list.
            for (size_t i = 0; i <= outs.size(); ++i) {
                if (i == outs.size() || outs[i] == ' ') {
                    auto it = idOfOutput.find(cur);
                    if (it != idOfOutput.end()) {
                        r.status[it->second] = Status::Failed;
                        status.failed(it->second);
                        status.finished(it->second);
                    }
                    cur.clear();
                } else if (outs[i] == '$' && i + 1 < outs.size()) {
                    cur += outs[++i];
                } else {
                    cur += outs[i];
                }
            }
        } else if (line == "ninja: no work to do.") {
            r.nothingToDo = true;
        } else if (line.rfind("ninja: ", 0) == 0 && line.find("interrupted") != std::string::npos) {
            r.interrupted = true;
        } else if (line.rfind("ninja: error", 0) == 0 || line.rfind("vl2build: ", 0) == 0) {
            // Errors from ninja itself, or the child's exec failure, are kept as candidate text
            // for r.error.
            ninjaText += line + "\n";
        }
    };
    for (;;) {
        pollfd pf{fds[0], POLLIN, 0};
        // The 300 ms timeout lets the status line refresh from log times even while ninja prints
        // nothing; EINTR simply goes round again.
        int ready = ::poll(&pf, 1, 300);
        if (ready > 0) {
            char chunk[4096];
            ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            // Zero means every writer has closed the pipe; a read error also ends the loop.
            if (n <= 0) break;
            buffer.append(chunk, static_cast<size_t>(n));
            size_t nl;
            // Only complete lines are handled. A partial line waits in buffer for the next read,
            // and any remainder is handled once the pipe closes.
            while ((nl = buffer.find('\n')) != std::string::npos) {
                handleLine(buffer.substr(0, nl));
                buffer.erase(0, nl + 1);
            }
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        status.show();
    }
    if (!buffer.empty()) handleLine(buffer);
    ::close(fds[0]);
    int raw = 0;
    // Retries the wait when a signal interrupts it.
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    setSignalChild(0);
    status.show();
    status.end();
    // Shell-style status: an exit code as it is, or 128 plus the signal for a death by signal, so
    // SIGINT gives 130.
    r.ninjaStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    if (receivedSignal()) r.interrupted = true;
    // ninja's error text becomes the run's error only when no export failed and no edge finished,
    // that is, when ninja built nothing.
    if (!ninjaText.empty() && r.status.empty() && ran.empty()) r.error = ninjaText;

    // Failed exports keep the status taken from the FAILED lines.
    for (const Export& e : p.exports) {
        if (r.status.count(e.id)) continue;
        if (ran.count(e.id)) {
            r.status[e.id] = fromLog(m.root + "/" + e.log);
        } else {
            std::error_code ec;
            const bool present = fs::exists(fs::path(m.root) / e.output, ec);
            // Not run: current, unless ninja stopped before it could tell.
            const bool stopped = r.interrupted || !r.error.empty();
            r.status[e.id] = present && !stopped ? Status::UpToDate : Status::NotBuilt;
        }
    }
    return r;
}

}  // namespace vl2build

#pragma once
// Runs the build file with ninja and tells people what is happening: one
// status line (done/total, failures so far, the exports running now), and
// what became of each export.
#include "planner.h"

#include <map>
#include <string>

namespace vl2build {

enum class Status { Exported, Unchanged, UpToDate, Failed, NotBuilt };
const char* statusName(Status s);  // "exported", "unchanged", "up to date", "failed", "not built"

struct RunOptions {
    std::string ninja = "ninja";
    int jobs = 0;            // 0: ninja's default
    bool interactive = false;  // rewrite the status line in place
    std::string ninjaFile;   // relative to the root
};

struct RunResult {
    bool started = false;       // ninja ran at all
    int ninjaStatus = 0;
    bool interrupted = false;
    bool nothingToDo = false;
    std::map<std::string, Status> status;  // by export id
    std::string error;          // why ninja could not run
};

// Removes staging folders an interrupted run left beside the outputs.
void removeStaleStaging(const Manifest& m, const Plan& p);

RunResult runNinja(const Manifest& m, const Plan& p, const RunOptions& o);

}  // namespace vl2build

#pragma once
// What the build did, for people and for CI: a JSON report, a JUnit XML
// report (each export a test case) and one HTML page with every asset, its
// status, messages, size and pictures.
#include "ninja_file.h"
#include "runner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vl2build {

struct AssetReport {
    Export exp;
    Status status = Status::NotBuilt;
    bool hasOutput = false;
    std::uint64_t size = 0;
    std::vector<std::string> warnings, errors;  // from the file's own run log, else the export's log
    std::string thumbnail, gltf;  // relative to the report folder; "" when none
};

struct BuildReport {
    std::string root, manifest;
    std::vector<AssetReport> assets;
    std::string modelViewer;  // script path relative to the report folder; "" when not installed
    int count(Status s) const;
    int warningCount() const;
};

// Gathers statuses, sizes and messages after a run.
BuildReport gatherReport(const Manifest& m, const Plan& p, const Tools& t, const RunResult& r);

std::string jsonReport(const BuildReport& b);
std::string junitReport(const BuildReport& b);
std::string htmlReport(const BuildReport& b);

// Text safe inside XML and HTML elements and attribute values.
std::string xmlEscape(const std::string& s);

// "3 exported, 1 unchanged, 7 up to date, 1 failed, 4 warnings"
std::string summaryLine(const BuildReport& b);

}  // namespace vl2build

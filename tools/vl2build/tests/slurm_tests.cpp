// Builds on a real one-node Slurm cluster, which slurm_test.sh starts and
// stops around this program (SLURM_CONF names it).
#include "tree_support.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace vl2build_test {
namespace {

// Every regular file under dir, relative, with its bytes.
std::map<std::string, std::string> filesUnder(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = slurp(e.path().string());
    return files;
}

std::string output(const std::string& cmd) {
    std::string text;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

class Cluster : public Tree {
protected:
    void SetUp() override {
        const char* conf = std::getenv("SLURM_CONF");
        ASSERT_TRUE(conf && *conf) << "run through slurm_test.sh, which starts the cluster";
        config = conf;
        Tree::SetUp();
        copyExampleTree(root);
        // srun as the build calls it, counting the submissions.
        write(".bin/srun", "#!/bin/sh\necho \"$*\" >> " + shellQuote(base + "/submitted") + "\nexec srun \"$@\"\n");
        fs::permissions(root + "/.bin/srun", fs::perms::owner_all);
        srunEnv = "VL2BUILD_SRUN=" + shellQuote(root + "/.bin/srun");
    }
    static int lines(const std::string& text) {
        std::istringstream in(text);
        std::string l;
        int n = 0;
        while (std::getline(in, l)) ++n;
        return n;
    }
    int submitted() {
        const int n = lines(slurp(base + "/submitted"));
        std::remove((base + "/submitted").c_str());
        return n;
    }
    // A vl2batch that holds any export of `scene` while the file base/hold
    // exists, adding a line to base/held each time it starts holding.
    std::string holdingBatch(const std::string& scene) {
        const std::string fake = base + "/holding_vl2batch";
        std::ofstream(fake) << "#!/bin/sh\ni=0\ncase \"$*\" in *" << scene << "*) echo >> " << shellQuote(base + "/held")
                            << "; while [ -e " << shellQuote(base + "/hold")
                            << " ] && [ $i -lt 300 ]; do i=$((i+1)); sleep 0.1; done;; esac\nexec " << shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch")
                            << " \"$@\"\n";
        std::remove((base + "/held").c_str());
        fs::permissions(fake, fs::perms::owner_all);
        std::ofstream(base + "/hold") << "";
        return "VL2BUILD_VL2BATCH=" + shellQuote(fake);
    }
    // The id of the job running `name` once its export has started on the node
    // for the `times`th time (base/held has that many lines) and the id is not
    // `other`. A job is listed running as soon as it has its node, before its
    // task starts: cancelled then, the node refuses the late launch ("Job
    // credential revoked") or, if the launch wins, the task outlives the job
    // and finishes: neither is the stop of a running export this test wants.
    std::string jobOf(const std::string& name, int times, const std::string& other = "") {
        for (int i = 0; i < 600; ++i) {
            if (lines(slurp(base + "/held")) >= times) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (int i = 0; i < 300; ++i) {
            std::string id = output("squeue -h -t R -o %i -n " + shellQuote(name));
            while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
            if (!id.empty() && id != other) return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }
    // Waits until the cluster no longer lists job `id`: a cancelled job's
    // processes are only surely gone then (scancel returns before they are).
    bool gone(const std::string& id) {
        for (int i = 0; i < 300; ++i) {
            if (output("squeue -h -o %i -j " + shellQuote(id) + " 2>/dev/null").find_first_not_of(" \n") ==
                std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::string config, srunEnv;
};

TEST_F(Cluster, ExampleTreeIsByteForByteTheLocalBuildAndIncremental) {
    const std::string local = base + "/local";
    copyExampleTree(local);
    const std::string bin = shellQuote(std::string(VL2_BIN_DIR) + "/vl2build");
    const int localStatus = std::system((bin + " -q " + shellQuote(local) + " > /dev/null 2>&1").c_str());

    BuildRun cluster = vl2build("--slurm -q", srunEnv);
    EXPECT_EQ(cluster.status, WEXITSTATUS(localStatus)) << cluster.out;
    EXPECT_EQ(submitted(), 14);
    const auto mine = filesUnder(root + "/out"), theirs = filesUnder(local + "/out");
    EXPECT_GE(mine.size(), 12u);
    EXPECT_EQ(mine.size(), theirs.size());
    for (const auto& [path, bytes] : theirs) {
        auto it = mine.find(path);
        ASSERT_NE(it, mine.end()) << path << " missing from the cluster build";
        EXPECT_TRUE(it->second == bytes) << path << " differs";
    }
    for (const auto& [scene, status] : statuses()) EXPECT_NE(status, "not built") << scene;

    BuildRun again = vl2build("--slurm -q", srunEnv);
    EXPECT_NE(again.out.find("nothing to do"), std::string::npos) << again.out;
    EXPECT_EQ(submitted(), 0);

    fs::last_write_time(root + "/ships/small_ship.ma", fs::file_time_type::clock::now() + std::chrono::seconds(2));
    BuildRun touched = vl2build("--slurm -q --max-jobs 1 --partition main", srunEnv);
    EXPECT_EQ(ran(), std::set<std::string>{"ships/small_ship.ma"}) << touched.out;
    EXPECT_EQ(submitted(), 1);
    EXPECT_EQ(statuses()["ships/small_ship.ma"], "unchanged");
}

TEST_F(Cluster, SceneFailingOnTheClusterIsReportedAndNotRetried) {
    // A scene whose export stops with an error of its own, wherever it runs.
    scene("ships/small_ship.ma", "ships/broken.ma");
    std::ofstream(root + "/vl2build.toml", std::ios::app)
        << "\n[[scene]]\npath = \"ships/broken.ma\"\ncommand = 'error \"the hull is missing\"'\n";
    BuildRun r = vl2build("--slurm -q", srunEnv);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("FAILED ships/broken.ma"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the hull is missing"), std::string::npos) << r.out;
    EXPECT_EQ(statuses()["ships/broken.ma"], "failed");
    EXPECT_EQ(statuses()["ships/small_ship.ma"], "exported");
    EXPECT_EQ(submitted(), 15);  // the failing export once: it ran to its end
    EXPECT_EQ(slurp(root + "/.vl2build/logs/ships_broken.ma@ships.log").find("stopped on the cluster"),
              std::string::npos);
}

// A job cancelled from outside while it runs: once is retried, twice fails with
// the reason. Nothing half-written stays behind either way.
TEST_F(Cluster, CancelledExportIsRetriedOnceWithTheReason) {
    struct Case {
        int cancels;
        int status;
        const char* scene_status;
    };
    for (const Case c : {Case{1, 0, "exported"}, Case{2, 1, "failed"}}) {
        SCOPED_TRACE(c.cancels);
        fs::remove_all(root + "/out");
        fs::remove_all(root + "/.vl2build");
        const std::string env = srunEnv + " " + holdingBatch("small_ship.ma");
        BuildRun r;
        // However the checks below end, the held export is let go and the build waited for.
        struct Join {
            std::thread t;
            std::string hold;
            ~Join() {
                std::remove(hold.c_str());
                if (t.joinable()) t.join();
            }
        } build{std::thread([&] { r = vl2build("--slurm -q", env); }), base + "/hold"};
        const std::string job = "vl2build:ships_small_ship.ma@ships";
        std::string id;
        for (int i = 0; i < c.cancels; ++i) {
            id = jobOf(job, i + 1, id);
            ASSERT_FALSE(id.empty()) << "the held export never ran on the cluster:\n"
                                     << slurp(root + "/.vl2build/logs/ships_small_ship.ma@ships.log");
            EXPECT_EQ(std::system(("scancel " + id).c_str()), 0);
            // Letting the hold go before the cancelled job is gone would let it
            // finish the export itself and the retry find its output unchanged.
            EXPECT_TRUE(gone(id)) << "cancelled job " << id << " still listed";
        }
        fs::remove(base + "/hold");  // a held retry goes on
        build.t.join();
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(statuses()["ships/small_ship.ma"], c.scene_status) << r.out;
        EXPECT_EQ(statuses()["ships/textured_hull.ma"], "exported");
        EXPECT_EQ(submitted(), 13 + 2);
        const std::string log = slurp(root + "/.vl2build/logs/ships_small_ship.ma@ships.log");
        EXPECT_NE(log.find("vl2build: warning: the export was stopped on the cluster: cancelled"), std::string::npos)
            << log;
        const bool gaveUp = log.find("stopped on the cluster again: cancelled") != std::string::npos;
        EXPECT_EQ(gaveUp, c.cancels == 2) << log;
        if (c.cancels == 2) {
            EXPECT_NE(r.out.find("  vl2build: error: the export was stopped on the cluster again"), std::string::npos)
                << r.out;
        }
        const std::string report = slurp(root + "/.vl2build/report/report.json");
        EXPECT_NE(report.find("stopped on the cluster"), std::string::npos);
        EXPECT_EQ(fs::exists(root + "/out/Ship/small_ship/small_ship.vlm"), c.cancels == 1);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root + "/out"))
            EXPECT_EQ(e.path().filename().string().find(".vl2stage"), std::string::npos) << e.path();
    }
}

TEST_F(Cluster, NoConfigurationOrAnUnreachableControllerIsRefusedQuickly) {
    // A copy of the cluster's configuration whose controller port nobody listens on.
    std::string conf = slurp(config);
    const size_t at = conf.find("SlurmctldPort=");
    ASSERT_NE(at, std::string::npos);
    conf.replace(at, conf.find('\n', at) - at, "SlurmctldPort=1");
    std::ofstream(base + "/dead.conf") << conf;
    struct Case {
        std::string env;
        const char* says;
    };
    const Case cases[] = {
        {"SLURM_CONF=" + shellQuote(base + "/dead.conf"), "is unreachable"},
        {"SLURM_CONF=" + shellQuote(base + "/none.conf"), "which is not a file"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        BuildRun r = vl2build("--slurm -q", c.env + " " + srunEnv);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
        EXPECT_EQ(submitted(), 0);
        EXPECT_FALSE(fs::exists(root + "/out"));
    }
    BuildRun misuse = vl2build("--partition main");
    EXPECT_EQ(misuse.status, 2) << misuse.out;
    BuildRun both = vl2build("--slurm --launcher 'srun -n1'");
    EXPECT_EQ(both.status, 2) << both.out;
    BuildRun noPartition = vl2build("--slurm --partition nosuch -q", srunEnv);
    EXPECT_EQ(noPartition.status, 1);
    EXPECT_NE(noPartition.out.find("no partition 'nosuch'"), std::string::npos) << noPartition.out;
}

}  // namespace
}  // namespace vl2build_test

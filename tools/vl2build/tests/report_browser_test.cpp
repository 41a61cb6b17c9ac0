// The HTML report as people see it: headless Chromium opens the page and a
// screenshot must show the table (status badges) and the pictures.
#include "tree_support.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace vl2build_test {
namespace {

// Runs a program with a deadline; killed by its process id when it overruns.
int runWithDeadline(const std::vector<std::string>& argv, const std::string& stdoutFile, int seconds) {
    // The child sends stdout to the given file and stderr to /dev/null, then calls execv. execv
    // does no PATH search, so argv[0] must be a full path. _exit(127) ends a child whose exec
    // failed without running the parent's exit handlers.
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        FILE* f = freopen(stdoutFile.c_str(), "w", stdout);
        FILE* g = freopen("/dev/null", "w", stderr);
        (void)f, (void)g;
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    int raw = 0;
    // Polls every 100 ms, seconds times 10 polls in all. It returns the exit code, or -1 for a
    // failed fork or a child ended by a signal.
    for (int i = 0; i < seconds * 10; ++i) {
        if (waitpid(pid, &raw, WNOHANG) == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // On overrun the child is killed and reaped, so no zombie stays, and -2 marks the timeout.
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
    return -2;
}

// Pixels of the screenshot within a few levels of `colour`.
long pixelsOf(const std::string& png, const std::string& colour) {
    // ImageMagick turns pixels within 3% of colour white and all others black. The image's mean is
    // then the share of matching pixels, and mean times width times height is their count; for
    // example, 0.1 of 1280 by 1000 gives 128000.
    const std::string cmd = "convert " + shellQuote(png) + " -alpha off -fuzz 3% -fill black +opaque '" + colour +
                            "' -fill white -opaque '" + colour + "' -format '%[fx:mean] %w %h' info:";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double mean = -1;
    long w = 0, h = 0;
    const int got = fscanf(p, "%lf %ld %ld", &mean, &w, &h);
    pclose(p);
    // The result is -1 when the output does not read as three numbers, for example when convert is
    // missing.
    return got == 3 ? std::lround(mean * double(w) * double(h)) : -1;
}

class Report : public Tree {};

TEST_F(Report, ChromiumShowsTheTableAndThePictures) {
    const std::string chromium = "/usr/bin/chromium";
    if (!fs::exists(chromium)) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
    write("vl2build.toml",
          "[build]\ngame_data = '../gamedata'\n"
          "[[rule]]\nglob = 'ships/*.ma'\ntranslator = 'vlm'\noptions = 'exportType=1;textureFormat=3'\n"
          "[[rule]]\nglob = 'effects/*.ma'\ntranslator = 'vlm'\noptions = 'exportType=2'\n"
          "[[rule]]\nglob = 'animations/*.ma'\ntranslator = 'mad'\n");
    scene("ships/small_ship.ma", "ships/small_ship.ma");
    scene("effects/spark_particle.ma", "effects/spark_particle.ma");
    scene("animations/walk_cycle.ma", "animations/walk_cycle.ma");
    // The string is never closed, so reading this scene fails and the build exits with status 1.
    write("ships/broken.ma", "createNode transform -n \"a\";\nsetAttr \".t\" -type \"string\" \"cut off\n");  // a read that cannot go on
    BuildRun r = vl2build("-q", "VL2BUILD_VL2INSPECT=" + shellQuote(std::string(VL2BUILD_TEST_DIR) + "/picture_inspector.sh"));
    ASSERT_EQ(r.status, 1) << r.out;  // the broken scene
    const std::string page = root + "/.vl2build/report/index.html";
    ASSERT_TRUE(fs::exists(page));

    const std::string profile = base + "/chromium-profile";
    fs::create_directories(profile);
    // These flags keep Chromium off the network and away from update services, and give it its own
    // profile folder. The fixed window size fixes the screenshot's size.
    const std::vector<std::string> common = {chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                                             "--no-first-run", "--disable-background-networking",
                                             "--disable-component-update", "--disable-sync",
                                             "--user-data-dir=" + profile, "--window-size=1280,1000",
                                             "--hide-scrollbars"};
    std::vector<std::string> shot = common;
    shot.push_back("--screenshot=" + base + "/report.png");
    shot.push_back("file://" + page);
    ASSERT_EQ(runWithDeadline(shot, base + "/chromium.txt", 120), 0) << slurp(base + "/chromium.txt");
    ASSERT_TRUE(fs::exists(base + "/report.png"));
    // VL2BUILD_KEEP_SCREENSHOT names a path to copy the screenshot to, so a person can look at it.
    if (const char* keep = std::getenv("VL2BUILD_KEEP_SCREENSHOT"))
        fs::copy_file(base + "/report.png", keep, fs::copy_options::overwrite_existing);
    std::vector<std::string> dom = common;
    // --dump-dom prints the page as the browser built it, so rows added by scripts are counted
    // too.
    dom.push_back("--dump-dom");
    dom.push_back("file://" + page);
    ASSERT_EQ(runWithDeadline(dom, base + "/dom.html", 120), 0);

    // The table as the browser built it: one row per export.
    const std::string html = slurp(base + "/dom.html");
    size_t rows = 0;
    for (size_t at = html.find("<tr data-id="); at != std::string::npos; at = html.find("<tr data-id=", at + 1)) ++rows;
    for (size_t at = html.find("<tr class=\"failed-row\""); at != std::string::npos;
         at = html.find("<tr class=\"failed-row\"", at + 1))
        ++rows;
    // Export rows are found by data-id and failed rows by their class, and the two counts together
    // must be four: three exported scenes plus broken.ma.
    EXPECT_EQ(rows, 4u);

    // Three pictures of 192 x 144 (the broken scene has none), and the badges.
    const long picture = pixelsOf(base + "/report.png", "#c040c0");
    // Three pictures of 192 by 144 make 82944 pixels. The bounds allow 5% either way, from 78796
    // to 87091.
    EXPECT_GE(picture, 3 * 192 * 144 * 95 / 100) << picture;
    EXPECT_LE(picture, 3 * 192 * 144 * 105 / 100) << picture;
    // More than 300 pixels in the badge colour shows that the badge was drawn.
    EXPECT_GT(pixelsOf(base + "/report.png", "#d7f2dc"), 300);  // "exported"
    EXPECT_GT(pixelsOf(base + "/report.png", "#fbd9d7"), 300);  // "failed"
}

}  // namespace
}  // namespace vl2build_test

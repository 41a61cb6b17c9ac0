/*
 * Tests the platform helpers with Google Test. A fixture builds a temporary Data/Shaders tree
 * holding one file, so that case-insensitive resolution and opening can be checked against the
 * real disk. Standalone tests cover the long date text, the user-name lookup and huge-page advice,
 * which is checked by reading the per-mapping flags from /proc/self/smaps.
 */
#include <platform/huge_pages.h>
#include <platform/platform.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class TempTree : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, so tmpl then names the created directory. Ship.st
    // holds the single byte 'x' that the open test reads back.
    void SetUp() override {
        char tmpl[] = "/tmp/vl2plat.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        ASSERT_EQ(mkdir((root + "/Data").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/Data/Shaders").c_str(), 0755), 0);
        std::ofstream(root + "/Data/Shaders/Ship.st") << "x";
    }
    // Removes the whole tree through the shell; root is quoted so it stays a single argument.
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
    std::string root;
};

// Each input mixes backslashes and case in a different way but must come out in the on-disk
// spelling. The root prefix exists as written, so only the parts under it are matched.
TEST_F(TempTree, ResolvesWindowsPathsCaseInsensitively) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"/Data/Shaders/Ship.st", "/Data/Shaders/Ship.st"},
        {"\\data\\shaders\\ship.st", "/Data/Shaders/Ship.st"},
        {"/DATA/shaders/SHIP.ST", "/Data/Shaders/Ship.st"},
        {"/data/Shaders", "/Data/Shaders"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vl2platform::resolvePath(root + c.in), root + c.out) << c.in;
    }
}

// A missing folder leaves the native spelling, with backslashes turned into slashes, and a read
// through that path fails.
TEST_F(TempTree, MissingPathKeepsNativeSpelling) {
    EXPECT_EQ(vl2platform::resolvePath(root + "\\data\\nothere\\a.st"), root + "/data/nothere/a.st");
    EXPECT_EQ(vl2platform::openFile(root + "/data/nothere/a.st", "rb"), nullptr);
}

// Writing resolves only the folder, so New.txt is created inside the existing Data/Shaders even
// though the path spells the folders in lower case.
TEST_F(TempTree, OpenFileReadsAndWritesThroughResolvedFolders) {
    std::FILE* f = vl2platform::openFile(root + "\\DATA\\SHADERS\\ship.st", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);

    f = vl2platform::openFile(root + "\\data\\shaders\\New.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("y", f);
    std::fclose(f);
    EXPECT_TRUE(vl2platform::fileExists(root + "/Data/Shaders/New.txt"));
}

// mktime interprets the fields in local time, and tm_isdst of -1 lets it choose daylight saving;
// setting noon keeps the day unchanged whichever it picks.
TEST(Platform, LongDateFormat) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 11;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    EXPECT_EQ(vl2platform::longDate(std::mktime(&tm)), "Friday, December 11, 2026");
}

// setenv overwrites USER, which userName checks before the other variables and the password
// database.
TEST(Platform, UserNameFollowsEnvironment) {
    ::setenv("USER", "artist7", 1);
    EXPECT_EQ(vl2platform::userName(), "artist7");
}

// The VmFlags of the mapping that holds `at`; empty when none does.
std::string vmFlagsAt(const void* at) {
    const auto a = reinterpret_cast<std::uintptr_t>(at);
    std::ifstream in("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        std::uintptr_t b = 0, e = 0;
        char dash = 0;
        std::istringstream head(line);
        // A header line begins with a hex "begin-end" range. Its first colon, in the device field,
        // comes after a space, whereas field lines such as "Size:" have their colon first.
        if (head >> std::hex >> b >> dash >> e && dash == '-' && line.find(':') > line.find(' ')) {
            inside = a >= b && a < e;
            continue;
        }
        // VmFlags lists two-letter flags separated by spaces, and " hg" marks a range advised for
        // huge pages.
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return std::string();
}

// Big arrays are advised onto huge pages before they are touched: only the
// whole huge pages inside the range given (never memory around it), and a
// reservation keeps what the vector held.
TEST(Platform, HugePageAdviceStaysInsideTheRangeGiven) {
    // Skipped where the kernel offers no transparent huge pages.
    if (access("/sys/kernel/mm/transparent_hugepage", F_OK) != 0) GTEST_SKIP() << "no transparent huge pages here";
    const std::size_t H = vl2platform::kHugePageSize;
    const std::size_t size = 8 * H;
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    char* p = static_cast<char*>(m);
    // Starting 100 bytes in leaves the range unaligned, so the advice must round inward. first is
    // the first page boundary after the start, and last is the end of the final whole page within
    // the 5H range.
    const auto start = reinterpret_cast<std::uintptr_t>(p + 100);
    char* first = reinterpret_cast<char*>((start + H - 1) & ~(H - 1));
    char* last = reinterpret_cast<char*>((start + 5 * H) & ~(H - 1));  // end of the advised pages
    // Beforehand the page is unflagged. Afterwards the first and last advised pages carry the
    // flag, and the bytes just outside them do not.
    EXPECT_EQ(vmFlagsAt(first).find(" hg"), std::string::npos) << vmFlagsAt(first);
    vl2platform::adviseHugePages(p + 100, 5 * H);
    EXPECT_NE(vmFlagsAt(first).find(" hg"), std::string::npos) << vmFlagsAt(first);
    EXPECT_NE(vmFlagsAt(last - 1).find(" hg"), std::string::npos) << vmFlagsAt(last - 1);
    EXPECT_EQ(vmFlagsAt(first - 1).find(" hg"), std::string::npos) << vmFlagsAt(first - 1);
    EXPECT_EQ(vmFlagsAt(last).find(" hg"), std::string::npos) << vmFlagsAt(last);
    // Less than a whole huge page: nothing is advised.
    vl2platform::adviseHugePages(last + 1, H);
    EXPECT_EQ(vmFlagsAt(last + H).find(" hg"), std::string::npos) << vmFlagsAt(last + H);
    munmap(m, size);

    // The reservation must keep the three existing elements, and the storage past them, from the
    // first page boundary after data[3], must carry the flag.
    std::vector<int> v = {7, 8, 9};
    vl2platform::reserveOnHugePages(v, 3 * H);
    ASSERT_GE(v.capacity(), 3 * H);
    EXPECT_EQ(v, (std::vector<int>{7, 8, 9}));
    const auto data = reinterpret_cast<std::uintptr_t>(v.data() + 3);
    EXPECT_NE(vmFlagsAt(reinterpret_cast<void*>((data + H - 1) & ~(H - 1))).find(" hg"), std::string::npos);
}

}  // namespace

// File commands as batch scripts use them: every test works in its own temp folder.
#include "mel_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace host::mel;
namespace fs = std::filesystem;

namespace {

// Gives each test a fresh folder under the system temp folder, named from the process id, suite
// and test, and stores its path in the MEL variable $d so scripts build their paths from $d.
class FileCommands : public MelTest {
protected:
    void SetUp() override {
        MelTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised test names contain '/', which would add extra folder levels to the path.
        for (char& ch : name)
            if (ch == '/') ch = '_';
        dir = fs::temp_directory_path() / ("vl2mel_" + std::to_string(::getpid()) + "_" + name);
        // Clears anything left by an earlier run with the same name before the folder is created.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // $d is set once here and read by later run calls in the same test, so the session keeps
        // variables between runs.
        ASSERT_TRUE(run("string $d = \"" + dir.string() + "\";"));
    }
    void TearDown() override {
        fs::remove_all(dir);
        MelTest::TearDown();
    }
    void write(const std::string& rel, const std::string& text) {
        // Creates missing parent folders first; binary mode keeps the text byte for byte.
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    std::string read(const std::string& rel) {
        std::ifstream f(dir / rel, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Runs MEL that must succeed, returning its output.
    std::string ok(const std::string& mel) {
        // out gathers printed text across runs, so it is cleared first to return only this
        // script's output.
        out.clear();
        auto r = run(mel);
        EXPECT_TRUE(r.ok) << mel << "\n  error: " << r.error;
        return out;
    }
    fs::path dir;
};

}  // namespace

// ------------------------------------------------------------ reading and writing

TEST_F(FileCommands, WrittenLinesReadBackWithFgetlineAndFeof) {
    // The second open with "a" appends " more\n" after "last", which had no newline, so the third
    // line reads "last more".
    ok("int $f = fopen($d + \"/out.txt\", \"w\"); fprint $f \"first\\n\"; fprint $f (\"n=\" + 3 + \"\\n\");"
       "fprint $f \"last\"; fclose $f;"
       "$f = fopen($d + \"/out.txt\", \"a\"); fprint $f \" more\\n\"; fclose $f;");
    EXPECT_EQ(read("out.txt"), "first\nn=3\nlast more\n");
    // The host idiom: loop on feof; no empty read after the last line.
    EXPECT_EQ(ok("int $f = fopen($d + \"/out.txt\", \"r\"); while (!`feof $f`) print (\"[\" + `fgetline $f` + \"]\");"
                 "print (\"<\" + `fgetline $f` + \">\"); fclose $f;"),
              "[first\n][n=3\n][last more\n]<>");
}

TEST_F(FileCommands, LastLineWithoutNewlineAndWordsBetweenSeparators) {
    // Leading blanks, a double tab, an empty line, a comma and no final newline.
    write("words.txt", "  alpha beta\t\tgamma\n\ndelta,epsilon");
    // fgetword skips runs of blanks, tabs and newlines and gives an empty string at the end, which
    // ends the loop; the comma is not a separator here, so it stays inside the last word.
    EXPECT_EQ(ok("int $f = fopen($d + \"/words.txt\", \"r\"); string $w;"
                 "while (size($w = fgetword($f)) > 0) print ($w + \"|\"); fclose $f;"),
              "alpha|beta|gamma|delta,epsilon|");
    // Two fgetline calls pass the first line and the empty line; with "," as separator the third
    // fgetword finds nothing left and gives an empty string.
    EXPECT_EQ(ok("int $f = fopen($d + \"/words.txt\", \"r\"); fgetline $f; fgetline $f;"
                 "print (fgetword($f, \",\") + \"|\" + fgetword($f, \",\") + \"|\" + fgetword($f, \",\") + \"|\"); fclose $f;"),
              "delta|epsilon||");
    // The last line is returned whole although no newline ends it, and feof turns true right after
    // it.
    EXPECT_EQ(ok("int $f = fopen($d + \"/words.txt\", \"r\"); string $l; while (!feof($f)) $l = fgetline($f);"
                 "print (\"[\" + $l + \"]\"); fclose $f;"),
              "[delta,epsilon]");
}

TEST_F(FileCommands, BinaryValuesRoundTripAndReadZeroAtEnd) {
    ok("int $f = fopen($d + \"/b.bin\", \"w\"); fwrite $f 42; fwrite $f -2.5; fwrite $f \"name\";"
       "fwrite $f <<1, 2, 3>>; int $ia[] = {7, 8}; fwrite $f $ia; fclose $f;");
    // 4 bytes for the int, 8 for the float, 5 for "name", 24 for the three-component vector and 8
    // for the two ints.
    EXPECT_EQ(fs::file_size(dir / "b.bin"), 4u + 8u + 5u + 24u + 8u);
    // Reads follow write order; the int array comes back as two ints, 7 and 8, printed as "78",
    // and reads past the end give 0 and an empty string, hence "[0]".
    EXPECT_EQ(ok("int $f = fopen($d + \"/b.bin\", \"r\"); int $i; float $x; string $s; vector $v;"
                 "print (fread($f, $i) + \" \" + fread($f, $x) + \" \" + fread($f, $s) + \" \");"
                 "vector $r = fread($f, $v); print ($r + \" \" + fread($f, $i) + fread($f, $i));"
                 "print (\" [\" + fread($f, $i) + fread($f, $s) + \"]\"); fclose $f;"),
              "42 -2.5 name 1 2 3 78 [0]");
}

// ------------------------------------------------------------ errors

namespace {

struct ErrCase {
    const char* script;
    const char* error;    // expected error text, "" when the call must succeed
    const char* warning;  // expected warning fragment, "" for none
    const char* output;   // expected printed output when it succeeds
};
void PrintTo(const ErrCase& c, std::ostream* os) { *os << c.script; }

class FileCommandErrors : public FileCommands, public ::testing::WithParamInterface<ErrCase> {};

TEST_P(FileCommandErrors, FailOrWarnClearly) {
    // in.txt serves the cases that open a readable file; sub/keep.txt makes sub exist for the "is
    // a directory" case.
    write("in.txt", "text\n");
    write("sub/keep.txt", "x");
    const ErrCase& c = GetParam();
    // The script path makes errors begin with "file: /s/job.mel line N:", and the expected errors
    // are compared in full.
    auto r = run(c.script, "/s/job.mel");
    if (*c.error) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    } else {
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(out, c.output);
    }
    if (*c.warning) EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    else EXPECT_EQ(warnings, "");
}

// fopen failures only warn and print 0, whereas a bad mode, an unknown file id, a wrong argument
// count, conflicting flags or a bad fread target stop the script with an error; catchQuiet returns
// 1 for errors it caught.
INSTANTIATE_TEST_SUITE_P(
    Table, FileCommandErrors,
    ::testing::Values(
        ErrCase{"print (fopen($d + \"/missing.txt\", \"r\"));", "", "fopen: Cannot open file", "0"},
        ErrCase{"print (fopen($d + \"/no/such/dir/x.txt\", \"w\"));", "", "for writing", "0"},
        ErrCase{"print (fopen($d + \"/sub\", \"r\"));", "", "is a directory", "0"},
        ErrCase{"print (fopen(\"\", \"r\"));", "", "No file name given", "0"},
        ErrCase{"fopen($d + \"/x\", \"rw\");", "file: /s/job.mel line 1: fopen: Invalid mode \"rw\". Use \"r\", \"w\" or \"a\".", "", ""},
        ErrCase{"print 1;\nfclose 99999;", "file: /s/job.mel line 2: fclose: File id 99999 is not an open file.", "", ""},
        ErrCase{"fprint \"notAnId\" \"x\";", "file: /s/job.mel line 1: fprint: File id notAnId is not an open file.", "", ""},
        ErrCase{"int $f = fopen($d + \"/o.txt\", \"w\"); int $r = catchQuiet(`fgetline $f`); fclose $f; print $r;", "", "", "1"},
        ErrCase{"int $f = fopen($d + \"/new.txt\"); fprint $f \"w\"; fclose $f; print (`filetest -s ($d + \"/new.txt\")`);", "", "", "1"},
        ErrCase{"int $f = fopen($d + \"/in.txt\", \"r\"); fclose $f; print (catchQuiet(`fgetline $f`) + \" \" + catchQuiet(`fclose $f`));", "", "", "1 1"},
        ErrCase{"fgetline;", "file: /s/job.mel line 1: Wrong number of arguments on call to fgetline.", "", ""},
        ErrCase{"filetest -f -d \"x\";", "file: /s/job.mel line 1: filetest: Use exactly one of -f -d -r -w -s -e -l -x.", "", ""},
        ErrCase{"filetest -q \"x\";", "file: /s/job.mel line 1: filetest: Invalid flag '-q'", "", ""},
        ErrCase{"sysFile -md -del \"x\";", "file: /s/job.mel line 1: sysFile: Use exactly one of -makeDir -delete -removeEmptyDir -rename -copy -move.", "", ""},
        ErrCase{"sysFile -ren \"a\";", "file: /s/job.mel line 1: sysFile: Not enough objects or values.", "", ""},
        ErrCase{"sysFile -ren \"\" \"a\";", "file: /s/job.mel line 1: sysFile: No destination given.", "", ""},
        ErrCase{"getFileList;", "file: /s/job.mel line 1: getFileList: Use -folder or -filespec.", "", ""},
        ErrCase{"internalVar -userNothing;", "file: /s/job.mel line 1: internalVar: Invalid flag '-userNothing'", "", ""},
        ErrCase{"int $f = fopen($d + \"/in.txt\", \"r\"); int $a[]; fread $f $a;",
                "file: /s/job.mel line 1: fread: The second argument must be an int, float, vector or string.", "", ""}));

}  // namespace

// A write to a file opened with "r" stops the script, but the handle and $f survive into the next
// run, which still reads the first line.
TEST_F(FileCommands, WritingToAReadOnlyFileFailsAndKeepsItOpen) {
    write("in.txt", "text\n");
    auto r = run("int $f = fopen($d + \"/in.txt\", \"r\"); fprint $f \"x\";");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("is not open for writing."), std::string::npos) << r.error;
    EXPECT_EQ(ok("print (fgetline($f)); fclose $f;"), "text\n");
    EXPECT_EQ(read("in.txt"), "text\n");
}

TEST_F(FileCommands, OverlongLineIsRefusedNotRead) {
    if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    // /dev/zero never yields a newline, so fgetline must stop at its 64 MB limit and report it
    // instead of growing without end.
    auto r = run("int $f = fopen(\"/dev/zero\", \"r\"); string $s = fgetline($f);");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("fgetline: Text in \"/dev/zero\" is longer than 64 MB without a break."), std::string::npos) << r.error;
    // The failed run left the file open, so a second run closes it.
    ok("fclose $f;");
}

// ------------------------------------------------------------ file system

TEST_F(FileCommands, FiletestTellsKinds) {
    write("full.txt", "abc");
    write("empty.txt", "");
    fs::create_directories(dir / "folder");
    struct Row {
        const char* path;
        // One digit per filetest result, in the order -f -d -e -s -r -w; a folder gives 1 for -s
        // and a missing path gives 0 everywhere.
        const char* expect;  // results of -f -d -e -s -r -w
    };
    for (Row row : {Row{"full.txt", "101111"}, Row{"empty.txt", "101011"}, Row{"folder", "011111"},
                    Row{"missing", "000000"}}) {
        // The + "" after the first result makes the rest string concatenation, so each 0 or 1 is
        // appended as a digit instead of being summed.
        std::string mel = "string $p = $d + \"/" + std::string(row.path) + "\";"
                          "print (`filetest -f $p` + \"\" + `filetest -d $p` + `filetest -e $p` + `filetest -s $p`"
                          " + `filetest -r $p` + `filetest -w $p`);";
        EXPECT_EQ(ok(mel), row.expect) << row.path;
    }
}

TEST_F(FileCommands, GetFileListListsNamesMatchingTheSpec) {
    write("b.ma", "");
    write("a.ma", "");
    write("c.mb", "");
    write("sub/deep.ma", "");
    // -filespec with -folder lists only matching names in that folder, not sub/deep.ma, and the
    // names come sorted although b.ma was written before a.ma.
    EXPECT_EQ(ok("print (stringArrayToString(`getFileList -folder ($d + \"/\") -filespec \"*.ma\"`, \",\"));"), "a.ma,b.ma");
    // With no spec every entry is listed, the folder sub included.
    EXPECT_EQ(ok("print (stringArrayToString(`getFileList -fld $d`, \",\"));"), "a.ma,b.ma,c.mb,sub");
    // -fs alone can carry the folder along with ? and [] patterns.
    EXPECT_EQ(ok("print (stringArrayToString(`getFileList -fs ($d + \"/?.m[b]\")`, \",\"));"), "c.mb");
    // A missing folder gives an empty array, not an error.
    EXPECT_EQ(ok("print (size(`getFileList -folder ($d + \"/nowhere/\")`));"), "0");
}

TEST_F(FileCommands, SysFileChangesTheDiskAndReportsFailure) {
    write("src.txt", "data");
    write("full/inner.txt", "x");
    struct Row {
        const char* mel;
        const char* result;
    };
    // For -cp and -ren the destination comes before the source; each row prints 1 on success and 0
    // on failure, and rows run in order, each relying on what earlier rows left on disk.
    for (Row row : {
             Row{"sysFile -md ($d + \"/made/deeper\")", "1"},
             Row{"sysFile -makeDir ($d + \"/made/deeper\")", "1"},  // already there: still fine
             Row{"sysFile -cp ($d + \"/copy.txt\") ($d + \"/src.txt\")", "1"},
             Row{"sysFile -copy ($d + \"/made\") ($d + \"/src.txt\")", "1"},  // into a folder
             Row{"sysFile -cp ($d + \"/x.txt\") ($d + \"/nothere.txt\")", "0"},
             Row{"sysFile -ren ($d + \"/renamed.txt\") ($d + \"/copy.txt\")", "1"},
             Row{"sysFile -rename ($d + \"/a.txt\") ($d + \"/gone.txt\")", "0"},
             Row{"sysFile -del ($d + \"/renamed.txt\")", "1"},
             Row{"sysFile -delete ($d + \"/renamed.txt\")", "0"},
             Row{"sysFile -del ($d + \"/full\")", "0"},   // a folder is not deleted as a file
             Row{"sysFile -rmd ($d + \"/full\")", "0"},   // not empty
             Row{"sysFile -rmd ($d + \"/made/deeper\")", "1"},
             Row{"sysFile -removeEmptyDir ($d + \"/src.txt\")", "0"},
         })
        EXPECT_EQ(ok(std::string("print (`") + row.mel + "`);"), row.result) << row.mel;
    // -copy into the made folder kept the source's name, and the source itself stays unchanged.
    EXPECT_EQ(read("made/src.txt"), "data");
    EXPECT_FALSE(fs::exists(dir / "renamed.txt"));
    EXPECT_FALSE(fs::exists(dir / "made/deeper"));
    EXPECT_TRUE(fs::exists(dir / "full/inner.txt"));
    EXPECT_EQ(read("src.txt"), "data");
}

TEST_F(FileCommands, PathHelpers) {
    struct Row {
        const char* call;
        const char* result;
    };
    // basename drops the suffix only when something remains (".ma" stays ".ma") and ignores a
    // trailing slash; fileExtension takes the text after the last dot of the last part, with none
    // for a name that only starts with a dot.
    for (Row row : {
             Row{"basename(\"/a/b/scene.ma\", \".ma\")", "scene"},
             Row{"basename(\"/a/b/scene.ma\", \"\")", "scene.ma"},
             Row{"basename(\"scene.ma\", \".mb\")", "scene.ma"},
             Row{"basename(\"/a/b/\", \"\")", "b"},
             Row{"basename(\".ma\", \".ma\")", ".ma"},
             Row{"dirname(\"/a/b/scene.ma\")", "/a/b"},
             Row{"dirname(\"/a/b/\")", "/a"},
             Row{"dirname(\"/top\")", "/"},
             Row{"dirname(\"scene.ma\")", ""},
             Row{"fileExtension(\"/a/b/scene.ma\")", "ma"},
             Row{"fileExtension(\"/a.dir/file\")", ""},
             Row{"fileExtension(\"archive.tar.gz\")", "gz"},
             Row{"fileExtension(\".hidden\")", ""},
         })
        EXPECT_EQ(ok(std::string("print (") + row.call + ");"), row.result) << row.call;
}

TEST_F(FileCommands, InternalVarFoldersEndWithASlashAndExist) {
    const char* oldApp = std::getenv("MAYA_APP_DIR");
    const char* oldTmp = std::getenv("TMPDIR");
    // Copies of the old values are kept so they can be restored after setenv changes them.
    std::string keepApp = oldApp ? oldApp : "", keepTmp = oldTmp ? oldTmp : "";
    ::setenv("MAYA_APP_DIR", (dir / "app").c_str(), 1);
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    std::string got = ok("print (`internalVar -userAppDir` + \"|\" + `internalVar -usd` + \"|\" + `internalVar -userPrefDir`"
                         " + \"|\" + `internalVar -userTmpDir`);");
    // Restored right after the script, and unset again when they were unset before, so later tests
    // see the old environment.
    if (oldApp) ::setenv("MAYA_APP_DIR", keepApp.c_str(), 1);
    else ::unsetenv("MAYA_APP_DIR");
    if (oldTmp) ::setenv("TMPDIR", keepTmp.c_str(), 1);
    else ::unsetenv("TMPDIR");
    std::string app = (dir / "app").string();
    // Every folder ends with a slash; -usd and -userPrefDir are scripts and prefs under the app
    // folder, and the temp folder comes from TMPDIR.
    EXPECT_EQ(got, app + "/|" + app + "/scripts/|" + app + "/prefs/|" + (dir / "tmp").string() + "/");
    // These folders did not exist before; internalVar created them.
    EXPECT_TRUE(fs::is_directory(dir / "app/scripts"));
    EXPECT_TRUE(fs::is_directory(dir / "app/prefs"));
}

TEST_F(FileCommands, SystemReturnsTheCommandsOutput) {
    write("in.txt", "line one\n");
    // The output of both shell commands comes back as one string, newlines included.
    EXPECT_EQ(ok("print (system(\"cat '\" + $d + \"/in.txt'; echo done\"));"), "line one\ndone\n");
    // A failing exit code with no output gives an empty string, not an error.
    EXPECT_EQ(ok("print (size(system(\"exit 3\")));"), "0");
    auto r = run("system(\"yes\");");
    EXPECT_FALSE(r.ok);
    // yes prints without end, so the 64 MB cap stops it with an error; without a script path the
    // message carries only the line.
    EXPECT_EQ(r.error, "line 1: system: The command printed more than 64 MB.");
}

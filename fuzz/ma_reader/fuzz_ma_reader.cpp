// libFuzzer target: the Maya ASCII reader. Any input either reads (perhaps
// with failed statements, each reported) or fails with "file: fuzz.ma line
// N: ..."; a scene that reads must save to text that reads again without a
// single failed statement.
//
// Commands that reach outside the scene (files, plug-ins, the environment)
// are replaced by no-ops first, so fuzzed MEL cannot write or load anything.
#include "files/ma_reader.h"
#include "files/ma_writer.h"
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/commands/file_records.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void check(bool ok, const char* what, const std::string& detail)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_ma_reader: %s\n%s\n", what, detail.c_str());
        std::abort();
    }
}

void setUp()
{
    host::initialize();
    host::mel::Interpreter& in = host::mel::interpreter();
    for (const char* name : {"file", "loadPlugin", "unloadPlugin", "source", "putenv", "workspace", "evalDeferred",
                             "eval", "confirmDialog", "system", "sysFile", "fopen", "getFileList", "internalVar", "filetest"}) {
        in.unregisterCommand(name);
        in.registerCommand(name, [](host::mel::CommandContext&) { return host::mel::Value(); });
    }
    in.setOutputSink([](const std::string&) {});
    in.setWarningSink([](const std::string&) {});
    in.setErrorSink([](const std::string&) {});
    char dir[] = "/tmp/fuzz_ma_XXXXXX";
    if (::mkdtemp(dir) && ::chdir(dir) == 0) {}
}

void newScene()
{
    host::scene::scene().newScene();
    host::scene::records::clearAll();
    host::mel::interpreter().execute("flushUndo; currentUnit -l centimeter -a degree -t film;", "", false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool ready = (setUp(), true);
    (void)ready;
    host::mel::interpreter().resetSession();
    newScene();
    std::string text(reinterpret_cast<const char*>(data), size);
    host::files::MaReadResult r = host::files::readMayaAsciiText(text, "fuzz.ma");
    if (!r.ok) {
        check(r.error.rfind("file: fuzz.ma line ", 0) == 0, "error without file and line", r.error);
        return 0;
    }
    // Every mesh's history is evaluated, as an export would.
    for (host::scene::Node* n : host::scene::scene().nodes())
        if (host::scene::isMeshShape(n)) (void)host::scene::shapeGeometry(n);
    host::files::MaWriteOptions o;
    o.fileName = "again.ma";
    std::string saved = host::files::mayaAsciiText(o);
    host::mel::interpreter().resetSession();
    newScene();
    host::files::MaReadResult again = host::files::readMayaAsciiText(saved, "again.ma");
    check(again.ok && again.errors == 0, "a saved scene does not read again",
          again.error + "\n--- input:\n" + text + "\n--- saved:\n" + saved);
    return 0;
}

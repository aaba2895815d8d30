// How fast the generator produces and saves a build, each beside a floor that only copies or
// writes the same bytes. Run with --benchmark_format=json for bench/summary.py.

#include "FormSnippet.h"
#include "MailScript.h"
#include "Recipients.h"
#include "ScriptFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace brelvanto;

namespace {

size_t TextBytes(const TTextLines& Lines) {
    size_t Size = 0;
    for (const std::string& Line : Lines) {
        Size += Line.size();
    }
    return Size;
}

void ReportBytes(benchmark::State& State, size_t BytesPerIteration) {
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                            static_cast<int64_t>(BytesPerIteration));
    State.SetComplexityN(State.range(0));
    State.counters["bytes"] = static_cast<double>(BytesPerIteration);
}

// --- generation ---------------------------------------------------------------------------

void BM_Generate(benchmark::State& State) {
    const TBuildSettings Settings = bench::SettingsWithRecipients(static_cast<int>(State.range(0)));
    size_t Bytes = 0;
    for (auto _ : State) {
        TTextLines Script = BuildMailScript(Settings);
        TTextLines Snippet = BuildFormSnippet(Settings, "contact.php");
        benchmark::DoNotOptimize(Script.data());
        benchmark::DoNotOptimize(Snippet.data());
        Bytes = TextBytes(Script) + TextBytes(Snippet);
    }
    ReportBytes(State, Bytes);
}

// The least generation can cost: the same lines, already made, copied into new lists.
void BM_GenerateFloor(benchmark::State& State) {
    const TBuildSettings Settings = bench::SettingsWithRecipients(static_cast<int>(State.range(0)));
    const TTextLines ScriptLines = BuildMailScript(Settings);
    const TTextLines SnippetLines = BuildFormSnippet(Settings, "contact.php");
    for (auto _ : State) {
        TTextLines Script = ScriptLines;
        TTextLines Snippet = SnippetLines;
        benchmark::DoNotOptimize(Script.data());
        benchmark::DoNotOptimize(Snippet.data());
    }
    ReportBytes(State, TextBytes(ScriptLines) + TextBytes(SnippetLines));
}

// --- saving -------------------------------------------------------------------------------

// A folder of our own on the same file system a user would save to; BRELVANTO_BENCH_DIR picks
// another one.
class TScratchFolder {
public:
    TScratchFolder() {
        const char* Base = std::getenv("BRELVANTO_BENCH_DIR");
        std::string Template =
            (Base && *Base ? std::string(Base) : std::filesystem::temp_directory_path().string()) +
            "/brelvanto-bench-XXXXXX";
        if (!mkdtemp(Template.data())) {
            throw std::runtime_error("cannot create a folder under " + Template);
        }
        Path_ = Template;
    }
    ~TScratchFolder() {
        std::error_code Ignored;
        std::filesystem::remove_all(Path_, Ignored);
    }
    const std::string& Path() const { return Path_; }

private:
    std::string Path_;
};

const TScratchFolder& Scratch() {
    static const TScratchFolder Folder;
    return Folder;
}

void WriteOrThrow(int Fd, const std::string& Bytes) {
    if (Fd < 0 || write(Fd, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size())) {
        throw std::runtime_error("write failed");
    }
}

void BM_SaveScriptFile(benchmark::State& State) {
    const TTextLines Script =
        BuildMailScript(bench::SettingsWithRecipients(static_cast<int>(State.range(0))));
    const std::string Path = Scratch().Path() + "/contact.php";
    for (auto _ : State) {
        State.PauseTiming();
        TTextLines Buffer = Script; // SaveScriptFile empties the buffer it is given
        State.ResumeTiming();
        SaveScriptFile(Buffer, Path);
    }
    ReportBytes(State, JoinScriptLines(Script).size());
}

// The least saving can cost: the same bytes, already joined, written over the same file.
void BM_SaveFloor(benchmark::State& State) {
    const std::string Bytes = JoinScriptLines(
        BuildMailScript(bench::SettingsWithRecipients(static_cast<int>(State.range(0)))));
    const std::string Path = Scratch().Path() + "/contact.php";
    for (auto _ : State) {
        const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        WriteOrThrow(Fd, Bytes);
        close(Fd);
    }
    ReportBytes(State, Bytes.size());
}

// The same bytes written whole or not at all with nothing else: a new file beside the old one,
// flushed to disk and renamed over it, then the folder flushed. What SaveScriptFile costs above
// this is its own; what this costs above BM_SaveFloor is the price of never leaving half a file.
void BM_SaveDurableFloor(benchmark::State& State) {
    const std::string Bytes = JoinScriptLines(
        BuildMailScript(bench::SettingsWithRecipients(static_cast<int>(State.range(0)))));
    const std::string Path = Scratch().Path() + "/contact.php";
    const std::string Temporary = Scratch().Path() + "/.contact.php.new";
    const int Folder = open(Scratch().Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : State) {
        const int Fd = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        WriteOrThrow(Fd, Bytes);
        fsync(Fd);
        close(Fd);
        rename(Temporary.c_str(), Path.c_str());
        fsync(Folder);
    }
    close(Folder);
    ReportBytes(State, Bytes.size());
}

void Recipients(benchmark::internal::Benchmark* B) {
    B->RangeMultiplier(10)->Range(1, 10000)->Complexity(benchmark::oN);
}

} // namespace

BENCHMARK(BM_Generate)->Apply(Recipients);
BENCHMARK(BM_GenerateFloor)->Apply(Recipients);
BENCHMARK(BM_SaveScriptFile)->Apply(Recipients)->UseRealTime();
BENCHMARK(BM_SaveFloor)->Apply(Recipients)->UseRealTime();
BENCHMARK(BM_SaveDurableFloor)->Apply(Recipients)->UseRealTime();

BENCHMARK_MAIN();

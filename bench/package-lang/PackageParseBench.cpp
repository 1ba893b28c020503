// Parsing and scanning speed of a large package text.
#include <benchmark/benchmark.h>

#include <string>

#include "package/interp/cvPackageRunner.h"

namespace {

// About 1 MiB of typical statements: declarations, conditions, exec
// commands with arguments, file statements, comments and strings.
std::string MakePackage() {
    // Declares the shared variables that the generated statements use, and opens the body that the
    // last line of this function closes.
    std::string text =
        "corvane package[1.0] named \"bench\" version \"1\" by \"bench\"\n"
        "SHAREDVARS { integer COUNT; string LABEL; }\n{\n";
    // The running number gives each step its own variable, v0, v1 and so on, so no name is
    // declared twice.
    for (int i = 0; text.size() < (1u << 20); ++i) {
        const std::string n = std::to_string(i);
        text += "    /* step " + n +
                " */\n"
                "    integer v" +
                n + " = (COUNT + " + n +
                ") * 3 - 0x1F << 2;\n"
                "    if (v" +
                n +
                " > 10 && isDefined(\"LABEL\")) {\n"
                "        exec: ERASE_OBJ (v" +
                n + ", \"text\\t" + n +
                "\") \"Erasing\";\n"
                "    } else file: \"fw" +
                n + ".bin\";\n";
    }
    return text + "}\n";
}

void ParsePackage(benchmark::State& state) {
    const std::string text = MakePackage();
    for (auto _ : state) {
        // The parser reads from the lexer, so each pass needs a new pair to start at the beginning
        // of the text.
        ostrel::cvPackageLexer lexer(text);
        ostrel::cvPackageParser parser(lexer);
        benchmark::DoNotOptimize(parser.parse());
        // Marks the benchmark as failed, since a text with errors would give a speed that says
        // nothing about parsing valid packages.
        if (parser.errorCount() != 0) state.SkipWithError("package does not parse");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParsePackage)->Unit(benchmark::kMillisecond);

// Has the same name as the function it measures, so the call below needs its ostrel:: prefix;
// without it the name would mean this benchmark.
void ScanPackage(benchmark::State& state) {
    const std::string text = MakePackage();
    for (auto _ : state) {
        const ostrel::PackageInfo info = ostrel::ScanPackage(text);
        if (info.error) state.SkipWithError(info.errorText.c_str());
        benchmark::DoNotOptimize(info);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScanPackage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Reading and writing the stored list of programmes: 2,000 programmes of 50
// items each, the size of a large installation's preference value.
#include "models/saved_playlist.h"

#include "sample_programmes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Compact JSON text of 100,000 items in all, written without indentation.
std::string storedList()
{
    Json list = Json::array();
    for (const SavedPlaylist& programme : samplePlaylists(2000, 50))
        list.push_back(programme.toJson());
    return list.dump();
}

// Built on the first call and kept until the process ends. The benchmarks call it before their
// loops, so the cost of making the text is not timed, and repeated runs reuse it.
const std::string& storedText()
{
    static const std::string text = storedList();
    return text;
}

// The whole JSON tree stays in memory beside the programmes until the return. Malformed text makes
// parse() throw.
std::vector<SavedPlaylist> readList(const std::string& text)
{
    const Json list = Json::parse(text);
    std::vector<SavedPlaylist> programmes;
    // Reserving keeps the moves of a growing vector out of the measured time.
    programmes.reserve(list.size());
    for (const Json& object : list)
        programmes.push_back(SavedPlaylist::fromJson(object));
    return programmes;
}

std::string writeList(const std::vector<SavedPlaylist>& programmes)
{
    Json list = Json::array();
    for (const SavedPlaylist& programme : programmes)
        list.push_back(programme.toJson());
    return list.dump();
}

void BM_StoredProgrammesRoundTrip(benchmark::State& state)
{
    const std::string& text = storedText();
    for (auto _ : state) {
        const std::string written = writeList(readList(text));
        benchmark::DoNotOptimize(written.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    // The text's length is counted once per iteration, although each one both reads and writes it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StoredProgrammesRoundTrip)->Unit(benchmark::kMillisecond);

void BM_StoredProgrammesRead(benchmark::State& state)
{
    const std::string& text = storedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(readList(text));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_StoredProgrammesRead)->Unit(benchmark::kMillisecond);

void BM_StoredProgrammesWrite(benchmark::State& state)
{
    // Read back from the text before the loop, so that only toJson() and dump() are timed.
    const std::vector<SavedPlaylist> programmes = readList(storedText());
    for (auto _ : state)
        benchmark::DoNotOptimize(writeList(programmes));
    state.counters["bytes"] = static_cast<double>(storedText().size());
}
BENCHMARK(BM_StoredProgrammesWrite)->Unit(benchmark::kMillisecond);

} // namespace

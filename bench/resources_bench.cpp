// Pak archive reads and mounting, manifest parsing from the archive, the XML
// reader at depth, and INI lookups.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/app/resource_manager.hpp"
#include "framework/resources/pak_writer.hpp"
#include "framework/resources/xml_parser.hpp"
#include "game/world/ini_reader.hpp"
#include "platform/files/atomic_file.hpp"

namespace {

// Times reads and mounts of pak archives, manifest loading, XML reading and INI lookups against
// inputs built in memory. Most cases write their input to a temporary file before the timed loop
// and remove it after, so only the library's work is measured; the XML depth case parses straight
// from a byte vector. Archive cases share one helper that packs the entries, writes them out and
// returns the path, which the caller must remove. The process id in each file name keeps runs
// going on at the same time from overwriting each other's input.
std::string BenchFile(const std::string& name)
{
    return "/tmp/orvo_bench_" + std::to_string(getpid()) + "_" + name;
}

std::string WriteArchive(const std::string& name, const std::vector<PakWriterEntry>& entries)
{
    std::vector<uint8_t> bytes;
    BuildPakArchive(entries, bytes);
    std::string path = BenchFile(name);
    Platform::WriteFileAtomically(path, bytes.data(), bytes.size());
    return path;
}

void BM_PakRead(benchmark::State& state)
{
    const size_t chunk = size_t(state.range(0));
    PakWriterEntry entry{"bench\\big.bin", std::vector<uint8_t>(4 << 20), {}};
    for (size_t i = 0; i < entry.data.size(); ++i)
        entry.data[i] = uint8_t(i * 31);
    std::string path = WriteArchive("read.pak", {entry});
    PakInterface pak;
    pak.MountPakFile(path);
    std::vector<uint8_t> buffer(chunk);
    for (auto _ : state) {
        PakFileHandle* h = pak.Open("bench\\big.bin", "rb");
        // A read shorter than the chunk ends the loop. Both registered chunk sizes divide the 4
        // MiB entry exactly, so at 4096 there are 1024 full reads and then one that comes up
        // short; a size that left a remainder would have its tail read but not passed to
        // DoNotOptimize.
        while (pak.Read(buffer.data(), 1, chunk, h) == chunk)
            benchmark::DoNotOptimize(buffer.data());
        pak.Close(h);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(entry.data.size()));
    remove(path.c_str());
}
BENCHMARK(BM_PakRead)->Arg(4096)->Arg(1);

void BM_PakMount10000(benchmark::State& state)
{
    std::vector<PakWriterEntry> entries;
    for (int i = 0; i < 10000; ++i)
        entries.push_back({"data\\objects\\kind" + std::to_string(i) + "\\sprite.png", {uint8_t(i)}, {}});
    std::string path = WriteArchive("mount.pak", entries);
    for (auto _ : state) {
        // A new interface each time, so every mount starts with nothing mounted; its construction
        // and destruction are timed too.
        PakInterface pak;
        benchmark::DoNotOptimize(pak.MountPakFile(path));
    }
    remove(path.c_str());
}
BENCHMARK(BM_PakMount10000)->Unit(benchmark::kMillisecond);

void BM_ManifestParse2000(benchmark::State& state)
{
    std::string xml = "<ResourceManifest>\n<Resources id=\"Game\">\n<SetDefaults path=\"images\" idprefix=\"IMAGE_\"/>\n";
    for (int i = 0; i < 2000; ++i)
        xml += "<Image id=\"I" + std::to_string(i) + "\" path=\"sprite" + std::to_string(i) +
               ".png\" rows=\"4\" anim=\"loop\" framedelay=\"5\" perframedelay=\"1,2,3,4\" />\n";
    xml += "</Resources>\n</ResourceManifest>\n";
    std::string path = WriteArchive("manifest.pak", {{"benchmanifest\\data.xml", {xml.begin(), xml.end()}, {}}});
    // LoadManifest is given only a name, so the archive is mounted on the global interface, once,
    // outside the timed loop.
    gPakInterface->MountPakFile(path);
    for (auto _ : state) {
        // A fresh manager for each pass keeps the 2000 ids of one load from meeting those of the
        // load before.
        Orvo::ResourceManager manager(nullptr);
        benchmark::DoNotOptimize(manager.LoadManifest("benchmanifest/data.xml"));
    }
    remove(path.c_str());
}
BENCHMARK(BM_ManifestParse2000)->Unit(benchmark::kMillisecond);

// 100,000 empty elements inside a nesting of the given depth, read from
// memory: the time per element stays flat up to the deepest nesting allowed.
void BM_XMLElementsAtDepth(benchmark::State& state)
{
    const size_t depth = size_t(state.range(0));
    std::string xml;
    for (size_t i = 0; i < depth; ++i)
        xml += "<e>";
    for (int i = 0; i < 100000; ++i)
        xml += "<c/>";
    for (size_t i = 0; i < depth; ++i)
        xml += "</e>";
    const std::vector<uint8_t> bytes(xml.begin(), xml.end());
    for (auto _ : state) {
        Orvo::XMLParser parser;
        parser.OpenDocumentBytes("bench.xml", bytes);
        Orvo::XMLNode node;
        size_t nodes = 0;
        while (parser.ReadNode(&node))
            ++nodes;
        // ReadNode's loop ends on failure as well as at the end of the document, so without this
        // check a parse cut short would pass for a fast one.
        if (parser.Failed())
            state.SkipWithError(parser.ErrorText().c_str());
        benchmark::DoNotOptimize(nodes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_XMLElementsAtDepth)->Arg(1)->Arg(64)->Arg(255)->Unit(benchmark::kMillisecond);

// A document nested a million deep (7 MB), from the disk: refused at the
// nesting limit.
void BM_XMLMillionDeepRefused(benchmark::State& state)
{
    std::string xml;
    for (int i = 0; i < 1000000; ++i)
        xml += "<e>";
    for (int i = 0; i < 1000000; ++i)
        xml += "</e>";
    const std::string path = BenchFile("deep.xml");
    Platform::WriteFileAtomically(path, xml.data(), xml.size());
    for (auto _ : state) {
        Orvo::XMLParser parser;
        parser.OpenDocument(path);
        Orvo::XMLNode node;
        while (parser.ReadNode(&node)) {
        }
        // The test is the reverse of the depth case: here a parser that reaches the end without
        // failing is the error.
        if (!parser.Failed())
            state.SkipWithError("the document was not refused");
    }
    remove(path.c_str());
}
BENCHMARK(BM_XMLMillionDeepRefused)->Unit(benchmark::kMillisecond);

void BM_IniLookup(benchmark::State& state)
{
    std::string text;
    for (int s = 0; s < 20; ++s) {
        text += "[section" + std::to_string(s) + "]\n";
        // Values are the product of the two indices, so section3 holds key5=15.
        for (int k = 0; k < 20; ++k)
            text += "key" + std::to_string(k) + "=" + std::to_string(s * k) + "\n";
    }
    std::string path = BenchFile("lookup.ini");
    Platform::WriteFileAtomically(path, text.data(), text.size());
    int i = 0;
    for (auto _ : state) {
        // 20 and 17 share no factor, so 340 different pairs are asked for before one repeats: i =
        // 25 asks for key8 of section5, which is 40. Keys 17 to 19 are never asked for. Building
        // the two name strings is part of the time.
        benchmark::DoNotOptimize(IniGetInt(path, "section" + std::to_string(i % 20), "key" + std::to_string(i % 17)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    remove(path.c_str());
}
BENCHMARK(BM_IniLookup);

}  // namespace

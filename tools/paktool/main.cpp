// paktool: writes a pak archive from a folder, lists one, or extracts one.
//   paktool create <archive> <folder>
//   paktool list <archive>
//   paktool extract <archive> <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/app/command_line.hpp"
#include "framework/resources/pak_writer.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/files.hpp"

namespace {

const char kUsage[] =
    "usage: paktool create <archive> <folder>\n"
    "       paktool list <archive>\n"
    "       paktool extract <archive> <folder>\n"
    "Writes a pak archive of a folder's files, lists an archive's entries with their sizes,\n"
    "or extracts them into a folder. --help, -h: show this text.\n";

// Exit status 2 marks a wrong command line, while the commands return 1 when their work fails. The
// text goes to stderr here, but to stdout when help was asked for.
int Usage()
{
    fputs(kUsage, stderr);
    return 2;
}

// Reads the whole archive into memory and parses it into entries. It prints its own error, so List
// and Extract only turn false into exit status 1.
bool LoadArchive(const std::string& path, std::vector<PakWriterEntry>& entries)
{
    std::vector<uint8_t> bytes;
    if (!Platform::ReadWholeFile(path, bytes)) {
        fprintf(stderr, "paktool: cannot read %s\n", path.c_str());
        return false;
    }
    if (!ReadPakArchive(bytes, entries)) {
        fprintf(stderr, "paktool: %s is not a valid pak archive\n", path.c_str());
        return false;
    }
    return true;
}

// Collects the folder's files, builds the archive in memory and only then writes it, so a failure
// in the first two steps leaves an existing archive untouched.
int Create(const std::string& archive, const std::string& folder)
{
    std::vector<PakWriterEntry> entries;
    std::vector<std::string> skipped;
    if (!CollectPakFolder(folder, entries, &skipped)) {
        fprintf(stderr, "paktool: cannot read folder %s\n", folder.c_str());
        return 1;
    }
    for (const std::string& name : skipped)
        fprintf(stderr, "paktool: skipping '%s': a backslash in a name would read as a folder separator\n",
                name.c_str());
    std::vector<uint8_t> bytes;
    if (!BuildPakArchive(entries, bytes)) {
        fprintf(stderr, "paktool: a name or a file is too long for the archive format\n");
        return 1;
    }
    if (!Platform::WriteFileAtomically(archive, bytes.data(), bytes.size())) {
        fprintf(stderr, "paktool: cannot write %s\n", archive.c_str());
        return 1;
    }
    printf("%zu entries written to %s\n", entries.size(), archive.c_str());
    // Skipped names don't stop the archive from being written, but the status is still 1, so a
    // script can tell that it is incomplete.
    return skipped.empty() ? 0 : 1;
}

int List(const std::string& archive)
{
    std::vector<PakWriterEntry> entries;
    if (!LoadArchive(archive, entries))
        return 1;
    for (const PakWriterEntry& entry : entries)
        printf("%10zu  %s\n", entry.data.size(), entry.name.c_str());
    return 0;
}

int Extract(const std::string& archive, const std::string& folder)
{
    std::vector<PakWriterEntry> entries;
    if (!LoadArchive(archive, entries))
        return 1;
    std::vector<std::string> problems;
    // Problems are printed whatever the result; only the returned flag decides the exit status.
    bool ok = ExtractPakEntries(entries, folder, problems);
    for (const std::string& problem : problems)
        fprintf(stderr, "paktool: %s\n", problem.c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the count check: "paktool --help" has an argc of 2, which that check would
    // refuse with status 2.
    if (Orvo::AsksForHelp(argc, argv)) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3)
        return Usage();
    std::string command = argv[1];
    // argc includes the program's name, so "create a.pak dir" makes 4. A known command with too
    // few or too many arguments falls through to the usage text.
    if (command == "create" && argc == 4)
        return Create(argv[2], argv[3]);
    if (command == "list" && argc == 3)
        return List(argv[2]);
    if (command == "extract" && argc == 4)
        return Extract(argv[2], argv[3]);
    return Usage();
}

// File-system services of the platform layer: the one path resolver every
// file open goes through, directory listing and creation, tree removal,
// modification times and whole-file reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Turns every '\' into '/' and collapses runs of separators into one. A
// leading '/' (absolute path) and a trailing one are kept.
std::string NormalisePath(std::string_view path);

// Normalises the path and, when it does not exist exactly, resolves each
// component case-insensitively against the folder it lies in: an exact match
// wins; among names that differ only in case the smallest in byte order is
// taken, so the choice is the same on every run. From the first component
// that matches nothing on, the path is kept as given (a file about to be
// created keeps its name, under its resolved folder).
std::string ResolvePath(std::string_view path);

// fopen through the resolver.
FILE* OpenFile(std::string_view path, const char* mode);

// Called with the path (as asked for) of every open for reading that finds
// no file, so that a check of a data set can list what a program asked for
// and did not get. Null (the default) reports nothing. Set it while no other
// thread opens files.
using MissingFileObserver = void (*)(std::string_view path);
void SetMissingFileObserver(MissingFileObserver observer);

bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);

// Reads a whole file through the resolver; false when it cannot be opened or
// read.
bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out);

// What a read of a file the program keeps found: the file was read whole,
// there is no such file, or it exists and could not be read (no permission,
// a folder in its place, a read error). Only a missing file may be written
// afresh without losing anything.
enum class FileRead { Read, Missing, Unreadable };
// ReadWholeFile that tells a missing file from an unreadable one; for an
// unreadable one, error holds the system's description of why.
FileRead ReadKeptFile(std::string_view path, std::vector<uint8_t>& out, std::string& error);

// Test hook: called with the resolved path of every ReadKeptFile; a non-zero
// answer is taken as the error number of a failed read (as a disk that
// cannot deliver the file's bytes gives). Null (the default) injects
// nothing. Set it while no other thread reads files.
using ReadFaultInjector = int (*)(std::string_view resolvedPath);
void SetReadFaultInjector(ReadFaultInjector injector);

struct DirEntry {
    std::string name;
    bool isDirectory = false;
};

// True when the name matches the pattern, '*' standing for any run of
// characters and '?' for one, compared without regard to ASCII case. "*.*"
// matches every name, dotted or not, as the original file search did.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Entries of a folder whose names match the pattern, "." and ".." excluded,
// sorted by name. False when the folder cannot be read.
bool ListDirectory(std::string_view dir, std::string_view pattern, std::vector<DirEntry>& out);

// Creates the folder and every missing folder above it. True when the folder
// exists afterwards.
bool CreateDirectories(std::string_view path);

bool CreateDirectory(std::string_view path);
bool RemoveFile(std::string_view path);
bool RemoveDirectory(std::string_view path);
bool RenameFile(std::string_view from, std::string_view to);

// Removes a folder and everything in it. Symbolic links are removed as links
// and never followed. Refuses (false, nothing touched) an empty path and the
// root folder. True when everything was removed.
bool RemoveTree(std::string_view path);

// Last modification time of a file, in seconds and in 100 ns ticks since
// 1601-01-01 (the FILETIME value some file formats store). False when the
// file does not exist.
bool GetModifiedTime(std::string_view path, int64_t& unixSeconds, uint64_t& fileTime);

// Seconds since 1970 plus nanoseconds, as a FILETIME tick count.
uint64_t UnixToFileTime(int64_t seconds, uint32_t nanoseconds);

// The working folder as a normalised path, and changing it (through the
// resolver).
std::string GetWorkingDirectory();
bool SetWorkingDirectory(std::string_view path);

}  // namespace Platform

#ifndef DOVETEL_FUZZ_TARGETS_H
#define DOVETEL_FUZZ_TARGETS_H

// The fuzz targets: each takes one input and runs it through a reader the
// way the program does. A target returns 0; a broken invariant aborts.
// The same functions back the libFuzzer programs and the replay program.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The program's start-up, once per process, with a scratch folder for the
// files the targets write (inputs are read from disk like the program's).
void startUp();
// The program's shut-down, for a caller that returns from main.
void shutDown();
// A file of the scratch folder holding the bytes; its path.
std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string writeScratch(const std::string& name, const std::string& bytes);
// The bytes of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Aborts with the message when the condition fails.
void check(bool condition, const char* message);
// Splits an input into base, leg 1 and leg 2 at the bytes 0x1e; a missing
// part is empty.
void splitThree(const std::uint8_t* data, std::size_t size, std::string (&parts)[3]);

// Lists the archive and inflates every entry, whole and streamed.
int runArchive(const std::uint8_t* data, std::size_t size);
// Parses an XML part as a package part is parsed, then writes it and parses
// the result again.
int runXmlPart(const std::uint8_t* data, std::size_t size);
// Merges three texts split from the input three ways.
int runTextMerge(const std::uint8_t* data, std::size_t size);
// Renders a word-processing package as the comparison's plain text.
int runDocxPlain(const std::uint8_t* data, std::size_t size);
// Reads a word-processing package and each of its parts.
int runDocxPackage(const std::uint8_t* data, std::size_t size);
// Merges three word-processing packages whose main documents are split
// from the input three ways.
int runDocxMerge(const std::uint8_t* data, std::size_t size);
// Reads a presentation package and each of its parts.
int runPptxPackage(const std::uint8_t* data, std::size_t size);
// Merges three presentation packages whose first slides are split from the
// input three ways.
int runPptxMerge(const std::uint8_t* data, std::size_t size);

} // namespace fuzz

#endif

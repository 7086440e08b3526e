#ifndef DOVETEL_CORE_PRIMITIVE_SYSTEM_SIGNAL_REMOVAL_H
#define DOVETEL_CORE_PRIMITIVE_SYSTEM_SIGNAL_REMOVAL_H

// Files that must not outlive a process ended by SIGTERM, SIGINT or SIGHUP.
// A file is entered before it is written and dropped once it is gone or
// kept; the handler unlinks what is entered, removes the process's
// temporary folder when empty and ends the process with the same signal.
// The table has a fixed size, so the handler needs no allocation or lock.
//
//   primitive::removeOnSignals();
//   const int slot = primitive::enterForRemoval(path);
//   ... write path ...
//   primitive::dropFromRemoval(slot);

#include <string>

namespace primitive {

// Installs the handlers, once; a signal the process ignores stays ignored.
void removeOnSignals();

// Enters a file; the slot to drop it with, or -1 when the table is full or
// the path too long (the file is then only removed the normal way).
int enterForRemoval(const std::string& path);
// Drops the entry of a slot; -1 is ignored.
void dropFromRemoval(int slot);

// The folder removed (when empty) after the files; replaces an earlier one.
void setFolderForRemoval(const std::string& path);

} // namespace primitive

#endif

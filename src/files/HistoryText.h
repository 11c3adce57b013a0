#pragma once

#include "files/HistoryEntry.h"

#include <string>

namespace files {

// How both programs show an entry: the window's History dialog and
// torvenctl history / show say the same things in the same words.

// "COM1 (/dev/ttyS0)", "/dev/ttyUSB0", or the adapter's by-id name or
// serial when nothing else is known.
std::string PortLabel(const HistoryPort& port);
// "write", "read (verify)": the reason in brackets when it is not the
// command's own name.
std::string CommandLabel(const HistoryEntry& entry);
// "3 written, 1 failed" for a write; "-" for what wrote nothing.
std::string CellsLabel(const HistoryEntry& entry);
// "kept", "removed", "missing", or "-" without a backup.
std::string BackupLabel(const HistoryEntry& entry);
// "window", "torvenctl"; "-" for a read from the older index.
std::string ProgramLabel(const HistoryEntry& entry);

// Every field the entry holds, one "Label: value" a line.
std::string EntryDetails(const HistoryEntry& entry);

// The port matches the entry's name, device, by-id name or serial, or is
// another name of the same device file.
bool EntryOnPort(const HistoryEntry& entry, const std::string& port);

} // namespace files

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plain calls on files: whether one is there, deleting one, creating a log,
// reading and writing through a descriptor.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kiln {

bool FileExists(const std::string& path);
// A regular file, or a link to one.
bool IsRegularFile(const std::string& path);
bool DeleteFile(const std::string& path);

// Creates (or truncates) a file for reading and writing, close-on-exec; a
// symbolic link in its place is not followed (the open fails with ELOOP).
// Returns the descriptor, or -1 with the system's error number in *error.
int CreateNewFile(const std::string& path, int* error);

// One read into the buffer, tried again when a signal interrupts it: what
// read() returns otherwise (bytes read, 0 at the end, -1 with errno).
ssize_t ReadSome(int fd, char* buffer, std::size_t size);
// Writes all the bytes, going on after a short or interrupted write. False
// when the file takes no more; errno then tells why (0 for a write of none).
bool WriteFully(int fd, const char* bytes, std::size_t size);

}  // namespace kiln

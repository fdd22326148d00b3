// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests read from /proc: the processes on the system, the program a
// process runs, the signals it catches, and the descriptors open in this one. Plain C++ and POSIX
// in one header, so the stand-in tool reads its own the same way.
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kiln::test {

// A process's line in /proc/<pid>/stat, as far as tests look at it.
struct ProcessStat {
  pid_t pid = 0;
  char state = '?';  // 'Z' an ended process not yet reaped
  pid_t ppid = 0;
  pid_t pgrp = 0;
  pid_t session = 0;
};

namespace procfs {

// The names in a /proc folder that are numbers: process ids or descriptors.
inline std::vector<int> Numbers(const std::string& folder, bool skipOwnStream) {
  std::vector<int> numbers;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return numbers;
  const int own = skipOwnStream ? dirfd(dir) : -1;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int number = std::stoi(name);
    if (number != own) numbers.push_back(number);
  }
  closedir(dir);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace procfs

// The process's state and relations; none once it is gone.
inline std::optional<ProcessStat> ReadProcessStat(pid_t pid) {
  // Only the head of the line is needed: the id, the name (15 bytes at most), four fields.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  char head[256];
  in.read(head, sizeof head);
  const std::string stat(head, static_cast<std::size_t>(in.gcount()));
  // The command name may hold blanks and parentheses; the fields follow its last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  ProcessStat info;
  info.pid = pid;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &info.state, &info.ppid, &info.pgrp,
                  &info.session) != 4) {
    return std::nullopt;
  }
  return info;
}

// Whether the process is there and has not ended: an ended one not yet
// reaped ('Z') or on its way out ('X') counts as gone.
inline bool IsRunning(pid_t pid) {
  const auto info = ReadProcessStat(pid);
  return info && info->state != 'Z' && info->state != 'X';
}

// What a process has used so far, every thread counted: processor time in
// clock ticks and the times its threads gave up the processor to wait.
struct ProcessUse {
  long long cpuTicks = 0;
  long long waits = 0;
};

inline std::optional<ProcessUse> ReadProcessUse(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream in(base + "/stat");
  // One line; read by getline, which GCC's null-pointer analysis follows
  // better than a stream-buffer iterator.
  std::string stat;
  std::getline(in, stat);
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // After the name: state, then fields 4 to 13; utime and stime are 14 and 15.
  unsigned long long user = 0;
  unsigned long long system = 0;
  if (std::sscanf(stat.c_str() + close + 1,
                  " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) {
    return std::nullopt;
  }
  ProcessUse use;
  use.cpuTicks = static_cast<long long>(user + system);
  for (const int task : procfs::Numbers(base + "/task", false)) {
    std::ifstream status(base + "/task/" + std::to_string(task) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) use.waits += std::stoll(line.substr(24));
    }
  }
  return use;
}

// Every process on the system now.
inline std::vector<ProcessStat> AllProcesses() {
  std::vector<ProcessStat> all;
  for (const int pid : procfs::Numbers("/proc", false)) {
    if (const auto info = ReadProcessStat(pid)) all.push_back(*info);
  }
  return all;
}

// The processes whose parent is the given one, unreaped ones included.
inline std::vector<ProcessStat> ChildrenOf(pid_t parent) {
  std::vector<ProcessStat> children;
  for (const ProcessStat& info : AllProcesses()) {
    if (info.ppid == parent) children.push_back(info);
  }
  return children;
}

// The program file a process runs ("self": this one); empty when it cannot be read.
inline std::string ExecutableOf(const std::string& pid) {
  char buffer[4096];
  const ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Whether the process has a handler of its own for the signal (its "SigCgt" mask).
inline bool CatchesSignal(pid_t pid, int signo) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SigCgt:\t", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(8), nullptr, 16);
    return (mask >> (signo - 1)) & 1u;
  }
  return false;
}

// The descriptors open in this process, in order; the one used to read them left out.
inline std::vector<int> OpenDescriptors() {
  return procfs::Numbers("/proc/self/fd", true);
}

}  // namespace kiln::test

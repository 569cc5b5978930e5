// Shared by the benchmarks that time a back-end in a child process of their own (the same
// program started again with an argument): the child reads one request a line on its standard
// input and answers one line, the seconds it took or "error ..."; medians of the rounds.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace benchchild {

struct Child {
  pid_t pid = -1;
  FILE* to = nullptr;
  FILE* from = nullptr;
  bool ok = false;
};

// Starts `self` with the one argument. With `envName`, the child's environment drops that
// variable and, when `envValue` is not null, sets it to that value.
inline Child Start(const char* self, const char* name, const char* argument, const char* envName = nullptr,
                   const char* envValue = nullptr) {
  Child c;
  int down[2], up[2];
  if (pipe(down) != 0) return c;
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    return c;
  }
  std::vector<std::string> env;
  size_t nameLength = envName ? std::strlen(envName) : 0;
  for (char** e = environ; *e; ++e)
    if (!envName || std::strncmp(*e, envName, nameLength) != 0 || (*e)[nameLength] != '=') env.emplace_back(*e);
  if (envName && envValue) env.push_back(std::string(envName) + "=" + envValue);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, down[0], 0);
  posix_spawn_file_actions_adddup2(&actions, up[1], 1);
  posix_spawn_file_actions_addclose(&actions, down[1]);
  posix_spawn_file_actions_addclose(&actions, up[0]);
  std::string arg0 = name, arg1 = argument;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  int r = posix_spawn(&c.pid, self, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(down[0]);
  close(up[1]);
  if (r != 0) {
    close(down[1]);
    close(up[0]);
    c.pid = -1;
    return c;
  }
  c.to = fdopen(down[1], "w");
  c.from = fdopen(up[0], "r");
  c.ok = c.to && c.from;
  return c;
}

// Sends one request line; the seconds the child answered, or a negative value when it cannot
// (it answered "error ..." or ended), after which the child is not asked again.
inline double Ask(Child& c, const std::string& request) {
  if (!c.ok) return -1;
  std::fprintf(c.to, "%s\n", request.c_str());
  std::fflush(c.to);
  char line[256] = "";
  if (!std::fgets(line, sizeof line, c.from) || std::strncmp(line, "error", 5) == 0) {
    if (line[0]) std::fprintf(stderr, "child: %s", line);
    c.ok = false;
    return -1;
  }
  return std::atof(line);
}

// Sends the closing request and waits for the child.
inline void Stop(Child& c, const char* closing) {
  if (c.to) {
    std::fprintf(c.to, "%s\n", closing);
    std::fclose(c.to);
  }
  if (c.from) std::fclose(c.from);
  if (c.pid > 0) waitpid(c.pid, nullptr, 0);
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace benchchild

#pragma once
// Running vestra-report as a user does: its standard output, its standard
// error and its exit status; and its JSON Lines read back.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace vestra::testing::cli {

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs program in dir with the arguments, stdin closed.
inline ProgramRun run_in(const std::string& program, const std::filesystem::path& dir, const std::vector<std::string>& args) {
  TempDir scratch;
  const std::string err_file = (scratch / "stderr").string();
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  ProgramRun r;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = read_file(err_file);
  return r;
}

inline ProgramRun report_in(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  return run_in(VESTRA_REPORT_EXE, dir, args);
}

// One JSON document per line.
inline std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::vector<nlohmann::json> docs;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) throw std::runtime_error("a JSON line without its line break");
    docs.push_back(nlohmann::json::parse(text.substr(start, end - start)));
    start = end + 1;
  }
  return docs;
}

}  // namespace vestra::testing::cli

// Command lines as every tool reads them: CLI11 with the tools' shared exit codes and usage
// label, and the tools' shared handling of rejected input.
#pragma once
#include <cstdio>
#include <exception>
#include <string>

#include "CLI.hpp"
#include "files.h"

namespace torvacli {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;        // a file that is missing, unreadable or rejected
constexpr int kExitBadCommandLine = 2;

// An app whose help begins "usage: TOOL ..." and whose --version prints "TOOL VERSION".
inline void setUp(CLI::App& app, const std::string& tool, const std::string& version) {
  app.name(tool);
  app.get_formatter()->label("Usage", "usage");
  app.set_version_flag("--version", tool + " " + version);
}

// -1 when the command line is good; otherwise the exit code once --help or --version has been
// answered (0) or the wrong command line named on standard error (2).
inline int parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kExitOk : kExitBadCommandLine;
  }
  return -1;
}

// Runs the tool's work: rejected input is printed as its message (it names the file) and any
// other failure with the tool's name, both exit 1.
template <class Work>
int run(const std::string& tool, Work&& work) {
  try {
    return work();
  } catch (const torvaio::InputError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool.c_str(), e.what());
  }
  return kExitBadInput;
}

}  // namespace torvacli

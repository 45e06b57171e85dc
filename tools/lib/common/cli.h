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

// The command line's definitions for the manual pages and the shell completion (scripts/make-man,
// scripts/make-completion), one tab-separated record a line, subcommands depth first:
//   command PATH DESCRIPTION                       PATH: "" for the tool, else "sub" or "sub sub"
//   option PATH NAMES VALUE DESCRIPTION            NAMES "-o,--output"; VALUE "" for a flag
//   positional PATH NAME REQUIRED MANY DESCRIPTION REQUIRED, MANY (takes several) "1" or "0"
// Asked with --describe-options as the only argument (not listed by --help).
constexpr const char* kDescribeOption = "--describe-options";

inline std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n') c = ' ';
  }
  return text;
}

inline void describe(const CLI::App& app, const std::string& path, std::FILE* out) {
  std::fprintf(out, "command\t%s\t%s\n", path.c_str(), oneLine(app.get_description()).c_str());
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_group().empty()) continue;   // hidden
    if (o->get_positional()) {
      std::fprintf(out, "positional\t%s\t%s\t%d\t%d\t%s\n", path.c_str(), o->get_name().c_str(),
                   o->get_required() ? 1 : 0, o->get_items_expected_max() > 1 ? 1 : 0,
                   oneLine(o->get_description()).c_str());
      continue;
    }
    std::string names;
    for (const std::string& n : o->get_snames()) names += (names.empty() ? "-" : ",-") + n;
    for (const std::string& n : o->get_lnames()) names += (names.empty() ? "--" : ",--") + n;
    const bool takesValue = o->get_items_expected_max() > 0;
    std::string value = takesValue ? o->get_type_name() : "";
    value = value.substr(0, value.find(':'));   // "INT:INT in [0 - 2047]" is an INT
    if (takesValue && value.empty()) value = "VALUE";
    std::fprintf(out, "option\t%s\t%s\t%s\t%s\n", path.c_str(), names.c_str(), oneLine(value).c_str(),
                 oneLine(o->get_description()).c_str());
  }
  for (const CLI::App* sub : app.get_subcommands({})) {
    describe(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), out);
  }
}

// True (after printing the definitions) when the arguments ask for them.
inline bool describeIfAsked(const CLI::App& app, int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) != kDescribeOption) return false;
  describe(app, "", stdout);
  return true;
}

// -1 when the command line is good; otherwise the exit code once --help or --version has been
// answered (0) or the wrong command line named on standard error (2). The arguments are read in
// UTF-8 (on Windows from the wide command line), as every path a tool holds.
inline int parse(CLI::App& app, int argc, char** argv) {
  if (describeIfAsked(app, argc, argv)) return kExitOk;
  try {
    torvaio::Utf8Arguments args(argc, argv);
    app.parse(args.argc(), args.argv());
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

// The vosktool command table: each subcommand file registers one entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vosktool {

// Runs a subcommand with the arguments after its name; returns the exit code.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
  const char* name;
  const char* summary;  // one line for `vosktool --help`
  CommandFn run;
};

std::vector<Command>& Commands();

struct Registrar {
  Registrar(const char* name, const char* summary, CommandFn fn) { Commands().push_back({name, summary, std::move(fn)}); }
};

// True when args hold --help or -h.
bool WantsHelp(const std::vector<std::string>& args);

}  // namespace vosktool

#define VOSKTOOL_CONCAT2(a, b) a##b
#define VOSKTOOL_CONCAT(a, b) VOSKTOOL_CONCAT2(a, b)
#define VOSKTOOL_COMMAND(name, summary, fn) \
  static ::vosktool::Registrar VOSKTOOL_CONCAT(vosktool_registrar_, __LINE__)(name, summary, fn)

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
// The usage on standard output when args ask for it; the command then exits 0.
bool PrintedHelp(const std::vector<std::string>& args, const char* usage);
// The usage on standard error, for a call the command cannot take: exit 2.
int UsageError(const char* usage);
// "vosktool COMMAND: MESSAGE" on standard error, then the usage: exit 2.
int UsageError(const char* command, const std::string& message, const char* usage);
// "vosktool COMMAND: MESSAGE" on standard error, for a call that failed: exit 1.
int Fail(const char* command, const std::string& message);

// One subcommand of a command: its name and what runs it.
struct Subcommand {
  const char* name;
  CommandFn run;
};
// The usage on standard output for --help; else the subcommand args[0]
// names, given all of args; usageError's answer when none is named or the
// name is unknown.
int RunSubcommand(const std::vector<std::string>& args, const char* usage,
                  const std::function<int(const std::string&)>& usageError, const std::vector<Subcommand>& table);
// The same with the usage alone on standard error (exit 2) for no or an
// unknown subcommand.
int RunSubcommand(const std::vector<std::string>& args, const char* usage, const std::vector<Subcommand>& table);

}  // namespace vosktool

#define VOSKTOOL_CONCAT2(a, b) a##b
#define VOSKTOOL_CONCAT(a, b) VOSKTOOL_CONCAT2(a, b)
#define VOSKTOOL_COMMAND(name, summary, fn) \
  static ::vosktool::Registrar VOSKTOOL_CONCAT(vosktool_registrar_, __LINE__)(name, summary, fn)

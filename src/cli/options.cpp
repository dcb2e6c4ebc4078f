/*
 * Turns the arguments into a Command: CLI11 writes the values straight into its Options, then
 * further checks cover what the option declarations do not, such as one format for standard output
 * and a single solution for some outputs. The first check to fail returns kUsageError with its
 * message in text; a command line that passes them all keeps the default kind, kRun. No path is
 * tested for existence here, and printing and exit statuses are left to the caller.
 */
#include "cli/options.hpp"

#include <CLI/CLI.hpp>

#include "emit/emitter.hpp"
#include "report/document.hpp"
#include "vestra/version.hpp"

namespace vestra::cli {

namespace {

// Printed as it stands for --help. CLI11 generates none of it, so an option added, renamed or
// given another range below has to be edited here by hand as well.
constexpr const char* kUsage =
    "Usage: vestra-report [OPTIONS] [SOLUTION...]\n"
    "\n"
    "Verifies solution files as vestra-verify does and reports on them: the verifier's verdict, every\n"
    "violation with what it measured and its limit, hints on the common traps, the passing checks\n"
    "closest to their limits, and the score in detail.\n"
    "\n"
    "A SOLUTION is a solution file, or a folder that holds a Result.txt; with none, Result.txt of the\n"
    "working folder. Several solutions are verified against the one catalogue, N at a time, and are\n"
    "reported in the order given: one line each in text, one JSON document each (JSON Lines).\n"
    "Only regular files are read, each once; a folder's Result.txt only if it lies inside the folder.\n"
    "An output that is an input or another output is refused; outputs are renamed in once whole.\n"
    "\n"
    "Options (--opt VALUE or --opt=VALUE):\n"
    "  --catalogue FILE  the asteroid catalogue (default: VESTRA_Asteroids_Data.txt of the working folder)\n"
    "  --json[=FILE]     the JSON document of each solution, one per line: to standard output instead of\n"
    "                    the text report, or to FILE besides it\n"
    "  --format NAME     what standard output gets instead of the text report (one format a run; the\n"
    "                    option may be repeated with the same name): text, json (as --json), jsonl,\n"
    "                    summary, gcc, github, sarif, junit (see docs/scripting.md)\n"
    "  --html FILE       a page to look at, one self-contained HTML file: the verdict, the findings, the\n"
    "                    trajectory plot, a timeline of the ships, every margin and the mining\n"
    "  --plot FILE       the trajectory plot alone, as an SVG file\n"
    "  --dump DIR        the re-integrated states of every ship as CSV, DIR/ship-<ID>.csv (DIR is made\n"
    "                    when missing)\n"
    "  --oem DIR         the same states as Orbit Ephemeris Messages, DIR/ship-<ID>.oem\n"
    "                    --html, --plot, --dump and --oem take one solution\n"
    "  --publish         the page and the plot name every file by its name alone (else relative to the\n"
    "                    working folder); either way the working folder is taken out of every text\n"
    "  --ship N          verify ship N alone, as the file of its lines with the ship renumbered 1\n"
    "                    would be, and report it in the whole file's lines and IDs (repeatable: one\n"
    "                    document per ship asked for, in the order given)\n"
    "  --all             look for every violation (the default)\n"
    "  --first           stop at the first failure, as vestra-verify does\n"
    "  -q, --quiet       no text report: the exit status tells\n"
    "  -v, --verbose     a line for every finding in the text and gcc reports (identical findings on\n"
    "                    consecutive lines of a ship are one line by default)\n"
    "  -j, --jobs N      verify N solutions at a time (default: one per processor); a single\n"
    "                    solution is read and re-integrated on up to N threads\n"
    "  --watch           verify again whenever a solution or the catalogue changes (a file saved in place\n"
    "                    or replaced by another), clearing the screen and printing the report anew; Ctrl-C\n"
    "                    ends it (status 0)\n"
    "  --list-codes      print the reference of every message (Markdown) and exit\n"
    "  --explain CODE    print the reference of one message code (Error704) and exit\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status:\n"
    "  0  every solution is valid\n"
    "  1  a solution breaks a rule of the problem (whatever vestra-verify's own status)\n"
    "  2  the command line is wrong (also: an output onto an input or onto another output)\n"
    "  3  the catalogue or a solution file cannot be read, or an output file cannot be written\n"
    "\n"
    "The JSON document is described by docs/report.schema.json, the page, the plot and the CSV files by\n"
    "docs/html-report.md, the OEM files by docs/scripting.md; docs/ has the file format, every message,\n"
    "troubleshooting and scripting.\n";

}  // namespace

// The order of the checks decides which answer wins: a parse error comes before --help, --help
// before --version, and both before the checks on formats and outputs. So --help with an unknown
// option is a usage error, while --help with two clashing formats still prints the help.
Command parse_command_line(int argc, const char* const* argv) {
  Command cmd;
  Options& o = cmd.options;
  // Set before the parse, so that --catalogue replaces it only when given.
  o.catalogue = report::kDefaultCatalogue;

  // The help is written here; CLI11 reads the options.
  CLI::App app{"", "vestra-report"};
  // Removes CLI11's built-in help flag, which would clash with the -h,--help registered next and
  // would end the parse with an exception of its own.
  app.set_help_flag();
  bool help = false;
  bool version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_option("--catalogue", o.catalogue);
  // --json alone, or --json=FILE: a value only after '=', as GNU optional arguments.
  std::string json_target;
  // The braces give the value a bare --json stores, "-", meaning standard output. As a flag it
  // never takes the following word: in "--json a.txt", a.txt is a solution, while "--json=a.txt"
  // names the output file.
  CLI::Option* json = app.add_flag("--json{-}", json_target);
  bool first = false;
  bool all = false;
  CLI::Option* first_flag = app.add_flag("--first", first);
  CLI::Option* all_flag = app.add_flag("--all", all);
  // Giving both is a parse error. That check is the only use of all, since without --first the
  // mode is kAll anyway.
  first_flag->excludes(all_flag);
  app.add_flag("-q,--quiet", o.quiet);
  app.add_flag("-v,--verbose", o.verbose);
  // The range keeps 0 out of reach of the command line, so a 0 in jobs can only be the default,
  // one per processor.
  app.add_option("-j,--jobs", o.jobs)->check(CLI::Range(1, 1024));
  app.add_flag("--list-codes", o.list_codes);
  CLI::Option* explain = app.add_option("--explain", o.explain);
  // One value for each --ship; otherwise the vector option would go on taking the words after it,
  // and in "--ship 2 a.txt" the solution would be read as a ship number.
  app.add_option("--ship", o.ships)->allow_extra_args(false)->check(CLI::Range(1, 1 << 30));
  std::vector<std::string> formats;
  app.add_option("--format", formats)->allow_extra_args(false);  // one name each time
  // The options are kept so that the loop further down can tell one given with an empty name from
  // one not given at all.
  const CLI::Option* outputs[] = {app.add_option("--html", o.html_file), app.add_option("--plot", o.plot_file),
                                   app.add_option("--dump", o.dump_dir), app.add_option("--oem", o.oem_dir)};
  app.add_flag("--publish", o.publish);
  app.add_flag("--watch", o.watch);
  app.add_option("SOLUTION", o.solutions);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11's own exit handling is not used: its message travels in text, and the caller prints it
    // and picks the status.
    cmd.kind = Command::Kind::kUsageError;
    cmd.text = e.what();
    return cmd;
  }
  if (help) {
    cmd.kind = Command::Kind::kHelp;
    cmd.text = kUsage;
    return cmd;
  }
  if (version) {
    cmd.kind = Command::Kind::kVersion;
    cmd.text = std::string("vestra-report ") + kVersion + "\n";
    return cmd;
  }
  // Only the count shows whether --json was given; without it json_file stays empty.
  o.json = json->count() > 0;
  o.json_file = o.json ? json_target : "";
  if (o.json && o.json_file.empty()) {
    cmd.kind = Command::Kind::kUsageError;
    cmd.text = "--json=FILE needs a file name";
    return cmd;
  }
  // An empty code must be refused here, because an empty explain means the option was not given,
  // and the command would go on to verify solutions instead.
  if (explain->count() > 0 && o.explain.empty()) {
    cmd.kind = Command::Kind::kUsageError;
    cmd.text = "--explain needs a message code";
    return cmd;
  }
  // --json to standard output competes for the same stream as --format, so it joins the list and
  // meets the same checks: "--json --format gcc" is refused. With --json=FILE nothing is added,
  // and the document can accompany any format on standard output.
  if (o.json && o.json_file == "-") formats.push_back("json");
  for (const std::string& name : formats) {
    const emit::Format* f = emit::find_format(name);
    if (f == nullptr) {
      cmd.kind = Command::Kind::kUsageError;
      cmd.text = "--format: no format called " + name;
      return cmd;
    }
    // A known format that makes a file or a folder cannot go to standard output; the message
    // points to the option that writes it, so html gives "use --html FILE".
    if (f->target != emit::Target::kStdout) {
      cmd.kind = Command::Kind::kUsageError;
      cmd.text = "--format " + name + " writes a " + (f->target == emit::Target::kFolder ? "folder" : "file") +
                 ": use " + (name == "html" ? "--html FILE" : name == "svg" ? "--plot FILE" : "--dump DIR");
      return cmd;
    }
    // Repeating a name is fine, and json and jsonl count as the same choice. The first name given
    // is the one kept: "--format jsonl --json" leaves jsonl.
    if (!o.format.empty() && o.format != name && !(o.format == "json" && name == "jsonl") &&
        !(o.format == "jsonl" && name == "json")) {
      cmd.kind = Command::Kind::kUsageError;
      cmd.text = "--format " + o.format + " and --format " + name + ": standard output takes one format";
      return cmd;
    }
    if (o.format.empty()) o.format = name;
  }
  o.mode = first ? Mode::kFirst : Mode::kAll;
  // An empty string in these options means no such output, so an empty name given explicitly would
  // otherwise be dropped without a word.
  for (const CLI::Option* opt : outputs) {
    if (opt->count() > 0 && opt->as<std::string>().empty()) {
      cmd.kind = Command::Kind::kUsageError;
      cmd.text = opt->get_name() + " needs a " + (opt->get_name() == "--dump" || opt->get_name() == "--oem" ? "folder" : "file") + " name";
      return cmd;
    }
  }
  // The OEM folder is left out of this group: it has its own check on the number of solutions
  // below, and may go with several --ship options.
  const bool pictures = !o.html_file.empty() || !o.plot_file.empty() || !o.dump_dir.empty();
  if (pictures && o.ships.size() > 1) {
    cmd.kind = Command::Kind::kUsageError;
    cmd.text = "--html, --plot and --dump take one ship, not " + std::to_string(o.ships.size());
    return cmd;
  }
  if (pictures && o.solutions.size() > 1) {
    cmd.kind = Command::Kind::kUsageError;
    cmd.text = "--html, --plot and --dump take one solution, not " + std::to_string(o.solutions.size());
    return cmd;
  }
  if (!o.oem_dir.empty() && o.solutions.size() > 1) {
    cmd.kind = Command::Kind::kUsageError;
    cmd.text = "--oem takes one solution, not " + std::to_string(o.solutions.size());
    return cmd;
  }
  return cmd;
}

}  // namespace vestra::cli

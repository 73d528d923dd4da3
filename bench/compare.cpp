// bench_compare: runs thicket and its floor programs side by side, several
// times in alternation, and prints the medians and their ratios.
//
//   bench_compare THICKET DATA_DIR RUNS REPLY_LENGTH [--before BUILD] [--script-only]
//
// bare_parse, minimal_io and line_timer are taken from the folder of this
// program; DATA_DIR holds the files that bench/run.sh generates. Wall time and peak resident memory of
// each process come from wait4, so no outside timing tool is needed.
//
// --before BUILD measures a second build the same way in the same runs (its
// thicket and bench/line_timer, against the same floors), the two builds
// taking turns at going first: the table then has a "before" column of
// ratios measured side by side with the others. --script-only measures the
// piped script alone.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Result {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the process
  double maxRssMiB = 0;
  int status = 0;
};

// Copies the file at path to fd, then exits: the writing end of a pipe.
[[noreturn]] void feed(const std::string& path, int fd) {
  const int in = open(path.c_str(), O_RDONLY);
  char buffer[1 << 16];
  ssize_t got;
  while (in >= 0 && (got = read(in, buffer, sizeof buffer)) > 0) {
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(fd, buffer + done, static_cast<std::size_t>(got - done));
      if (put <= 0) _exit(1);
      done += put;
    }
  }
  _exit(0);
}

// Runs argv with stdin from input (through a pipe when piped) and stdout to
// output (files; "/dev/null" for neither), stderr discarded.
Result run(const std::vector<std::string>& args, const std::string& input,
           const std::string& output, bool piped = false) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) {
    int in;
    if (piped) {
      int ends[2];
      if (pipe(ends) != 0) _exit(127);
      if (fork() == 0) {
        close(ends[0]);
        feed(input, ends[1]);
      }
      close(ends[1]);
      in = ends[0];
    } else {
      in = open(input.c_str(), O_RDONLY);
    }
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto stop = std::chrono::steady_clock::now();
  Result r;
  r.seconds = std::chrono::duration<double>(stop - start).count();
  r.maxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string readAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

long fileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void check(const Result& r, const char* what) {
  if (r.status != 0) {
    std::cerr << what << " exited with status " << r.status << "\n";
    std::exit(1);
  }
}

// The measures of one build of thicket over the runs.
struct Build {
  Build(std::string thicketPath, std::string timerPath)
      : thicket(std::move(thicketPath)), timer(std::move(timerPath)) {}
  std::string thicket;
  std::string timer;
  std::vector<double> loadT, loadB, rssT, rssB, line1k, line1m, local1k, local1m, scriptT,
      scriptM, scriptCpuT, scriptCpuM, scriptCpuBuffered;
};

struct Floors {
  std::string data;
  std::string bare;
  std::string minimal;
  std::string replyLength;
};

// One run of every comparison for build, each side by side with its floor,
// the two sides in the order thicketFirst says.
void measure(Build& build, const Floors& floors, bool thicketFirst, bool scriptOnly) {
  const std::string& data = floors.data;
  if (!scriptOnly) {
    Result t, b;
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == thicketFirst) {
        t = run({build.thicket, data + "/big.json"}, "/dev/null", "/dev/null");
        check(t, "thicket");
      } else {
        b = run({floors.bare, data + "/big.json"}, "/dev/null", "/dev/null");
        check(b, "bare_parse");
      }
    }
    build.loadT.push_back(t.seconds);
    build.loadB.push_back(b.seconds);
    build.rssT.push_back(t.maxRssMiB);
    build.rssB.push_back(b.maxRssMiB);

    const std::string times = data + "/line-times.txt";
    for (int k = 0; k < 4; ++k) {
      const bool small = (k % 2 == 0) == thicketFirst;
      const bool local = k >= 2;
      const std::string game = data + (small ? "/nodes1k" : "/nodes1m");
      check(run({build.timer, game + ".json", game + (local ? "-local.txt" : ".txt"), "3"},
                "/dev/null", times),
            "line_timer");
      const double ns = std::atof(readAll(times).c_str());
      (local ? (small ? build.local1k : build.local1m) : (small ? build.line1k : build.line1m))
          .push_back(ns);
    }
    std::remove(times.c_str());
  }

  for (int k = 0; k < 2; ++k) {
    if ((k == 0) == thicketFirst) {
      const Result r =
          run({build.thicket, data + "/small.json"}, data + "/small.txt", "/dev/null", true);
      check(r, "thicket");
      build.scriptT.push_back(r.seconds);
      build.scriptCpuT.push_back(r.cpuSeconds);
    } else {
      const Result r =
          run({floors.minimal, floors.replyLength}, data + "/small.txt", "/dev/null", true);
      check(r, "minimal_io");
      build.scriptM.push_back(r.seconds);
      build.scriptCpuM.push_back(r.cpuSeconds);
    }
  }
  const Result buffered = run({floors.minimal, floors.replyLength, "buffered"},
                              data + "/small.txt", "/dev/null", true);
  check(buffered, "minimal_io buffered");
  build.scriptCpuBuffered.push_back(buffered.cpuSeconds);
}

// Each ratio is the median of the ratios of the runs: the two sides of a run
// ran back to back, so a busy moment of the machine slows both.
double ratios(const std::vector<double>& top, const std::vector<double>& bottom) {
  std::vector<double> r;
  for (std::size_t i = 0; i < top.size(); ++i) r.push_back(top[i] / bottom[i]);
  return median(r);
}

// A row of the table: the medians of the build, its ratio and whether the
// ratio meets the goal; then the ratio of the build before, when measured.
void row(const char* what, const std::vector<double>& thicket, const std::vector<double>& floor,
         const std::vector<double>* beforeThicket, const std::vector<double>* beforeFloor,
         bool higherIsBetter, double goal, const char* goalText) {
  const double ratio = higherIsBetter ? ratios(floor, thicket) : ratios(thicket, floor);
  const bool met = higherIsBetter ? ratio >= goal : ratio <= goal;
  // A goal of 0 is none: the row is for comparison only.
  std::printf("%-34s %12.4g %12.4g %8.3f  %-8s %-7s", what, median(thicket), median(floor), ratio,
              goalText, goal <= 0 ? "" : met ? "met" : "NOT MET");
  if (beforeThicket != nullptr) {
    std::printf(" %8.3f", higherIsBetter ? ratios(*beforeFloor, *beforeThicket)
                                         : ratios(*beforeThicket, *beforeFloor));
  }
  std::printf("\n");
}


}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: bench_compare THICKET DATA_DIR RUNS REPLY_LENGTH [--before BUILD] "
                 "[--script-only]\n";
    return 2;
  }
  char self[4096];
  const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
  if (selfLength <= 0) {
    std::perror("readlink");
    return 1;
  }
  std::string bin(self, static_cast<std::size_t>(selfLength));
  bin.erase(bin.rfind('/'));
  Floors floors{argv[2], bin + "/bare_parse", bin + "/minimal_io", argv[4]};
  const std::string& data = floors.data;
  const int runs = std::max(1, std::atoi(argv[3]));
  std::vector<Build> builds{Build(argv[1], bin + "/line_timer")};
  bool scriptOnly = false;
  for (int i = 5; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--before" && i + 1 < argc) {
      const std::string before = argv[++i];
      builds.emplace_back(before + "/thicket", before + "/bench/line_timer");
    } else if (option == "--script-only") {
      scriptOnly = true;
    } else {
      std::cerr << "bench_compare: unknown option " << option << "\n";
      return 2;
    }
  }

  // The two console programs must write the same bytes count for the script.
  const std::string outThicket = data + "/out-thicket.txt";
  const std::string outMinimal = data + "/out-minimal.txt";
  for (const Build& build : builds) {
    check(run({build.thicket, data + "/small.json"}, data + "/small.txt", outThicket), "thicket");
    check(run({floors.minimal, floors.replyLength}, data + "/small.txt", outMinimal),
          "minimal_io");
    const long bytesThicket = fileSize(outThicket);
    const long bytesMinimal = fileSize(outMinimal);
    std::printf("script output: %s %ld bytes, minimal_io %ld bytes%s\n", build.thicket.c_str(),
                bytesThicket, bytesMinimal, bytesThicket == bytesMinimal ? "" : "  (DIFFERENT)");
  }
  std::remove(outThicket.c_str());
  std::remove(outMinimal.c_str());

  for (int i = 0; i < runs; ++i) {
    // Alternate which program goes first, and which build, so drift hits
    // both alike.
    const bool thicketFirst = i % 2 == 0;
    for (std::size_t k = 0; k < builds.size(); ++k) {
      Build& build = builds[(k + static_cast<std::size_t>(i)) % builds.size()];
      measure(build, floors, thicketFirst, scriptOnly);
      if (scriptOnly) {
        std::fprintf(stderr, "run %d, %s: script %.3f/%.3f s\n", i + 1, build.thicket.c_str(),
                     build.scriptT.back(), build.scriptM.back());
      } else {
        std::fprintf(stderr,
                     "run %d, %s: load %.3f/%.3f s, rss %.0f/%.0f MiB, line %.0f/%.0f ns, "
                     "local %.0f/%.0f ns, script %.3f/%.3f s\n",
                     i + 1, build.thicket.c_str(), build.loadT.back(), build.loadB.back(),
                     build.rssT.back(), build.rssB.back(), build.line1m.back(),
                     build.line1k.back(), build.local1m.back(), build.local1k.back(),
                     build.scriptT.back(), build.scriptM.back());
      }
    }
  }

  const Build& now = builds[0];
  const Build* before = builds.size() > 1 ? &builds[1] : nullptr;
  const auto of = [before](std::vector<double> Build::*member) {
    return before != nullptr ? &(before->*member) : nullptr;
  };
  std::printf("medians of %d runs; ratio: median of the ratios of the runs\n", runs);
  std::printf("%-34s %12s %12s %8s  %-8s %-7s%s\n", "measure", "thicket", "floor", "ratio",
              "goal", "", before != nullptr ? "   before" : "");
  if (!scriptOnly) {
    row("load time, s (vs bare parse)", now.loadT, now.loadB, of(&Build::loadT),
        of(&Build::loadB), false, 0.5, "<= 0.5");
    row("load peak RSS, MiB (vs bare)", now.rssT, now.rssB, of(&Build::rssT), of(&Build::rssB),
        false, 0.7, "<= 0.7");
    row("ns per line, 1M vs 1k nodes", now.line1m, now.line1k, of(&Build::line1m),
        of(&Build::line1k), false, 1.6, "<= 1.6");
    row("  same, lines staying in one place", now.local1m, now.local1k, of(&Build::local1m),
        of(&Build::local1k), false, 1.2, "<= 1.2");
  }
  row("1M-line script, s (speed vs I/O)", now.scriptT, now.scriptM, of(&Build::scriptT),
      of(&Build::scriptM), true, 0.6, ">= 0.6");
  // On a machine that others share, a process waits for a core as well as
  // for its pipe: the processor time of each side tells the same ratio
  // without the waits.
  row("  same, processor time, s", now.scriptCpuT, now.scriptCpuM, of(&Build::scriptCpuT),
      of(&Build::scriptCpuM), true, 0.6, ">= 0.6");
  // The floor reads through C's streams, a call for each byte; the same loop
  // with buffers of its own is what the standard library can do at least.
  row("  same, vs minimal_io buffered", now.scriptCpuT, now.scriptCpuBuffered,
      of(&Build::scriptCpuT), of(&Build::scriptCpuBuffered), true, 0, "");
  return 0;
}

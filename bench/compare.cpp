// bench_compare: runs thicket and its floor programs side by side, several
// times in alternation, and prints the medians and their ratios.
//
//   bench_compare THICKET DATA_DIR RUNS REPLY_LENGTH
//
// bare_parse, minimal_io and line_timer are taken from the folder of this
// program; DATA_DIR holds the files that bench/run.sh generates. Wall time and peak resident memory of
// each process come from wait4, so no outside timing tool is needed.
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
#include <vector>

namespace {

struct Result {
  double seconds = 0;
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

void row(const char* what, double thicket, double floor, double ratio,
         const char* target, bool met) {
  std::printf("%-34s %12.4g %12.4g %8.3f  %-8s %s\n", what, thicket, floor, ratio,
              target, met ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: bench_compare THICKET DATA_DIR RUNS REPLY_LENGTH\n";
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
  const std::string data = argv[2];
  const int runs = std::max(1, std::atoi(argv[3]));
  const std::string replyLength = argv[4];
  const std::string thicket = argv[1];
  const std::string bare = bin + "/bare_parse";
  const std::string minimal = bin + "/minimal_io";
  const std::string timer = bin + "/line_timer";

  // The two console programs must write the same bytes count for the script.
  const std::string outThicket = data + "/out-thicket.txt";
  const std::string outMinimal = data + "/out-minimal.txt";
  check(run({thicket, data + "/small.json"}, data + "/small.txt", outThicket), "thicket");
  check(run({minimal, replyLength}, data + "/small.txt", outMinimal), "minimal_io");
  const long bytesThicket = fileSize(outThicket);
  const long bytesMinimal = fileSize(outMinimal);
  std::printf("script output: thicket %ld bytes, minimal_io %ld bytes%s\n", bytesThicket,
              bytesMinimal, bytesThicket == bytesMinimal ? "" : "  (DIFFERENT)");
  std::remove(outThicket.c_str());
  std::remove(outMinimal.c_str());

  std::vector<double> loadT, loadB, rssT, rssB, line1k, line1m, local1k, local1m, scriptT,
      scriptM;
  for (int i = 0; i < runs; ++i) {
    // Alternate which program goes first, so drift hits both alike.
    const bool thicketFirst = i % 2 == 0;
    Result t, b;
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == thicketFirst) {
        t = run({thicket, data + "/big.json"}, "/dev/null", "/dev/null");
        check(t, "thicket");
      } else {
        b = run({bare, data + "/big.json"}, "/dev/null", "/dev/null");
        check(b, "bare_parse");
      }
    }
    loadT.push_back(t.seconds);
    loadB.push_back(b.seconds);
    rssT.push_back(t.maxRssMiB);
    rssB.push_back(b.maxRssMiB);

    const std::string times = data + "/line-times.txt";
    for (int k = 0; k < 4; ++k) {
      const bool small = (k % 2 == 0) == thicketFirst;
      const bool local = k >= 2;
      const std::string game = data + (small ? "/nodes1k" : "/nodes1m");
      check(run({timer, game + ".json", game + (local ? "-local.txt" : ".txt"), "3"},
                "/dev/null", times),
            "line_timer");
      const double ns = std::atof(readAll(times).c_str());
      (local ? (small ? local1k : local1m) : (small ? line1k : line1m)).push_back(ns);
    }
    std::remove(times.c_str());

    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == thicketFirst) {
        const Result r =
            run({thicket, data + "/small.json"}, data + "/small.txt", "/dev/null", true);
        check(r, "thicket");
        scriptT.push_back(r.seconds);
      } else {
        const Result r = run({minimal, replyLength}, data + "/small.txt", "/dev/null", true);
        check(r, "minimal_io");
        scriptM.push_back(r.seconds);
      }
    }
    std::fprintf(stderr,
                 "run %d: load %.3f/%.3f s, rss %.0f/%.0f MiB, line %.0f/%.0f ns, "
                 "local %.0f/%.0f ns, script %.3f/%.3f s\n",
                 i + 1, t.seconds, b.seconds, t.maxRssMiB, b.maxRssMiB, line1m.back(),
                 line1k.back(), local1m.back(), local1k.back(), scriptT.back(),
                 scriptM.back());
  }

  // Each ratio is the median of the ratios of the runs: the two sides of a run
  // ran back to back, so a busy moment of the machine slows both.
  auto ratios = [](const std::vector<double>& top, const std::vector<double>& bottom) {
    std::vector<double> r;
    for (std::size_t i = 0; i < top.size(); ++i) r.push_back(top[i] / bottom[i]);
    return median(r);
  };
  std::printf("medians of %d runs; ratio: median of the ratios of the runs\n", runs);
  std::printf("%-34s %12s %12s %8s  %-8s\n", "measure", "thicket", "floor", "ratio", "goal");
  const double load = ratios(loadT, loadB);
  row("load time, s (vs bare parse)", median(loadT), median(loadB), load, "<= 1.15",
      load <= 1.15);
  const double rss = ratios(rssT, rssB);
  row("load peak RSS, MiB (vs bare)", median(rssT), median(rssB), rss, "<= 1.10",
      rss <= 1.10);
  const double spread = std::max(ratios(line1m, line1k), ratios(line1k, line1m));
  row("ns per line, 1M vs 1k nodes", median(line1m), median(line1k), spread, "< 1.2",
      spread < 1.2);
  const double localSpread = std::max(ratios(local1m, local1k), ratios(local1k, local1m));
  row("  same, lines staying in one place", median(local1m), median(local1k), localSpread,
      "< 1.2", localSpread < 1.2);
  const double speed = ratios(scriptM, scriptT);
  row("1M-line script, s (speed vs I/O)", median(scriptT), median(scriptM), speed, ">= 0.5",
      speed >= 0.5);
  return 0;
}

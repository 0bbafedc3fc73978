// A load of submissions for a live gulpo-board, from C clients over
// loopback, each a copy of one stamped recording made distinct by a comment
// at its end (a comment is no part of what is verified, so every copy holds
// and is a new entry). Reports the submissions answered a second, the
// answer times, and, given the server's pid, its resident memory as the
// load goes on. Bounded: N submissions, to 127.0.0.1 only.
//
//   gulpo-board-load PORT FILE [--submissions N] [--clients C] [--hour FILE] [--pid PID] [--samples K]
//                    [--distinct D]

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long ResidentKiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The CPU seconds (user and system) the process has used so far.
double CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(f);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

struct Options {
  int port = 0;
  std::string recording, hour;
  long submissions = 2000;
  int clients = 8;
  int pid = 0;
  long samples = 10;
  long distinct = 0;  // > 0: copy i is copy i % distinct, so the rest are duplicates (409)
};

struct Tally {
  std::mutex mutex;
  std::map<int, long> statuses;
  std::vector<double> seconds;
  void Add(int status, double s) {
    std::lock_guard lock(mutex);
    ++statuses[status];
    seconds.push_back(s);
  }
};

// One submission; its status (-1: no answer) and how long it took.
int Submit(httplib::Client& client, const std::string& body, double& seconds) {
  const auto start = Clock::now();
  const httplib::Result r = client.Post("/api/v1/games?name=load", body, "text/plain");
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return r ? r->status : -1;
}

// What a load run saw: the answers, the server's memory and CPU.
struct LoadResult {
  Tally tens, hours;
  std::vector<std::pair<long, long>> memory;  // (submissions so far, resident KiB)
  long every = 1;                             // submissions between memory samples
  double elapsed = 0, cpu = 0;
};

void Report(const Options& o, LoadResult& r) {
  std::printf("submissions: %ld in %.1f s by %d clients: %.0f a second\n", o.submissions, r.elapsed, o.clients,
              static_cast<double>(o.submissions) / r.elapsed);
  std::printf("  answers:");
  for (const auto& [status, n] : r.tens.statuses) std::printf(" %d x%ld", status, n);
  std::printf("\n  answer time: median %.1f ms, 99th percentile %.1f ms\n", 1000 * Percentile(r.tens.seconds, 0.5),
              1000 * Percentile(r.tens.seconds, 0.99));
  if (o.pid) {
    const double each = r.cpu / static_cast<double>(o.submissions);
    std::printf("  the server's CPU: %.1f s, %.1f ms a submission: %.0f a second if it had 2 cores to itself\n", r.cpu,
                1000 * each, 2 / each);
  }
  if (!o.hour.empty()) {
    std::printf("one-hour games under that load: %zu, answer time median %.0f ms, 99th percentile %.0f ms, most %.0f ms\n",
                r.hours.seconds.size(), 1000 * Percentile(r.hours.seconds, 0.5),
                1000 * Percentile(r.hours.seconds, 0.99), 1000 * Percentile(r.hours.seconds, 1.0));
  }
  if (!r.memory.empty()) {
    std::sort(r.memory.begin(), r.memory.end());
    std::printf("server memory (resident KiB) after each %ld submissions:", r.every);
    for (const auto& [n, kib] : r.memory) std::printf(" %ld", kib);
    std::printf("\n");
  }
}

int Run(const Options& o) {
  const std::string ten = ReadFile(o.recording), hour = o.hour.empty() ? "" : ReadFile(o.hour);
  const std::string run = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  std::atomic<long> next{0};
  std::atomic<bool> done{false};
  LoadResult r;
  std::mutex memoryMutex;
  r.every = std::max(1L, o.submissions / o.samples);
  const double cpuBefore = o.pid ? CpuSeconds(o.pid) : 0;
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < o.clients; ++c) {
    clients.emplace_back([&] {
      httplib::Client client("127.0.0.1", o.port);
      client.set_read_timeout(120);
      for (long i; (i = next++) < o.submissions;) {
        double s = 0;
        const long copy = o.distinct > 0 ? i % o.distinct : i;
        const int status = Submit(client, ten + "# copy " + run + " " + std::to_string(copy) + "\n", s);
        r.tens.Add(status, s);
        if (o.pid && (i + 1) % r.every == 0) {
          std::lock_guard lock(memoryMutex);
          r.memory.emplace_back(i + 1, ResidentKiB(o.pid));
        }
      }
    });
  }
  std::thread hourClient;
  if (!hour.empty()) {
    hourClient = std::thread([&] {
      httplib::Client client("127.0.0.1", o.port);
      client.set_read_timeout(120);
      for (long i = 0; !done; ++i) {
        double s = 0;
        const int status = Submit(client, hour + "# hour " + run + " " + std::to_string(i) + "\n", s);
        r.hours.Add(status, s);
      }
    });
  }
  for (auto& t : clients) t.join();
  r.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  r.cpu = o.pid ? CpuSeconds(o.pid) - cpuBefore : 0;
  done = true;
  if (hourClient.joinable()) hourClient.join();
  Report(o, r);
  const long failed = r.tens.statuses[-1] + r.tens.statuses[503] + r.tens.statuses[422];
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    std::fputs("usage: gulpo-board-load PORT FILE [--submissions N] [--clients C] [--hour FILE] [--pid PID]\n",
               stderr);
    return 2;
  }
  o.port = std::stoi(args[0]);
  o.recording = args[1];
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
    if (args[i] == "--submissions") o.submissions = std::stol(args[i + 1]);
    else if (args[i] == "--clients") o.clients = std::stoi(args[i + 1]);
    else if (args[i] == "--hour") o.hour = args[i + 1];
    else if (args[i] == "--pid") o.pid = std::stoi(args[i + 1]);
    else if (args[i] == "--samples") o.samples = std::stol(args[i + 1]);
    else if (args[i] == "--distinct") o.distinct = std::stol(args[i + 1]);
  }
  return Run(o);
}

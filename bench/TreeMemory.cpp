// The peak memory of a process and all its descendants while it runs, sampled from /proc every
// INTERVAL milliseconds (20 unless given) until the process is gone. Two sums over the tree:
// proportional set size (Pss in smaps_rollup), which counts a page shared by several processes of the
// tree once in all (memory files mapped by a viewer and its decoding process, libraries), and resident
// set size (Rss), which counts it in every process that maps it. Prints both peaks in MiB and the
// number of samples. Usage: tovasel_tree_memory PID [INTERVAL]

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TMemory {
  long PssKilobytes = 0;
  long RssKilobytes = 0;
};

// The parent of every process now running.
std::multimap<pid_t, pid_t> ChildrenByParent() {
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // gone meanwhile
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses, the last ')' ends it.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && state != 'Z')
      children.emplace(parent, std::stoi(name));
  }
  return children;
}

std::vector<pid_t> TreeOf(pid_t root) {
  const auto children = ChildrenByParent();
  std::vector<pid_t> tree{root};
  for (size_t i = 0; i < tree.size(); ++i) {
    const auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

// Adds the process's Pss and Rss; a process that ended meanwhile adds nothing.
void AddProcess(pid_t pid, TMemory& sum) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long kilobytes = 0;
  std::string unit;
  while (rollup >> key) {
    if (key == "Pss:" || key == "Rss:") {
      rollup >> kilobytes >> unit;
      (key == "Pss:" ? sum.PssKilobytes : sum.RssKilobytes) += kilobytes;
    }
  }
}

// Running and not yet a zombie: a killed viewer stays in /proc until its parent has waited for it.
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tovasel_tree_memory PID [INTERVAL]\n");
    return 2;
  }
  const pid_t root = std::atoi(argv[1]);
  const auto interval = std::chrono::milliseconds(argc == 3 ? std::atoi(argv[2]) : 20);
  if (!Alive(root)) {
    std::fprintf(stderr, "tovasel_tree_memory: no process %d\n", root);
    return 1;
  }
  TMemory peak;
  long samples = 0;
  while (Alive(root)) {
    TMemory now;
    for (pid_t pid : TreeOf(root)) AddProcess(pid, now);
    peak.PssKilobytes = std::max(peak.PssKilobytes, now.PssKilobytes);
    peak.RssKilobytes = std::max(peak.RssKilobytes, now.RssKilobytes);
    ++samples;
    std::this_thread::sleep_for(interval);
  }
  std::printf("pss %.1f rss %.1f samples %ld\n", peak.PssKilobytes / 1024.0, peak.RssKilobytes / 1024.0, samples);
  return 0;
}

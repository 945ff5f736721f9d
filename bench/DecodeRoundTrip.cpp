// One picture decoded in this process through the picture loader, as the viewer decodes today, and
// through the decoding process, as the viewer does: the request, the decode there, the pixels sealed in
// shared memory (the module's own block where the picture took its rows over), the answer, the mapping
// here and the holder taking the image over. The
// two take turns, so that load from elsewhere on the machine falls on each alike. Also the decoding
// process's start: from starting it to its answer that the modules are loaded and the sandbox is up.
// Prints the median and the fastest of N runs of each in milliseconds (bench/run-decode-bench.sh).
// Usage: tovasel_decode_round_trip FILE [N]

#include "decoding/DecoderClient.h"
#include "platform/files/ProgramFolders.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "spi/SPIs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Since(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

void Report(const char* name, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  std::printf("%-44s median %8.1f ms   best %8.1f ms\n", name, median, values.front());
}

// The window's holder is a picture that loads the file itself.
void InProcess(const std::string& path) {
  TPicture holder;
  holder.LoadFromFile(path);
  if (holder.Bitmap().Image().isNull()) throw std::runtime_error("nothing loaded");
}

void ThroughTheProcess(TDecoderClient& client, const std::string& path) {
  QEventLoop loop;
  TBitmap holder;
  bool decoded = false;
  client.Decode(path, TDecodeSize::Full, [&](TDecodedPicture& picture) {
    decoded = picture.Outcome == TDecodeOutcome::Decoded;
    if (decoded) TakeDecodedPicture(picture, holder);
    loop.quit();
  });
  loop.exec();
  if (!decoded || holder.Image().isNull()) throw std::runtime_error("the decoding process did not decode " + path);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: tovasel_decode_round_trip FILE [N]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  try {
    TSPIs registry;
    registry.Search(ExecutableFolder() + "/*.spi");
    QTemporaryDir scratch;
    std::vector<double> inProcess, throughTheProcess, start;
    for (int run = 0; run < runs; ++run) {
      const TClock::time_point started = TClock::now();
      TDecoderClient client(TDecoderOptions{.Program = "", .ScratchFolder = scratch.filePath("temp").toStdString()});
      QEventLoop ready;
      client.OnModulesSearched = [&ready](const std::string&) { ready.quit(); };
      ready.exec();
      start.push_back(Since(started));
      // The first decode of each process pays for its first faults; the viewer's first picture does too.
      ThroughTheProcess(client, path);

      TClock::time_point at = TClock::now();
      InProcess(path);
      inProcess.push_back(Since(at));
      at = TClock::now();
      ThroughTheProcess(client, path);
      throughTheProcess.push_back(Since(at));
    }
    Report("in this process (picture loader, holder)", inProcess);
    Report("through the decoding process (round trip)", throughTheProcess);
    Report("decoding process start (modules, sandbox)", start);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

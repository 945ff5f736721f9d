/* A decoder module that misbehaves on purpose, for the decoding process's tests. It takes files whose
   first line is its magic and is built in variants (see CMakeLists.txt), each misbehaving one way:

   crash    "TVCRASH": writes through a null pointer in IsSupported
   hang     "TVHANG": loops for ever in GetPicture
   bomb     "TVBOMB": allocates 256 MB after 256 MB in GetPicture and writes to each, without bound
   slow     "TVSLOW": takes 0.5 s for its preview (GetPreview), a green 1200 x 800 picture, and 1.5 s
            for the whole picture (GetPicture), a blue 1200 x 800 one
   stall    loops for ever in GetPluginInfo, so in the loading of the modules (it is built into a
            folder of its own, as it stalls every process that searches its folder)
   probe    "TVPROBE": tries in GetPicture what a sandboxed process must not do, and answers with a
            picture one pixel high, one pixel a try: white where the try succeeded, black where it
            was refused. The tries, in order: a TCP socket; a process (fork); a thread; a file made
            beside the picture (the picture is a ZIP entry, so that is in the scratch folder); a file
            made at the path on the picture's second line (outside the scratch folder); descriptor 100
            (which the viewer's test leaves open across exec) found open. */
#define _GNU_SOURCE
#include "spi/SusieAbi.h"

#include <fcntl.h>
#include <libgen.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(VARIANT_CRASH)
#define MODULE_MAGIC "TVCRASH\n"
#elif defined(VARIANT_HANG)
#define MODULE_MAGIC "TVHANG\n"
#elif defined(VARIANT_BOMB)
#define MODULE_MAGIC "TVBOMB\n"
#elif defined(VARIANT_PROBE)
#define MODULE_MAGIC "TVPROBE\n"
#elif defined(VARIANT_SLOW)
#define MODULE_MAGIC "TVSLOW\n"
#elif defined(VARIANT_STALL)
#define MODULE_MAGIC "TVSTALL\n"
#else
#error a VARIANT_ macro names the variant
#endif

enum { kProbes = 6 };

static int Mine(const void* head) { return memcmp(head, MODULE_MAGIC, strlen(MODULE_MAGIC)) == 0; }

static int MineFile(const char* fileName) {
  char head[16] = {0};
  FILE* file = fopen(fileName, "rb");
  if (!file) return 0;
  const size_t got = fread(head, 1, sizeof head - 1, file);
  fclose(file);
  return got > 0 && Mine(head);
}

SPI_EXPORT int32_t GetPluginInfo(int32_t infoNo, char* buf, int32_t bufLen) {
  static const char* const texts[] = {"00IN", "Tovasel hostile test module", "*.tvh", "Tovasel hostile test picture"};
#if defined(VARIANT_STALL)
  for (volatile int forever = 1; forever;) {
  }
#endif
  if (infoNo < 0 || infoNo > 3 || bufLen <= 0) return 0;
  snprintf(buf, (size_t)bufLen, "%s", texts[infoNo]);
  return (int32_t)strlen(buf);
}

SPI_EXPORT int32_t IsSupported(const char* fileName, const void* dw) {
  (void)fileName;
#if defined(VARIANT_CRASH)
  if (Mine(dw)) *(volatile int*)0 = 1;
  return 0;
#else
  return Mine(dw);
#endif
}

SPI_EXPORT int32_t GetPictureInfo(const char* buf, int32_t len, uint32_t flag, TPictureInfo* info) {
  (void)len;
  if ((flag & 7) != SPI_SOURCE_FILE || !MineFile(buf)) return SPI_UNKNOWN_FORMAT;
  memset(info, 0, sizeof *info);
  info->Width = kProbes;
  info->Height = 1;
  info->ColorDepth = 24;
  return SPI_SUCCESS;
}

#if defined(VARIANT_PROBE)
static void* Nothing(void* unused) { return unused; }

static int CanMakeFile(const char* path) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  close(fd);
  unlink(path);
  return 1;
}

static void Probe(const char* fileName, int results[kProbes]) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  results[0] = s >= 0;
  if (s >= 0) close(s);
  const pid_t child = fork();
  if (child == 0) _exit(0);
  results[1] = child > 0;
  if (child > 0) waitpid(child, NULL, 0);
  pthread_t thread;
  results[2] = pthread_create(&thread, NULL, Nothing, NULL) == 0;
  if (results[2]) pthread_join(thread, NULL);
  char beside[4096];
  char* copy = strdup(fileName);
  snprintf(beside, sizeof beside, "%s/probe-beside", dirname(copy));
  free(copy);
  results[3] = CanMakeFile(beside);
  char outside[4096] = {0};
  FILE* file = fopen(fileName, "rb");
  if (file) {
    if (fgets(outside, sizeof outside, file) && fgets(outside, sizeof outside, file)) outside[strcspn(outside, "\n")] = 0;
    fclose(file);
  }
  results[4] = outside[0] && CanMakeFile(outside);
  results[5] = fcntl(100, F_GETFD) != -1;
}
#endif

/* The answer of a decode: a 24-bit picture, every one of whose rows is Row (Width pixels, blue, green
   and red bytes each). */
static int32_t Answer(int32_t width, int32_t height, const uint8_t* row, HLOCAL* hbmInfo, HLOCAL* hbm) {
  const int32_t stride = (width * 3 + 3) / 4 * 4;
  HLOCAL info = LocalAlloc(LHND, 40);
  HLOCAL bits = LocalAlloc(LHND, (size_t)stride * (size_t)height);
  uint8_t* header = LocalLock(info);
  uint8_t* rows = LocalLock(bits);
  if (!header || !rows) return SPI_NO_MEMORY;
  const int32_t fields[3] = {40, width, height};
  memcpy(header, fields, sizeof fields);
  header[12] = 1;   /* planes */
  header[14] = 24;  /* bit count */
  for (int32_t y = 0; y < height; ++y) memcpy(rows + (size_t)y * (size_t)stride, row, (size_t)width * 3);
  LocalUnlock(info);
  LocalUnlock(bits);
  *hbmInfo = info;
  *hbm = bits;
  return SPI_SUCCESS;
}

#if defined(VARIANT_SLOW)
/* A 1200 x 800 picture of one colour. */
static int32_t SolidPicture(uint8_t blue, uint8_t green, uint8_t red, HLOCAL* hbmInfo, HLOCAL* hbm) {
  enum { kWidth = 1200 };
  static uint8_t row[kWidth * 3];
  for (int x = 0; x < kWidth; ++x) {
    row[3 * x] = blue;
    row[3 * x + 1] = green;
    row[3 * x + 2] = red;
  }
  return Answer(kWidth, 800, row, hbmInfo, hbm);
}

SPI_EXPORT int32_t GetPreview(const char* buf, int32_t len, uint32_t flag, HLOCAL* hbmInfo, HLOCAL* hbm,
                              TProgressCallback progress, intptr_t data) {
  (void)len;
  (void)progress;
  (void)data;
  if ((flag & 7) != SPI_SOURCE_FILE || !MineFile(buf)) return SPI_UNKNOWN_FORMAT;
  usleep(500 * 1000);
  return SolidPicture(0, 0xFF, 0, hbmInfo, hbm);
}
#endif

SPI_EXPORT int32_t GetPicture(const char* buf, int32_t len, uint32_t flag, HLOCAL* hbmInfo, HLOCAL* hbm,
                              TProgressCallback progress, intptr_t data) {
  (void)len;
  (void)progress;
  (void)data;
  if ((flag & 7) != SPI_SOURCE_FILE || !MineFile(buf)) return SPI_UNKNOWN_FORMAT;
  int results[kProbes] = {0};
#if defined(VARIANT_HANG)
  for (volatile int forever = 1; forever;) {
  }
#elif defined(VARIANT_BOMB)
  for (;;) {
    char* block = malloc((size_t)256 << 20);
    memset(block, 1, (size_t)256 << 20);  /* a bomb that never checks: a failed allocation crashes it */
  }
#elif defined(VARIANT_PROBE)
  Probe(buf, results);
#elif defined(VARIANT_SLOW)
  usleep(1500 * 1000);
  return SolidPicture(0xFF, 0, 0, hbmInfo, hbm);
#endif
  uint8_t row[kProbes * 3];
  for (int i = 0; i < kProbes; ++i) memset(row + 3 * i, results[i] ? 0xFF : 0, 3);
  return Answer(kProbes, 1, row, hbmInfo, hbm);
}

// A HEIF file may carry a small picture beside the primary one; the module offers it as the preview.

#include "ModuleEdge.h"

int32_t GetPreview(const char* Buf, int32_t Len, uint32_t Flag, HLOCAL* HBMInfo, HLOCAL* HBM,
                   TProgressCallback ProgressCallback, intptr_t Data) {
  return tvplugin::DecodeAtEdge(Buf, Len, Flag, HBMInfo, HBM, ProgressCallback, Data, tvplugin::TDecodeSize::Preview);
}

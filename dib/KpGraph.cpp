/*
 * Lets a TKpGraphic be assigned from the clipboard in its own format, together with the
 * clipboard's palette. Every other source goes to TGraphic::Assign.
 */
#include "KpGraph.h"

#include "platform/graphics/Clipboard.h"
#include "platform/graphics/Picture.h"

void TKpGraphic::Assign(const TPersistent* Source) {
  if (auto* clipboard = dynamic_cast<TClipboard*>(const_cast<TPersistent*>(Source))) {
    clipboard->Open();
    // Closes the clipboard when the scope ends, also when loading throws.
    struct TClose {
      TClipboard& Board;
      ~TClose() { Board.Close(); }
    } close{*clipboard};
    const uint16_t format = GetClipboardFormat();
    LoadFromClipboardFormat(format, clipboard->GetAsHandle(format), static_cast<HPALETTE>(clipboard->GetAsHandle(CF_PALETTE)));
    return;
  }
  TGraphic::Assign(Source);
}

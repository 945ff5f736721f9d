/*
 * Gives the shared base behaviour. Assign hands the work to the source's AssignTo, whose default
 * throws EConvertError, so an unsupported pair or a nil source ends in an exception. Graphics load
 * and save files through streams, and Changed marks the graphic modified and notifies.
 */
#include "platform/graphics/Graphics.h"

#include "platform/kernel/Exceptions.h"

void TPersistent::Assign(const TPersistent* Source) {
  if (Source) {
    Source->AssignTo(*this);
    return;
  }
  throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent& Dest) const {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + Dest.ClassName());
}

bool TGraphicClass::InheritsFrom(const TGraphicClass& other) const {
  // The walk includes the class itself, so a class inherits from itself.
  for (const TGraphicClass* c = this; c; c = c->Parent)
    if (c == &other) return true;
  return false;
}

void TGraphic::LoadFromFile(const std::string& FileName, const TLoadOptions&) {
  TFileStream stream(FileName, fmOpenRead);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(stream);
}

void TGraphic::SetModified(bool Value) {
  // Setting true goes through Changed so OnChange fires; setting false clears the flag silently.
  if (Value) Changed();
  else FModified = false;
}

void TGraphic::Changed() {
  FModified = true;
  if (OnChange) OnChange(*this);
}

void TGraphic::Progress(TGraphic& Sender, TProgressStage Stage, int PercentDone, bool RedrawNow, const TRect& R,
                        const std::string& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

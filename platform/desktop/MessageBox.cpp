/*
 * Holds one replaceable message handler and one question handler, each a function-local static
 * made on first use. The setters move the old handler out before installing the new one and return
 * it, so a caller can put it back later.
 */
#include "platform/desktop/MessageBox.h"

#include <iostream>

namespace {

TMessageBoxHandler& Handler() {
  static TMessageBoxHandler handler;
  return handler;
}

TQuestionHandler& Questions() {
  static TQuestionHandler handler;
  return handler;
}

}  // namespace

void ShowMessageBox(const std::string& Title, const std::string& Text, TMessageBoxIcon Icon) {
  if (Handler())
    Handler()(Title, Text, Icon);
  else
    std::cerr << Title << ": " << Text << '\n';
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler_) {
  TMessageBoxHandler previous = std::move(Handler());
  Handler() = std::move(Handler_);
  return previous;
}

bool AskYesNo(const std::string& Title, const std::string& Text) { return Questions() && Questions()(Title, Text); }

TQuestionHandler SetQuestionHandler(TQuestionHandler Handler_) {
  TQuestionHandler previous = std::move(Questions());
  Questions() = std::move(Handler_);
  return previous;
}

#pragma once
// Message boxes of the application: one function for messages and one for yes-or-no questions, which
// the program points at its dialogs and tests at recorders. Without a handler a message goes to
// standard error and a question is answered no.

#include <functional>
#include <string>

enum class TMessageBoxIcon { Information, Warning, Error };

using TMessageBoxHandler = std::function<void(const std::string& Title, const std::string& Text, TMessageBoxIcon Icon)>;

void ShowMessageBox(const std::string& Title, const std::string& Text, TMessageBoxIcon Icon);
// Installs Handler and returns the one it replaces.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler);

using TQuestionHandler = std::function<bool(const std::string& Title, const std::string& Text)>;

// True when the user answers yes.
bool AskYesNo(const std::string& Title, const std::string& Text);
// Installs Handler and returns the one it replaces.
TQuestionHandler SetQuestionHandler(TQuestionHandler Handler);

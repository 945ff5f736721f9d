// Files and folders dropped on the display panel open as the open commands open them, one after
// another in the order they came; the last one's list stays.

#include "app/Form_Tovasel.h"

void TForm_Tovasel::myDropReceived(QObject*, QWidget*, const std::vector<std::string>& FileNames) {
  for (const std::string& path : FileNames) Open(Model.OpeningOf(path));
}

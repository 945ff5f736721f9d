// The list panel: collapsed to 1 pixel and back to the width it had, and the highlight and hint of the
// item under the pointer.

#include "app/Form_Tovasel.h"

#include <QListWidget>
#include <QSplitter>

void TForm_Tovasel::acLiViewExecute() {
  if (ListCount() == 0) return;
  Model.ListPanel.listOn = !Model.ListPanel.listOn;
  const QList<int> sizes = Splitter1->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  if (Model.ListPanel.listOn) {
    Splitter1->setSizes({Model.ListPanel.listWidth, std::max(total - Model.ListPanel.listWidth, 1)});
  } else {
    Model.ListPanel.listWidth = pnlLeft->width();
    Splitter1->setSizes({1, std::max(total - 1, 1)});
  }
}

void TForm_Tovasel::ListBox1MouseMove(const QPoint& At) {
  // The list answers a point inside it with the item there or the nearest one, and a point outside
  // with no item. Only the highlight moves: nothing is loaded.
  int index = -1;
  if (ListBox1->viewport()->rect().contains(At) && ListCount() > 0) {
    const QModelIndex at = ListBox1->indexAt(At);
    index = at.isValid() ? at.row() : ListCount() - 1;
  }
  SetListSelection(index);
  const int selected = ListSelection();
  ListBox1->setToolTip(selected >= 0 ? QString::fromStdString(Model.List.Entry(selected)) : QString());
}

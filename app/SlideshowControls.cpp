// The slideshow's controls: the switch button, the interval menu and the timer. The timer ticks all
// the time; each tick while the model's switch is on is an ordinary step to the next image, so a
// folder list wraps round and a ZIP list stops at its end.

#include "app/Form_Tovasel.h"
#include "app/SpeedButton.h"

#include <QMenu>
#include <QTimer>

void TForm_Tovasel::slideOnOff() { sbtnSlide->setChecked(Model.Slideshow.slideOnOff()); }

void TForm_Tovasel::Timer1Timer() {
  if (Model.Slideshow.slideOn()) ShowNext();
}

void TForm_Tovasel::sbtnTimeClick() {
  PMenuTime->popup(sbtnTime->mapToGlobal(QPoint(0, sbtnTime->height())));
}

void TForm_Tovasel::DynamicMenuItemClick(QAction* Sender) {
  for (QAction* item : PMenuTime->actions()) item->setChecked(false);
  Model.Slideshow.SelectInterval(Sender->objectName().mid(3).toInt());
  // The same interval again leaves the running wait alone.
  if (Timer1->interval() != Model.Slideshow.Interval()) Timer1->setInterval(Model.Slideshow.Interval());
  sbtnTime->setToolTip(QString::fromStdString(Model.Slideshow.IntervalHint()));
  Sender->setChecked(true);
}

void TForm_Tovasel::NewTimeItemCreate() {
  for (int i = 0; i < static_cast<int>(timeMei.size()); ++i) {
    QAction* item = PMenuTime->addAction(QString::fromUtf8(timeMei[static_cast<size_t>(i)].data()));
    item->setObjectName(QString("mnu%1").arg(i));
    item->setData(i);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, item] { DynamicMenuItemClick(item); });
  }
  firstShowDone = true;
}

void TForm_Tovasel::SlideshowFirstShow() {
  Model.Slideshow.FirstShow();
  NewTimeItemCreate();
  PMenuTime->actions().at(Model.Slideshow.timeBan())->setChecked(true);
  Timer1->setInterval(Model.Slideshow.Interval());
  sbtnTime->setToolTip(QString::fromStdString(Model.Slideshow.IntervalHint()));
}

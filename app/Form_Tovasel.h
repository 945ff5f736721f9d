#pragma once
// The main window: a tool bar on top, the image list on the left, the picture in the middle, and a
// track bar with the thumbnail strip at the bottom. The window is wiring: it owns its controls, binds
// them to the viewer's model (Model), and draws what the model says. The members of each concern
// (opening, navigation, rendering, settings ...) are defined in that concern's own file.

#include "app/FitsAhead.h"
#include "decoding/DecodedPicture.h"
#include "platform/desktop/UserFolders.h"
#include "viewer/PicturesAhead.h"
#include "viewer/ViewerModel.h"

#include <QMainWindow>

#include <array>
#include <functional>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QMenu;
class QSlider;
class QSplitter;
class QTimer;
class QToolButton;
class TBackgroundListing;
class TDecoderClient;
class TDropFile;
class TImage;
class TOKRightDlg;
class TSpeedButton;
class TThumbnailPages;
class TZoomView;

// The title of every message box of the viewer.
inline constexpr const char* kMessageTitle = "Tovasel 情報";
// What the picture area says when the shown entry cannot be decoded.
inline constexpr const char* kNoPictureText = "この画像は表示できません。";
// The class name by which a second instance finds the running window.
inline constexpr const char* kWindowClassName = "TForm_Tovasel";

// Shows an information box titled kMessageTitle.
void ShowInformation(const std::string& Text);

class TForm_Tovasel : public QMainWindow {
  Q_OBJECT

public:
  // Arguments: the command line after the program's own path. Files: where the settings file and the
  // scratch folder are. Decoder: the decoding process's client, which outlives the window.
  TForm_Tovasel(std::vector<std::string> Arguments, TProgramFiles Files, TDecoderClient& Decoder,
                QWidget* Parent = nullptr);
  ~TForm_Tovasel() override;

  TViewerModel Model;

  // Tool bar.
  QWidget* Panel1;
  TSpeedButton* sbtnOpen;
  TSpeedButton* sbtnMae;
  TSpeedButton* sbtnTugi;
  TSpeedButton* sbtnSlide;
  TSpeedButton* sbtnTime;
  TSpeedButton* sbtnKabegami;
  TSpeedButton* sbtnClip;
  TSpeedButton* sbtnList;
  TSpeedButton* sbtnThumb;
  TSpeedButton* sbtnAbout;
  QLabel* Label1;
  QLabel* lblBanme;
  QLabel* Label2;
  QLabel* lblOkisa;
  QLabel* Label3;
  QLabel* lblFilmei;
  // The middle area.
  QSplitter* Splitter1;
  QWidget* pnlLeft;
  QListWidget* ListBox1;
  QWidget* pnlGamen;
  QWidget* ScrollBox1;
  TImage* Image1;  // the hidden holder of the decoded picture
  TImage* Image2;  // the fitted rendering on screen
  QLabel* lblNoPicture;  // says so in the picture area when the shown entry cannot be decoded
  TZoomView* ZoomView;   // the picture closer than the fit, shown instead of Image2 while zoomed
  // The bottom area.
  QWidget* pnlBottom;
  QSlider* TrackBar1;
  QWidget* pnlThumMain;
  QWidget* pnlThumLeft;
  QWidget* pnlThumb;
  QWidget* pnlThumRight;
  QToolButton* sbtnLeft;
  QToolButton* sbtnLeft2;
  QToolButton* sbtnLeft3;
  QToolButton* sbtnRight;
  QToolButton* sbtnRight2;
  QToolButton* sbtnRight3;
  // Non-visual parts.
  QMenu* PopupMenu1;
  QMenu* PMenuTime;
  QTimer* Timer1;
  QAction* acOpen;
  QAction* acOpenFolda;
  QAction* acKabe;
  QAction* acThumb;
  QAction* acLiView;
  QAction* acHyojun;
  QAction* acDark;
  QAction* acSlate;
  std::unique_ptr<TDropFile> FDrop1;
  TOKRightDlg* OKRightDlg;  // created once, shown modeless
  std::array<TImage*, kThumbnailCells> thumImage{};  // the thumbnail cells, made at the first show

  // Life cycle.
  void FormShow();
  void FormCloseQuery();

  // Settings: iniFormSet places and sizes the window before it is first shown, iniYomu takes the
  // mode and the path at the first show, iniKaku writes them all.
  void iniFormSet();
  void iniYomu();
  void iniKaku();
  std::string SettingsFileName() const;

  // Opening: the model lists on a thread of its own while the window goes on, the entry known to be
  // shown first is shown at once, and when the listing ends the list box shows the list and the
  // selected entry is shown. A newer opening supersedes a listing still running.
  void FZ7OpenHyouji(const std::string& fz7filmei);
  void FZ7OpenFolda(const std::string& fz7Folda);
  void Open(const TOpening& Opening);
  void acOpenExecute();
  void acOpenFoldaExecute();
  void sbtnOpenMouseDown(Qt::MouseButtons Buttons);
  // Whether a listing still runs.
  bool ListingInProgress() const;
  // Empties the thumbnail cells.
  void EmptyThumbnailCells();

  // Navigation and the position display.
  void FZgazoMaeTugi(THyoujiMode fOrZ, int32_t maetugi, int32_t dban);
  // Take the step and ask for the entry's picture (of the open ZIP file's entry, extracted by the
  // decoding process); false when the list did not move.
  bool gazoMaeTugi(int32_t maetugi, int32_t dban);
  bool ZIPfilHyouji(TImage& imag1, TImage& imag2, int32_t maetugi, int32_t dban);
  void lblbanmeKak(int32_t b);
  // Makes the holder hold a decoded picture and draws it fitted; a picture that could not be decoded
  // empties the holder and the screen, and the picture area says so.
  void ShowPicture(TImage& Holder, TImage& Shown, TDecodedPicture& Picture);
  // Whether the shown entry's picture is still being decoded.
  bool PicturePending() const { return FAwaitedKey.has_value(); }
  // Whether entries around the shown one are still being decoded ahead.
  bool DecodingAhead() const { return !FAheadRequests.empty(); }
  const TFitsAhead& FitsAhead() const { return FFitsAhead; }
  // Empties the holder and the screen; the size label reads "0 x 0".
  void ShowNoPicture(TImage& Holder, TImage& Shown);
  void ListBox1Click();
  void TrackBar1Change();
  bool FormMouseWheel(QWidget* Target, int Delta);
  void sbtnMaeMouseDown(Qt::MouseButtons Buttons);
  void sbtnTugiMouseDown(Qt::MouseButtons Buttons);
  // Moves the shown file to the desktop's trash after asking, and shows the next; not in a ZIP file.
  void DeleteShownFile();
  void ShowFirst();
  void ShowPrevious();
  void ShowNext();
  void ShowLast();
  void myKeyDown(int Key);

  // The list panel: collapsed to 1 pixel and back, and the highlight and hint under the pointer.
  void acLiViewExecute();
  void ListBox1MouseMove(const QPoint& At);

  // Zoom: + and - around the pointer (or the centre), 1 for one picture pixel a screen pixel, 0 and
  // every step back to the fit.
  void ZoomIn();
  void ZoomOut();
  void ZoomActualPixels();
  void ZoomFit();
  bool Zoomed() const;

  // Fullscreen: the picture alone fills the screen, fitted; the controls come back on leaving.
  void ToggleFullScreen();
  void LeaveFullScreen();

  // The thumbnail strip.
  void acThumbExecute();
  void ThumMae(int32_t zobun);
  void ThumTugi(int32_t zobun);
  void ThumDraw(int32_t ist);
  void MyImageClick(QObject* Sender);
  // Cells as wide as the strip allows, at most 80 pixels: all ten and the pagers stay in the window.
  void LayOutThumbnailCells();
  // Marks the cell of the shown entry, and only that one.
  void MarkShownCell();
  // Whether a page of the strip is still loading.
  bool ThumbnailsPending() const;

  // The slideshow.
  void slideOnOff();
  void Timer1Timer();
  void sbtnTimeClick();
  void DynamicMenuItemClick(QAction* Sender);

  // Wallpaper and clipboard.
  void acKabeExecute();
  void bmpToClip();

  // Files dropped on the display panel.
  void myDropReceived(QObject* Sender, QWidget* Control, const std::vector<std::string>& FileNames);

  // The About dialog and the styles.
  void ShowAbout();

  // Fit-to-window rendering.
  void myGazoRedraw(TImage& imag1, TImage& imag2);
  // Draws Source fitted to the display panel into Shown.
  void DrawFitted(const QImage& Source, TImage& Shown);
  // The size a picture of that size is fitted to in the display panel.
  QSize PanelFitSize(QSize Picture) const;
  void Panel1Resize();
  void pnlGamenResize();

  // The list's selection as the viewer sees it: -1 when nothing is selected.
  int ListSelection() const;
  void SetListSelection(int Index);
  int ListCount() const { return Model.List.Count(); }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  void FormCreate();
  void CreateControls();
  void CreateToolBar();
  void CreateMiddleArea();
  void CreateBottomArea();
  void CreateCommands();
  void CreateActions();
  void CreatePopupMenu();
  void BindToolBar();
  void CreateThumbnailStrip();
  void CreateImageControl();
  bool ThumLoadCell(int32_t ist, int i, std::function<void()> Loaded);
  void NewTimeItemCreate();
  void SlideshowFirstShow();
  // Shows the holder's picture at Scale with the picture point under Anchor (a point of the picture
  // area) kept where it is; a scale at or below the fit is the fit.
  void ZoomTo(double Scale, QPointF Anchor);
  // Screen pixels a picture pixel in the fit; 0 without a picture.
  double FitScale() const;
  // A resized picture area keeps the zoom and the picture point at its centre; the fit underneath is
  // redrawn for the new size, and a zoom the new fit reaches becomes the fit.
  void KeepZoomOnResize();
  // The point zooms keep still: the pointer over the picture area, else the area's centre.
  QPointF ZoomAnchor() const;
  // Sets the track bar's maximum and position without running its change handler.
  void SyncTrackBar();
  // The list box shows the model's list, after every listing, also one that failed half way; what was
  // decoded for the list before is dropped.
  void ShowList();
  void FillListBox();
  // Starts the listing of an opening in the background.
  void StartListing(const TOpening& Opening);
  // The entry known to be shown first while the listing runs: listed alone, and shown.
  void ListingFirstKnown(const std::string& Entry);
  // The listing ended: the list box shows the list, then the shown entry is selected and shown. An
  // error that stopped it is reported, with the entries met before listed.
  void ListingDone(TListing Listing);
  // Selects the shown entry without running the list's click handler.
  void SelectShown();
  // Finishes a step once its picture is drawn: the list selection, the track bar, the labels and the
  // marked cell follow, and the entries around are decoded ahead.
  void StepShown();
  // Shows the list entry at Index: at once when it was decoded ahead, else when its decode arrives,
  // superseding the step before. Shown then finishes the step with the picture.
  void ShowEntry(int32_t Index, std::function<void(TDecodedPicture&)> Shown);
  // Asks the decoding process for the list entry at Index, full or reduced.
  TDecodeId DecodeListEntry(int32_t Index, TDecodeSize Size, std::function<void(TDecodedPicture&)> Done);
  // The shown entry and those worth decoding ahead around it in the direction of the last step, with
  // their list indexes.
  std::vector<std::pair<int32_t, std::string>> EntriesAround(int32_t Shown) const;
  // Lets go of the pictures held for entries that are not around Shown.
  void HoldOnlyAround(int32_t Shown);
  // After a step: has the entries around the shown one decoded ahead, and lets go of the rest.
  void DecodeAhead();
  // The preview shown while the awaited entry's picture is decoded.
  void InterimAnswered(const std::string& Key, TDecodedPicture& Preview);
  // Asks for a file's picture, and for its module's preview first when the file is large.
  void AskForFile(const std::string& Path);
  // A start with an image file asks for its picture before the window is built, so that the decoding
  // process takes it up as soon as its modules are loaded; the first opening keeps the request.
  void AskForStartupPicture();
  void CancelInterim();
  void AheadAnswered(const std::string& Key, TDecodedPicture& Picture);
  // Drops what was decoded and asked for on behalf of the list shown before.
  void ForgetDecodedEntries();

  bool TrackBar1Tag = false;    // set while the viewer itself sets the track bar's range and position
  bool listClickGuard = false;  // set while the viewer itself moves the list selection
  bool firstShowDone = false;   // the first show's set-up has run
  TDecoderClient& FDecoder;
  // The full pictures decoded ahead, by list entry, the requests for them still out, and the entry
  // whose picture a step waits for, with what finishes that step.
  // Four pictures and 512 MiB: the shown one, two ahead and one behind of 24 megapixels fit, with room
  // for larger ones; a 100-megapixel scan (400 MB) is held alone.
  TPicturesAhead<TDecodedPicture> FAhead{4, uint64_t{512} << 20};
  std::map<std::string, TDecodeId> FAheadRequests;
  // Entries of this list whose picture could not be held (undecodable, or beyond the budget): they
  // are decoded again only when shown.
  std::set<std::string> FNotHeld;
  std::optional<std::string> FAwaitedKey;
  std::function<void(TDecodedPicture&)> FAwaitedShown;
  // The preview asked for while the entry FInterimKey is decoded.
  TDecodeId FInterimRequest = 0;
  std::string FInterimKey;
  // The pictures held ahead fitted to the panel while the user looks, so that a step only paints.
  TFitsAhead FFitsAhead;
  int FStepDirection = 1;
  TDecodeId FThumbRequest = 0;
  QRect WindowedFrame;          // the frame and the inside before fullscreen, kept as the window's place
  QRect WindowedInside;
  std::unique_ptr<TThumbnailPages> FThumbPages;
  std::unique_ptr<TBackgroundListing> FListing;
  int32_t FListedSoFar = 0;  // what the running listing met so far
  std::vector<std::string> FArguments;
  TProgramFiles FFiles;
  bool FSettingsReported = false;
  // A wallpaper is being written and set off the window's thread; its message is still to come.
  bool FWallpaperBusy = false;
};

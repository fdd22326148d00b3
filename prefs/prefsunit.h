// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preferences dialog: the options' controls, the drifting tiled
// background, and the exception notice that reports every escaped error
// while a dialog exists.
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QTimer>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QPainter;

namespace Ui {
class Tprefs;
}

namespace kiln {

class VisLevelSpin;

class Tprefs : public QDialog {
  Q_OBJECT
 public:
  explicit Tprefs(QWidget* parent = nullptr);
  ~Tprefs() override;

  // The one live dialog, or nullptr.
  static Tprefs* Current();

  // The option controls, which the filling and storing of the options reach.
  QCheckBox* runqbspcheck() const;
  QCheckBox* qbspentonly() const;
  QCheckBox* qbspverbose() const;
  QLineEdit* qbspfile() const;
  QLineEdit* comline() const;
  QCheckBox* lightrun() const;
  QCheckBox* lightextra() const;
  QLineEdit* lightoptions() const;
  QCheckBox* runvis() const;
  QCheckBox* fastvis() const;
  QLineEdit* visoptions() const;
  VisLevelSpin* vislevel() const;
  QCheckBox* progstartcomp() const;
  QCheckBox* exitforvis() const;
  QCheckBox* runquakeafter() const;
  QLineEdit* quakepath() const;
  QLineEdit* quakecommand() const;
  QCheckBox* quickrebuild() const;
  QCheckBox* compileonsave() const;
  QCheckBox* restartgame() const;

  // Handlers.
  // Draws the back buffer at (-ScrollX, -ScrollY) into the area; paintEvent
  // hands it the window and the region to paint.
  void FormPaint(QPainter& painter, const QRegion& area);
  void FormResize();
  // The resize step for a given outer size; FormResize passes the frame's.
  void ResizeBackBuffer(int outerWidth, int outerHeight);
  void backtimerTimer();
  void LoadTile(const std::string& name);
  void ShowExceptionNotice(const std::string& message);
  void qbspbrowseClick();
  void quakebrwsbtnClick();
  void BitBtn5Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The tests read the background's state through it (tests/support/prefsprobe.h).
  friend class TprefsProbe;
  void FormCreate();
  void FormDestroy();
  // Runs the shared chooser; the chosen path, or empty when cancelled.
  std::string Browse(const std::string& title);

  std::unique_ptr<Ui::Tprefs> ui_;
  QTimer backtimer_;
  QPixmap tileBitmap_;
  QImage backBuffer_;
  int scrollX_ = 0;
  int scrollY_ = 0;
  bool resizing_ = false;
  // The client area not covered by a panel or button: what a tick repaints.
  QRegion gaps_;
  // What the shared file chooser offers next: the last path chosen in it.
  std::string chooserPath_;
};

}  // namespace kiln

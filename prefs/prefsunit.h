// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preferences dialog: the options' controls, the drifting tiled
// background, and the exception notice that reports every escaped error
// while a dialog exists.
#include <QDialog>
#include <QRegion>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "util/settings/profiles.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;

namespace Ui {
class Tprefs;
}

namespace kiln {

class DriftingBackground;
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
  QCheckBox* leakintextviewer() const;
  QLineEdit* lightfile() const;
  QLineEdit* visfile() const;
  QLineEdit* gamefolder() const;
  QLineEdit* modfolder() const;
  QComboBox* profilechooser() const;
  // One line of what Find found and did not.
  QLabel* foundline() const;

  // The profiles as this opening has them: the shipped three until the
  // filling gives the file's. The active one is the one the controls show.
  const ProfileBook& Profiles() const { return profiles_; }
  // A profile was chosen, saved, renamed, cloned or deleted in this opening.
  bool ProfilesTouched() const { return profilesTouched_; }
  void SetProfiles(const ProfileBook& book);
  // The book with the active profile holding what the controls show.
  ProfileBook ProfilesAsShown() const;

  // Handlers.
  // Draws the background into the area; paintEvent hands it the window and
  // the region to paint.
  void FormPaint(QPainter& painter, const QRegion& area);
  void FormResize();
  void ShowExceptionNotice(const std::string& message);
  void qbspbrowseClick();
  void quakebrwsbtnClick();
  void BitBtn5Click();
  void lightbrowseClick();
  void visbrowseClick();
  void gamebrowseClick();
  void findbtnClick();
  void profilechooserChange(int index);
  void profilesaveasClick();
  void profilerenameClick();
  void profilecloneClick();
  void profiledeleteClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void backtimerTimer();
  // Runs the shared chooser; the chosen path, or empty when cancelled.
  std::string Browse(const std::string& title, bool folder = false);
  // The chooser lists the book's profiles, the active one chosen.
  void ShowProfileList();
  // Asks for a profile's name; empty when cancelled.
  std::string AskProfileName(const std::string& title, const std::string& offered);
  // Runs a change of the book; a name that cannot be used is told and
  // changes nothing.
  void ChangeProfiles(const std::function<void(ProfileBook&)>& change);

  std::unique_ptr<Ui::Tprefs> ui_;
  QTimer backtimer_;
  DriftingBackground* background_;  // a child of the dialog
  // The client area not covered by a panel or button: what a tick repaints.
  QRegion gaps_;
  // What the shared file chooser offers next: the last path chosen in it.
  std::string chooserPath_;
  ProfileBook profiles_ = ProfileBook::Shipped();
  bool profilesTouched_ = false;
};

}  // namespace kiln

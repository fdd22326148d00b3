// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace kiln {

namespace {
// The window a box or chooser belongs to: the active one, or, in the moment
// after another box has closed and before the window manager has activated
// anything again, the topmost modal window or a window on screen. Never a
// minimised one: the manager would hide the box with it. A box without an
// owner stands apart from the program's windows.
QWidget* OwnerWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && !window->isMinimized() && window->windowType() == Qt::Window) {
      return window;
    }
  }
  return nullptr;
}

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::None:
      return QMessageBox::NoIcon;
    case MsgIcon::Error:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::Stop:
      return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}
}  // namespace

QString QtNameFilter(const FileFilter& filter) {
  QStringList patterns;
  for (const QString& p : QString::fromStdString(filter.patterns).split(';', Qt::SkipEmptyParts)) {
    patterns << (p == "*.*" ? QStringLiteral("*") : p);
  }
  return QString::fromStdString(filter.name) + " (" + patterns.join(' ') + ")";
}

QString ShownText(const std::string& text) {
  return QString::fromStdString(text).replace(QChar(0), QChar(0x2400));
}

MsgResult QtDialogs::Message(const MessageRequest& request) {
  QMessageBox box(ToQtIcon(request.icon), ShownText(request.title), ShownText(request.text),
                  QMessageBox::NoButton, OwnerWindow());
  // Messages carry map names and paths as typed: never read as markup.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = nullptr;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  if (request.buttons == MsgButtons::YesNo) {
    yes = box.addButton("&Yes", QMessageBox::YesRole);
    no = box.addButton("&No", QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
  } else {
    ok = box.addButton("OK", QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
  }
  box.exec();
  const auto* clicked = box.clickedButton();
  if (clicked && clicked == ok) return MsgResult::Ok;
  if (clicked && clicked == yes) return MsgResult::Yes;
  if (clicked && clicked == no) return MsgResult::No;
  return MsgResult::Closed;
}

std::optional<ChooserResult> QtDialogs::ChooseFile(const ChooserRequest& request) {
  // Made for this one use and gone with it: its folder model and the watch
  // on the folder shown end when it returns.
  QFileDialog dialog(OwnerWindow(), QString::fromStdString(request.title));
  // Qt's own chooser everywhere: a desktop's native one (GTK's, a portal's)
  // would keep a recent-files list and state of its own outside the program
  // folder, and might stay alive, hidden, after its use.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.folder      ? QFileDialog::Directory
                     : request.mustExist ? QFileDialog::ExistingFile
                                         : QFileDialog::AnyFile);
  if (request.folder) dialog.setOption(QFileDialog::ShowDirsOnly);
  QStringList filters;
  for (const auto& f : request.filters) filters << QtNameFilter(f);
  dialog.setNameFilters(filters);
  if (request.filterIndex >= 0 && request.filterIndex < filters.size()) {
    dialog.selectNameFilter(filters[request.filterIndex]);
  }
  if (!request.defaultSuffix.empty()) {
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
  }
  if (!request.initialPath.empty()) {
    const QFileInfo start(QString::fromStdString(request.initialPath));
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ChooserResult{dialog.selectedFiles().first().toStdString(),
                       static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))};
}

std::optional<std::string> QtDialogs::AskText(const TextRequest& request) {
  QInputDialog dialog(OwnerWindow());
  dialog.setWindowTitle(QString::fromStdString(request.title));
  dialog.setLabelText(QString::fromStdString(request.label));
  dialog.setTextValue(QString::fromStdString(request.text));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

}  // namespace kiln

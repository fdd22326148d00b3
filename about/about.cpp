// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/about.h"

#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "platform/cursors.h"
#include "platform/formfont.h"
#include "platform/framewatch.h"
#include "platform/handler.h"
#include "platform/resourcepicture.h"
#include "ui_about.h"
#include "util/desktop/association.h"
#include "util/process/launchnotice.h"
#include "util/process/process.h"

static void InitAboutResources() {
  Q_INIT_RESOURCE(about);
}

namespace kiln {

namespace {
// Puts the outer frame in the middle of the screen the window is on.
void CentreOnScreen(QWindow& handle, const QMargins& frame) {
  const QScreen* shown = handle.screen();
  if (!shown) return;
  QRect outer = handle.frameGeometry();
  outer.moveCenter(shown->geometry().center());
  if (outer.topLeft() != handle.frameGeometry().topLeft()) {
    handle.setPosition(outer.topLeft() + QPoint(frame.left(), frame.top()));
  }
}
}  // namespace

Taboutbox::Taboutbox(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::Taboutbox>()) {
  InitAboutResources();
  ui_->setupUi(this);
  setFont(FormFont());
  // Fixed border with the system menu and the minimise box only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(424, 360);

  QFont heading = ui_->Label1->font();
  heading.setPixelSize(24);
  ui_->Label1->setFont(heading);

  // Labels size themselves to their text; Label15 keeps its two wrapped lines.
  for (QLabel* label : findChildren<QLabel*>()) {
    if (label != ui_->Label15) label->adjustSize();
  }

  links_ = {ui_->Label4,  ui_->Label10, ui_->Label6, ui_->Label8,
            ui_->Label12, ui_->Label14, ui_->Label16};
  for (QLabel* link : links_) {
    link->setMouseTracking(true);  // moves without a button pressed reach the filter
    link->installEventFilter(this);
  }
  FormCreate();
}

Taboutbox::~Taboutbox() = default;

void Taboutbox::FormCreate() {
  RegisterCursor(kHandCursor, QCursor(ResourcePicture(QStringLiteral(":/HAND")), 0, 0));
}

void Taboutbox::Label4MouseMove(QLabel* sender) {
  sender->setCursor(ProgramCursor(kHandCursor));
}

void Taboutbox::Label4Click(QLabel* sender) {
  // The address goes as one word, whatever it holds.
  const std::string commandLine =
      AssociatedProgram("htm") + " " + CommandWord(sender->text().toStdString());
  ShowLaunchNotice(LaunchProgram(commandLine, SW_SHOWNORMAL), commandLine);
}

bool Taboutbox::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (!label || !links_.contains(label)) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove:
      Label4MouseMove(label);
      break;
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_ = label;
      break;
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // A click: the button went down and up on the same label.
      const bool click = mouse->button() == Qt::LeftButton && pressed_ == label &&
                         label->rect().contains(mouse->position().toPoint());
      pressed_ = nullptr;
      if (!click) break;
      RunHandler([&] { Label4Click(label); });
      break;
    }
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

void Taboutbox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Restored from the taskbar: it stays where the user put it.
  if (event->spontaneous()) return;
  QWindow* handle = windowHandle();
  if (!handle) return;
  CentreOnScreen(*handle, handle->frameMargins());
  // Again once the window manager has told the frame, which on X11 comes
  // only after the window is mapped.
  WatchFrame(*this, [](QWindow& mapped, const QMargins& frame) {
    if (!mapped.isExposed()) return true;
    CentreOnScreen(mapped, frame);
    return false;
  });
}

}  // namespace kiln

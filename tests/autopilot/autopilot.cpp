// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/autopilot/autopilot.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTimer>
#include <deque>
#include <fstream>
#include <memory>

#include "platform/application.h"
#include "platform/qtdialogs.h"
#include "util/face/dialogs.h"

namespace kiln {

namespace {

std::string OneLine(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

const char* IconName(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::None:
      return "none";
    case MsgIcon::Error:
      return "error";
    case MsgIcon::Question:
      return "question";
    case MsgIcon::Stop:
      return "stop";
  }
  return "?";
}

// "name=value" sets a check box (1 or 0), a one-line edit or a spin field of the dialog.
void SetControl(QDialog& dialog, const QString& setting) {
  const QString name = setting.section('=', 0, 0);
  const QString value = setting.section('=', 1);
  if (auto* box = dialog.findChild<QCheckBox*>(name)) box->setChecked(value == "1");
  if (auto* edit = dialog.findChild<QLineEdit*>(name)) edit->setText(value);
  if (auto* spin = dialog.findChild<QSpinBox*>(name)) spin->setValue(value.toInt());
}

// The button of that name in a window on screen, the most recent window first.
QAbstractButton* ButtonOnScreen(const QString& name) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!(*it)->isVisible()) continue;
    auto* button = (*it)->findChild<QAbstractButton*>(name);
    if (button && button->isVisible() && button->isEnabled()) return button;
  }
  return nullptr;
}

// Types the text into the edit key by key, as a person would: the chooser's
// completer looks up every prefix on its way.
void TypeInto(QLineEdit& edit, const QString& text) {
  edit.setFocus();
  edit.selectAll();
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&edit, &release);
  }
}

// "Choose PATH" or "Cancel" is an answer for the real file chooser.
bool IsChooserAnswer(const std::string& answer) {
  return answer.rfind("Choose ", 0) == 0 || answer == "Cancel";
}

class Autopilot final : public QObject, public Dialogs {
 public:
  Autopilot(const std::string& script, const std::string& commands) : log_(script + ".log") {
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) answers_.push_back(line);
    }
    if (!commands.empty()) ListenForCommands(commands);
  }

  ~Autopilot() override {
    InstallDialogs(nullptr);
    if (commandFd_ >= 0) close(commandFd_);
  }

  void Note(const std::string& what) { Write("note\t" + what); }

  MsgResult Message(const MessageRequest& request) override {
    const std::string answer = Next(request.buttons == MsgButtons::YesNo ? "No" : "Ok");
    Write(std::string("message\t") + request.title + "\t" + IconName(request.icon) + "\t" +
          OneLine(request.text) + "\t" + answer);
    if (answer == "Yes") return MsgResult::Yes;
    if (answer == "No") return MsgResult::No;
    if (answer == "Closed") return MsgResult::Closed;
    return MsgResult::Ok;
  }

  // Without a chooser answer next, no chooser is shown and none is chosen.
  // With one, the program's real chooser comes up and is answered on screen.
  std::optional<ChooserResult> ChooseFile(const ChooserRequest& request) override {
    if (answers_.empty() || !IsChooserAnswer(answers_.front())) {
      Write("chooser\t" + request.title);
      return std::nullopt;
    }
    const std::string answer = Next("");
    chooserAnswer_ = answer;
    const auto chosen = real_.ChooseFile(request);
    chooserAnswer_.clear();
    Write("chooser\t" + request.title + "\t" + answer + "\t" + (chosen ? chosen->path : ""));
    return chosen;
  }

  // Modal dialogs (the preferences dialog of a first run) are answered once
  // shown; "Stay" leaves one open for the commands to work in.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* chooser = qobject_cast<QFileDialog*>(watched)) {
        AnswerChooser(*chooser);
        return false;
      }
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog && dialog->isModal() && !dialog->property(kAnswered).toBool()) {
        dialog->setProperty(kAnswered, true);
        QPointer<QDialog> guard(dialog);
        const std::string answer = Next("Reject");
        Write("dialog\t" + dialog->windowTitle().toStdString() + "\t" + answer);
        if (answer == "Stay") return false;
        QTimer::singleShot(0, this, [guard, answer] {
          if (!guard) return;
          const QStringList words = QString::fromStdString(answer).split(' ', Qt::SkipEmptyParts);
          for (const QString& setting : words.mid(1)) SetControl(*guard, setting);
          if (!words.isEmpty() && words.first() == "Accept") {
            guard->accept();
          } else {
            guard->reject();
          }
        });
      }
    }
    return false;
  }

 private:
  void AnswerChooser(QFileDialog& chooser) {
    if (chooserAnswer_.empty() || chooser.property(kAnswered).toBool()) return;
    chooser.setProperty(kAnswered, true);
    chooser.activateWindow();
    AnswerOnceActive(&chooser, QString::fromStdString(chooserAnswer_), 100);
  }

  // A person types into the chooser once it has the focus: before that the
  // chooser takes the edit for one nobody types in, and fills it itself.
  void AnswerOnceActive(QPointer<QFileDialog> guard, const QString& answer, int triesLeft) {
    QTimer::singleShot(20, this, [this, guard, answer, triesLeft] {
      QFileDialog* shown = guard.data();
      if (!shown) return;
      if (!shown->isActiveWindow() && triesLeft > 0) {
        AnswerOnceActive(guard, answer, triesLeft - 1);
        return;
      }
      auto* edit = shown->findChild<QLineEdit*>("fileNameEdit");
      auto* buttons = shown->findChild<QDialogButtonBox*>("buttonBox");
      QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
      if (answer == "Cancel" || !edit || !open) {
        shown->reject();
        return;
      }
      TypeInto(*edit, answer.mid(static_cast<int>(std::string("Choose ").size())));
      open->click();
    });
  }

  // Commands come one a line through a named pipe, read only when one
  // arrives, so an idle program is not woken by its autopilot.
  void ListenForCommands(const std::string& path) {
    // Opened for writing too: with no writer left a pipe would read as ended, at once and for ever.
    commandFd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (commandFd_ < 0) {
      Write("note\tno commands: " + path);
      return;
    }
    auto* notifier = new QSocketNotifier(commandFd_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
      char buffer[4096];
      ssize_t n = 0;
      while ((n = read(commandFd_, buffer, sizeof buffer)) > 0) {
        pending_.append(buffer, static_cast<std::size_t>(n));
      }
      for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        const std::string command = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        // Run from the event loop: a button may open a modal window that
        // runs its own loop, in which the next command must still arrive.
        QTimer::singleShot(0, this, [this, command] { Run(command); });
      }
    });
  }

  // "click NAME": presses the button of that name on screen.
  void Run(const std::string& command) {
    const QString text = QString::fromStdString(command);
    if (text.startsWith("click ")) {
      const QString name = text.mid(6);
      QAbstractButton* button = ButtonOnScreen(name);
      Write((button ? "clicked\t" : "no button\t") + name.toStdString());
      if (button) button->click();
      return;
    }
    Write("unknown command\t" + command);
  }

  std::string Next(const std::string& fallback) {
    if (answers_.empty()) return fallback;
    std::string answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  void Write(const std::string& line) {
    std::ofstream out(log_, std::ios::app);
    out << line << '\n';
  }

  std::string log_;
  static constexpr const char* kAnswered = "kilnmarkAutopilotAnswered";
  std::deque<std::string> answers_;
  QtDialogs real_;
  std::string chooserAnswer_;  // while the real chooser runs
  int commandFd_ = -1;
  std::string pending_;  // the part of a command read so far
};

Autopilot*& Current() {
  static Autopilot* pilot = nullptr;
  return pilot;
}

}  // namespace

bool InstallAutopilotIfRequested() {
  const QByteArray script = qgetenv("KILNMARK_AUTOPILOT");
  const QString platform = QGuiApplication::platformName();
  if (script.isEmpty() || (platform != "offscreen" && platform != "wayland" && platform != "xcb")) {
    return false;
  }
  auto* pilot =
      new Autopilot(script.toStdString(), qgetenv("KILNMARK_AUTOPILOT_COMMANDS").toStdString());
  pilot->setParent(qApp);
  qApp->installEventFilter(pilot);
  InstallDialogs(pilot);
  Current() = pilot;
  return true;
}

void AutopilotNote(const std::string& what) {
  if (Current()) Current()->Note(what);
}

}  // namespace kiln

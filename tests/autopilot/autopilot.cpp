// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/autopilot/autopilot.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <deque>
#include <fstream>

#include "platform/application.h"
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

class Autopilot final : public QObject, public Dialogs {
 public:
  explicit Autopilot(const std::string& script) : log_(script + ".log") {
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) answers_.push_back(line);
    }
  }

  ~Autopilot() override { InstallDialogs(nullptr); }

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

  std::optional<ChooserResult> ChooseFile(const ChooserRequest& request) override {
    Write("chooser\t" + request.title);
    return std::nullopt;
  }

  // Modal dialogs (the preferences dialog of a first run) are answered once shown.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog && dialog->isModal() && !dialog->property(kAnswered).toBool()) {
        dialog->setProperty(kAnswered, true);
        QPointer<QDialog> guard(dialog);
        const std::string answer = Next("Reject");
        Write("dialog\t" + dialog->windowTitle().toStdString() + "\t" + answer);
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
};

Autopilot*& Current() {
  static Autopilot* pilot = nullptr;
  return pilot;
}

}  // namespace

bool InstallAutopilotIfRequested() {
  const QByteArray script = qgetenv("KILNMARK_AUTOPILOT");
  const QString platform = QGuiApplication::platformName();
  if (script.isEmpty() || (platform != "offscreen" && platform != "wayland")) return false;
  auto* pilot = new Autopilot(script.toStdString());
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

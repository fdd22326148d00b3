// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's part in what the compile said: each stage's warning and
// error count beside its mark, the Problems button, and the problems list of
// the last run.
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/run/stagereport.h"

class QLabel;
class QPushButton;
class QWidget;

namespace kiln {

class ProblemsWindow;

class RunProblems : public QObject {
  Q_OBJECT
 public:
  // Opens the stage's output window at the log's line.
  using OpenLine = std::function<void(Stage, qsizetype)>;
  // window: the main window, which the counts and the button are put on
  // (beside marks, in the free place above the progress bar).
  RunProblems(QWidget& window, const std::array<QLabel*, 3>& marks, OpenLine open);
  ~RunProblems() override;

  // A new run: the last one's problems go.
  void NewRun();
  void Reported(const StageReport& report);
  // The count goes with its mark.
  void MarkHidden(Stage stage);
  // The counts of the run so far.
  ProblemCounts Counts() const;
  // The desktop notice's body: the status, and the counts when the run has
  // found any (" (30 warnings, 0 errors)").
  std::string NoticeBody(const std::string& status) const;

  void ShowList();
  ProblemsWindow* List() const { return list_.get(); }
  QPushButton* Button() const { return button_; }

 private:
  void Refresh();

  std::array<QLabel*, 3> marks_;
  std::array<QLabel*, 3> counts_;
  QPushButton* button_;
  OpenLine open_;
  std::array<std::optional<StageReport>, 3> reports_;
  std::unique_ptr<ProblemsWindow> list_;
};

// The small text beside a mark: "30 w", "2 e", "30 w, 2 e"; empty for none.
std::string CountBadge(const ProblemCounts& counts);

}  // namespace kiln

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The find bar of an output window: Ctrl+F opens it, Escape closes it; every
// match in sight is highlighted, the count shown, F3 and Shift+F3 step
// through them. Its switch shows the warnings and errors only, in a view of
// their own that takes the log view's place. It follows a log that grows.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QShortcut;

namespace kiln {

class FindBar : public QWidget {
  Q_OBJECT
 public:
  // view: the log view it finds in, which lies in a box layout; window: the
  // window whose keys open it and step through the matches.
  FindBar(QPlainTextEdit& view, QWidget& window);
  ~FindBar() override;

  void Open();
  // Hidden, its highlights gone and the whole log shown again.
  void Close();
  void Next();
  void Previous();
  void SetProblemsOnly(bool on);

  QLineEdit* Field() const { return field_; }
  QCheckBox* ProblemsOnly() const { return only_; }
  // The view the find works in: the log view, or the warnings and errors.
  QPlainTextEdit* Shown() const;
  int MatchCount() const { return static_cast<int>(matches_.size()); }
  // The match stepped to, counted from 0; -1 when there is none.
  int Current() const { return current_; }
  // "3 of 12", "No matches", "1 of ..." while the count is under way;
  // empty with nothing to find.
  QString CountText() const;
  // The first match is shown, the rest are still being counted.
  bool Counting() const { return countLater_.isActive(); }

 private:
  void Search();
  void CountAll();
  void Changed(int position, int removed, int added);
  void Step(int by);
  void ShowCurrent();
  void Highlight();
  void RebuildProblems();
  void Refresh();

  QPlainTextEdit& view_;
  QPlainTextEdit* problems_;  // the warnings and errors only
  QLineEdit* field_;
  QLabel* count_;
  QCheckBox* only_;
  std::vector<QShortcut*> keys_;  // those that act only while the bar is open
  std::vector<int> matches_;      // document positions in Shown(), in order
  int current_ = -1;
  // A growing log is read again for its warnings at most this often.
  QElapsedTimer sinceRebuild_;
  QTimer rebuildLater_;
  QTimer countLater_;
};

}  // namespace kiln
